import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// What Autopilot does now, today's numbers, what it learned about this machine and,
// in Geek mode, the activity log.
Rectangle {
    id: card
    required property QtObject model
    property bool geek: AppStorage.geekMode
    property alias showActivity: activity.expanded

    AutopilotCardPresenter { id: p; model: card.model; geek: card.geek }

    implicitWidth: 360
    implicitHeight: column.implicitHeight + 24
    Layout.fillWidth: true
    radius: 12
    color: Theme.cardFill

    property int second: 0
    Timer {
        interval: 1000
        repeat: true
        running: p.timerShown && card.visible
        onTriggered: card.second++
    }

    // A row whose text wraps. Its text wraps anew when the card widens, while the column
    // around it is laying out, which the column then misses: so the column is given the
    // row's new height a moment later.
    component WrapRow: RowLayout {
        id: wrapRow
        property real laidOutHeight: implicitHeight
        onImplicitHeightChanged: Qt.callLater(() => wrapRow.laidOutHeight = wrapRow.implicitHeight)
        Layout.preferredHeight: laidOutHeight
    }

    component InfoRow: WrapRow {
        id: info
        property string icon
        property alias text: infoText.text
        property color iconColour: Theme.accentOrange
        property color textColour: Theme.primaryText
        property alias textFormat: infoText.textFormat
        Layout.fillWidth: true
        spacing: 6
        SymbolIcon {
            Layout.preferredWidth: 16
            Layout.alignment: Qt.AlignTop
            symbol: info.icon
            size: 12
            tint: info.iconColour
        }
        TintedText {
            id: infoText
            Layout.fillWidth: true
            font: Theme.caption
            tint: info.textColour
            wrapMode: Text.Wrap
            textFormat: Text.StyledText
        }
    }

    component SectionLabel: RowLayout {
        property string icon
        property string title
        spacing: 4
        SymbolIcon { symbol: parent.icon; size: 11; tint: Theme.secondaryText }
        Text { text: parent.title; font.pixelSize: Theme.captionSize; font.weight: Font.DemiBold; color: Theme.secondaryText }
    }

    component Divider: Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Theme.separator
    }

    ColumnLayout {
        id: column
        x: 12
        y: 12
        width: card.width - 24
        spacing: 10

        // Header with the status badge.
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            SymbolIcon { symbol: "wand.and.stars"; size: 15; tint: Theme.accentOrange }
            Text { text: "Autopilot"; font: Theme.headline; color: Theme.primaryText }
            Item { Layout.fillWidth: true }
            RowLayout {
                spacing: 5
                Rectangle { width: 7; height: 7; radius: 3.5; color: Theme.named(p.statusColour) }
                Text { objectName: "statusWord"; text: p.statusText; font: Theme.caption; color: Theme.secondaryText }
                Text {
                    visible: p.timerShown
                    text: { card.second; return p.timerShown ? p.timer() : "" }
                    font: Theme.caption
                    color: Theme.secondaryText
                }
            }
        }

        // Now lines.
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 5
            Text {
                visible: p.nowRows.length === 0
                Layout.fillWidth: true
                text: p.idleLine
                font: Theme.caption
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
            Repeater {
                model: p.nowRows
                delegate: InfoRow {
                    required property var modelData
                    icon: modelData.icon
                    text: modelData.text
                    iconColour: modelData.heat ? Theme.orange : Theme.accentOrange
                    textFormat: Text.PlainText
                }
            }
        }

        Text {
            visible: p.todayLine.length > 0
            Layout.fillWidth: true
            text: p.todayLine
            font: Theme.caption2
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }

        RoutineCard { objectName: "routineCard"; section: "boost"; model: card.model; geek: card.geek }

        // "Every restart".
        ColumnLayout {
            objectName: "restartSection"
            visible: p.restartShown
            Layout.fillWidth: true
            spacing: 5
            Divider {}
            SectionLabel { icon: "arrow.clockwise.circle"; title: "Every restart" }
            WrapRow {
                visible: p.restartKind === 1
                Layout.fillWidth: true
                spacing: 6
                Rectangle {
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 4
                    width: 7
                    height: 7
                    radius: 3.5
                    color: Theme.accentOrange
                }
                Text {
                    Layout.fillWidth: true
                    text: p.restartText
                    textFormat: Text.StyledText
                    font: Theme.caption
                    color: Theme.primaryText
                    wrapMode: Text.Wrap
                }
            }
            InfoRow {
                visible: p.restartKind === 2 || p.restartKind === 3
                icon: p.restartIcon
                textColour: p.restartKind === 3 ? Theme.secondaryText : Theme.primaryText
                text: p.restartTail.length === 0 ? p.restartText
                      : p.restartText + Theme.readableSpan(p.restartTail, Theme.named(p.restartTailColour), Ground.colour)
            }
            RestartChart {
                objectName: "restartChart"
                visible: p.chartShown
                Layout.fillWidth: true
                Layout.preferredHeight: 30
                values: p.chartValues
                color: Theme.accentOrange
                HoverHandler { id: chartHover }
                ToolTip.visible: chartHover.hovered
                ToolTip.delay: 600
                ToolTip.text: "Time until the Mac was ready, one point per restart (lower is faster)"
            }
            Text {
                visible: p.chartShown
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignRight
                text: p.chartCaption
                font: Theme.caption2
                color: Theme.secondaryText
            }
            InfoRow {
                visible: p.calmsText.length > 0
                icon: "leaf"
                text: p.calmsText
                textFormat: Text.PlainText
            }
            Rectangle {
                objectName: "loginNudge"
                visible: p.nudgeShown
                Layout.fillWidth: true
                implicitHeight: nudge.implicitHeight + 12
                radius: 8
                color: Qt.rgba(Theme.accentOrange.r, Theme.accentOrange.g, Theme.accentOrange.b, 0.12)
                RowLayout {
                    id: nudge
                    x: 6
                    y: 6
                    width: parent.width - 12
                    spacing: 6
                    SymbolIcon {
                        Layout.preferredWidth: 16
                        Layout.alignment: Qt.AlignTop
                        symbol: "power"
                        size: 12
                        tint: Theme.accentOrange
                    }
                    Text {
                        Layout.fillWidth: true
                        text: "Turn on <b>Open at login</b> so Tavimo+ can speed up every restart."
                        textFormat: Text.StyledText
                        font: Theme.caption
                        color: Theme.primaryText
                        wrapMode: Text.Wrap
                    }
                    SmallButton {
                        objectName: "turnOnButton"
                        text: "Turn on"
                        onClicked: p.turnOnOpenAtLogin()
                    }
                }
            }
        }

        // "Learned on this Mac".
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 5
            Divider {}
            SectionLabel { icon: "brain.head.profile"; title: "Learned on this Mac" }
            Text {
                visible: p.learnedRows.length === 0
                Layout.fillWidth: true
                text: "Learns your Mac: every boost teaches Autopilot which apps you use, whether they work the CPU or GPU, how soon to boost them and the settings you like for each. It all stays on this Mac."
                font: Theme.caption
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
            Repeater {
                model: p.learnedRows
                delegate: WrapRow {
                    id: learned
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 6
                    SymbolIcon {
                        Layout.preferredWidth: 16
                        Layout.alignment: Qt.AlignTop
                        symbol: "sparkles"
                        size: 12
                        tint: Theme.accentOrange
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            Layout.fillWidth: true
                            text: learned.modelData.line
                            textFormat: Text.StyledText
                            font: Theme.caption
                            color: Theme.primaryText
                            wrapMode: Text.Wrap
                        }
                        WrapRow {
                            visible: learned.modelData.prefs.length > 0
                            Layout.fillWidth: true
                            spacing: 4
                            SymbolIcon {
                                Layout.alignment: Qt.AlignTop
                                symbol: "slider.horizontal.3"
                                size: 11
                                tint: Theme.secondaryText
                            }
                            Text {
                                Layout.fillWidth: true
                                text: "Your settings: " + learned.modelData.prefs
                                font: Theme.caption
                                color: Theme.secondaryText
                                wrapMode: Text.Wrap
                            }
                            LinkButton {
                                Layout.alignment: Qt.AlignTop
                                visible: card.geek
                                text: "Use my usual settings"
                                onClicked: p.useUsualSettings(learned.modelData.id, learned.modelData.name)
                            }
                        }
                    }
                }
            }
            LinkButton {
                objectName: "forgetButton"
                visible: p.forgetShown
                text: "Forget what it learned"
                onClicked: confirmForget.open()
            }
        }

        // Activity, Geek mode only.
        DisclosureGroup {
            id: activity
            objectName: "activityGroup"
            visible: card.geek
            title: "Activity"
            trailing: p.activityCount > 0 ? String(p.activityCount) : ""
            contentSpacing: 5

            Text {
                visible: p.activityRows.length === 0
                text: "Nothing yet."
                font: Theme.caption
                color: Theme.secondaryText
            }
            Repeater {
                model: p.activityRows
                delegate: WrapRow {
                    id: event
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 6
                    Text {
                        Layout.preferredWidth: 58
                        Layout.alignment: Qt.AlignTop
                        text: event.modelData.time
                        font: Theme.caption
                        color: Theme.secondaryText
                    }
                    SymbolIcon {
                        Layout.preferredWidth: 14
                        Layout.alignment: Qt.AlignTop
                        symbol: event.modelData.icon
                        size: 11
                        tint: event.modelData.kind === "boost" ? Theme.accentOrange
                             : event.modelData.kind === "warn" ? Theme.orange
                             : event.modelData.kind === "done" ? Theme.green : Theme.secondaryText
                    }
                    Text {
                        Layout.fillWidth: true
                        text: event.modelData.text
                        font: Theme.caption
                        color: Theme.primaryText
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }

    // The confirmation of Forget; dismissing it changes nothing.
    Popup {
        id: confirmForget
        objectName: "confirmForget"
        modal: true
        x: (card.width - width) / 2
        y: 20
        width: 300
        padding: 14
        background: Rectangle {
            color: Theme.windowBackground
            radius: 10
            border.color: Theme.separator
        }
        contentItem: Column {
            spacing: 10
            Text {
                width: 272
                text: "Forget what Autopilot learned?"
                font: Theme.headline
                color: Theme.primaryText
                wrapMode: Text.Wrap
            }
            Text {
                width: 272
                text: "It starts learning this Mac from scratch: which apps you boost, what they run on, how soon to boost them, your settings for each app and what slows down startup."
                font: Theme.caption
                color: Theme.primaryText
                wrapMode: Text.Wrap
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                SmallButton { text: "Cancel"; onClicked: confirmForget.close() }
                SmallButton {
                    objectName: "confirmForgetButton"
                    text: "Forget"
                    onClicked: {
                        p.forgetEverything()
                        confirmForget.close()
                    }
                }
            }
        }
    }
}
