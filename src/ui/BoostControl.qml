import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// The block pinned under the Boost tab: the status line, the Boost button and, in
// Geek mode, the away button; while away mode runs, the away card instead.
Item {
    id: block
    required property QtObject model
    property bool geek: AppStorage.geekMode

    BoostControlPresenter { id: p; model: block.model }

    Layout.fillWidth: true
    implicitWidth: 360
    implicitHeight: p.awayMode ? awayCard.implicitHeight : normal.implicitHeight

    // The running timers move on once a second while they show.
    property int second: 0
    Timer {
        interval: 1000
        repeat: true
        running: p.awayTimerShown && block.visible
        onTriggered: block.second++
    }

    ColumnLayout {
        id: normal
        objectName: "boostBlock"
        visible: !p.awayMode
        width: block.width
        spacing: 8

        RowLayout {
            objectName: "statusLine"
            visible: p.statusShown
            Layout.fillWidth: true
            spacing: 6
            SymbolIcon {
                Layout.alignment: p.statusWraps ? Qt.AlignTop : Qt.AlignVCenter
                symbol: p.statusIcon
                size: 12
                tint: Theme.named(p.statusColour)
            }
            TintedText {
                Layout.fillWidth: p.statusWraps
                text: p.statusText
                font: Theme.caption
                tint: Theme.named(p.statusColour)
                wrapMode: p.statusWraps ? Text.Wrap : Text.NoWrap
                HoverHandler { id: statusHover }
                ToolTip.visible: statusHover.hovered && p.statusHelp.length > 0
                ToolTip.text: p.statusHelp
                ToolTip.delay: 600
            }
            Item { visible: !p.statusWraps; Layout.fillWidth: true }
            Text {
                visible: p.statusTrailing.length > 0
                text: p.statusTrailing
                font: Theme.caption
                color: Theme.secondaryText
                HoverHandler { id: trailingHover }
                ToolTip.visible: trailingHover.hovered
                ToolTip.text: p.statusTrailingHelp
                ToolTip.delay: 600
            }
            LinkButton {
                objectName: "statusButton"
                visible: p.statusButton.length > 0 && (!p.statusButtonGeekOnly || block.geek)
                text: p.statusButton
                tip: p.statusButtonHelp
                onClicked: p.pressStatusButton()
            }
        }

        BigButton {
            objectName: "boostButton"
            Layout.fillWidth: true
            text: p.buttonTitle
            symbol: p.buttonIcon
            tint: p.buttonOn ? Theme.gray : Theme.accentOrange
            prominent: true
            enabled: p.buttonEnabled
            tip: p.buttonHelp
            onClicked: p.pressBoost()
        }

        BigButton {
            objectName: "awayButton"
            visible: block.geek
            Layout.fillWidth: true
            text: "Boost On Away Mode"
            symbol: "figure.walk"
            enabled: p.awayButtonEnabled
            tip: "For long jobs while you're away: the app gets about 90% of the Mac."
            onClicked: p.startAway()
        }
    }

    Rectangle {
        id: awayCard
        objectName: "awayCard"
        visible: p.awayMode
        width: block.width
        implicitHeight: awayColumn.implicitHeight + 24
        radius: 12
        color: "transparent"
        border.width: 1.5
        border.color: Qt.rgba(Theme.accentOrange.r, Theme.accentOrange.g, Theme.accentOrange.b, 0.6)

        ColumnLayout {
            id: awayColumn
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                SymbolIcon { symbol: "figure.walk"; size: 14; tint: Theme.accentOrange }
                TintedText { text: "Boost On Away Mode"; font: Theme.headline; tint: Theme.accentOrange }
                Item { Layout.fillWidth: true }
                Text {
                    visible: p.awayTimerShown
                    text: { block.second; return p.awayTimerShown ? p.awayTimer() : "" }
                    font: Theme.callout
                    color: Theme.secondaryText
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                HoverHandler { id: shareHover }
                ToolTip.visible: shareHover.hovered
                ToolTip.text: "Under 90% means it's using all it can."
                ToolTip.delay: 600
                RowLayout {
                    Layout.fillWidth: true
                    Text {
                        Layout.fillWidth: true
                        text: p.awayName
                        font: Theme.callout
                        color: Theme.primaryText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Text { text: p.shareText; font: Theme.callout; color: Theme.primaryText }
                }
                ProgressBar {
                    id: bar
                    Layout.fillWidth: true
                    from: 0
                    to: 100
                    value: p.barValue
                    background: Rectangle {
                        implicitHeight: 5
                        radius: 2.5
                        color: Qt.rgba(Theme.primaryText.r, Theme.primaryText.g, Theme.primaryText.b, 0.12)
                    }
                    contentItem: Item {
                        implicitHeight: 5
                        Rectangle {
                            width: bar.visualPosition * parent.width
                            height: parent.height
                            radius: 2.5
                            color: Theme.accentOrange
                        }
                    }
                }
                Text { text: p.everythingElseText; font: Theme.caption; color: Theme.secondaryText }
            }

            ColumnLayout {
                spacing: 4
                SmallCheckBox {
                    text: "Notify when done"
                    isOn: p.notifyWhenDone
                    onSwitched: on => p.setNotifyWhenDone(on)
                }
                SmallCheckBox {
                    text: "Sleep when done"
                    isOn: p.sleepWhenDone
                    onSwitched: on => p.setSleepWhenDone(on)
                }
            }

            BigButton {
                objectName: "stopAwayButton"
                Layout.fillWidth: true
                text: "Stop Boost On Away Mode"
                onClicked: p.stopAway()
            }
        }
    }
}
