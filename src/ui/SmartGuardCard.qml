import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// The smart guard: the music app performance mode protects, memory about to run out
// with the apps holding most, and the apps that ran away, each with Calm down, Quit
// (after a confirmation) and It's fine.
Rectangle {
    id: card
    property QtObject model
    // The guard to show; none: the hub's.
    property QtObject guardian: null

    SmartGuardCardPresenter {
        id: p
        model: card.model
        guardian: card.guardian
        // The alert follows the quit awaiting confirmation; closing it by Escape or a
        // click outside cancels that quit.
        onChanged: quitPending ? confirmQuit.open() : confirmQuit.close()
    }

    implicitWidth: 360
    implicitHeight: column.implicitHeight + 24
    Layout.fillWidth: true
    radius: 12
    color: Theme.cardFill

    component TipButton: SmallButton {
        property string tip
        hoverEnabled: true
        ToolTip.visible: hovered && tip.length > 0
        ToolTip.delay: 600
        ToolTip.text: tip
    }

    ColumnLayout {
        id: column
        x: 12
        y: 12
        width: card.width - 24
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            SymbolIcon { symbol: "shield.lefthalf.filled"; size: 15; tint: Theme.accentOrange }
            Text { text: "Smart guard"; font: Theme.headline; color: Theme.primaryText }
            // The summary takes the rest of the row, at its right end, and is cut short
            // only when the row has no room for all of it.
            Text {
                objectName: "summary"
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                horizontalAlignment: Text.AlignRight
                text: p.summary
                font: Theme.caption
                color: Theme.secondaryText
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }

        RowLayout {
            objectName: "protectionLine"
            visible: p.protectionLine.length > 0
            spacing: 4
            HoverHandler { id: protectionHover }
            ToolTip.visible: protectionHover.hovered
            ToolTip.delay: 600
            ToolTip.text: "Background work paused, other apps held back, heat guard won't slow it."
            SymbolIcon { symbol: "music.note"; size: 11; tint: Theme.accentOrange }
            TintedText { text: p.protectionLine; font: Theme.caption; tint: Theme.accentOrange }
        }

        ColumnLayout {
            objectName: "forecast"
            visible: p.forecastShown
            Layout.fillWidth: true
            spacing: 3
            RowLayout {
                spacing: 4
                SymbolIcon { symbol: "memorychip"; size: 12; tint: forecastTitle.color }
                TintedText {
                    id: forecastTitle
                    objectName: "forecastTitle"
                    text: p.forecastTitle
                    font.pixelSize: Theme.calloutSize
                    font.weight: Font.DemiBold
                    tint: Theme.named(p.forecastColour)
                }
            }
            Text {
                Layout.fillWidth: true
                text: p.forecastDetail
                font: Theme.caption
                color: Theme.primaryText
                wrapMode: Text.Wrap
            }
            Repeater {
                model: p.topApps
                Text {
                    required property string modelData
                    Layout.fillWidth: true
                    text: modelData
                    font: Theme.caption
                    color: Theme.secondaryText
                }
            }
        }

        Repeater {
            model: p.rows
            delegate: Rectangle {
                id: row
                required property var modelData
                Layout.fillWidth: true
                implicitHeight: rowColumn.implicitHeight + 16
                radius: 8
                color: "transparent"
                border.width: 1
                border.color: Qt.rgba(Theme.orange.r, Theme.orange.g, Theme.orange.b, 0.5)
                ColumnLayout {
                    id: rowColumn
                    x: 8
                    y: 8
                    width: row.width - 16
                    spacing: 4
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        SymbolIcon { symbol: row.modelData.icon; size: 12; tint: rowTitle.color }
                        TintedText {
                            id: rowTitle
                            Layout.fillWidth: true
                            text: row.modelData.title
                            font.pixelSize: Theme.calloutSize
                            font.weight: Font.DemiBold
                            tint: row.modelData.calmed ? Theme.secondaryText : Theme.orange
                            wrapMode: Text.Wrap
                        }
                    }
                    Text {
                        Layout.fillWidth: true
                        text: row.modelData.reason
                        font: Theme.caption
                        color: Theme.secondaryText
                        wrapMode: Text.Wrap
                    }
                    RowLayout {
                        spacing: 6
                        TipButton {
                            objectName: "calmButton"
                            visible: !row.modelData.calmed
                            text: "Calm down"
                            tip: "Runs it only when nothing else needs the Mac."
                            onClicked: p.calm(row.modelData.pid)
                        }
                        TipButton {
                            objectName: "quitButton"
                            text: "Quit"
                            onClicked: p.askQuit(row.modelData.pid)
                        }
                        TipButton {
                            objectName: "ignoreButton"
                            text: "It's fine"
                            tip: "Ignore it today."
                            onClicked: p.ignoreToday(row.modelData.pid)
                        }
                    }
                }
            }
        }
    }

    // The confirmation of Quit; dismissing it quits nothing.
    Popup {
        id: confirmQuit
        objectName: "confirmQuit"
        modal: true
        onClosed: p.cancelQuit()
        x: (card.width - width) / 2
        y: 20
        width: 260
        padding: 14
        background: Rectangle {
            color: Theme.windowBackground
            radius: 10
            border.color: Theme.separator
        }
        contentItem: Column {
            spacing: 10
            Text {
                width: 232
                text: p.quitTitle
                font: Theme.headline
                color: Theme.primaryText
                wrapMode: Text.Wrap
            }
            Text {
                width: 232
                text: "Unsaved work may be lost."
                font: Theme.caption
                color: Theme.primaryText
                wrapMode: Text.Wrap
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                SmallButton { objectName: "cancelQuitButton"; text: "Cancel"; onClicked: p.cancelQuit() }
                SmallButton {
                    objectName: "confirmQuitButton"
                    text: "Quit"
                    tint: Theme.red
                    onClicked: p.confirmQuit()
                }
            }
        }
    }
}
