import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// The items gathered for removal, their count and total, and the one place where
// they go to the Trash, after a confirmation that names the amount.
Rectangle {
    id: card
    property QtObject scanner: null
    // The button that last handed an item to the desktop.
    property Item opener: null
    property bool confirmTrash: false
    signal confirmTrashRequested(bool on)

    implicitHeight: column.implicitHeight + 20
    radius: 10
    color: "transparent"
    border.width: 1
    border.color: Qt.rgba(Theme.accentOrange.r, Theme.accentOrange.g, Theme.accentOrange.b, 0.6)

    DiskMapListsPresenter {
        id: p
        scanner: card.scanner
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 10
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            SymbolIcon { symbol: "tray.full"; size: Theme.calloutSize + 2; tint: Theme.primaryText }
            Text {
                text: "Collector"
                font.pixelSize: Theme.calloutSize
                font.weight: Font.DemiBold
                color: Theme.primaryText
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "collectorSummary"
                text: p.collectorSummary
                font: Theme.caption
                color: Theme.primaryText
            }
        }
        Repeater {
            model: p.collectorRows
            RowLayout {
                id: row
                required property var modelData
                Layout.fillWidth: true
                spacing: 6
                Text {
                    Layout.fillWidth: true
                    text: row.modelData.name
                    font: Theme.caption
                    color: Theme.primaryText
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                }
                Text { text: row.modelData.sizeText; font: Theme.caption; color: Theme.secondaryText }
                MapSymbolButton {
                    id: previewButton
                    objectName: "collectorPreview"
                    symbol: "eye"
                    tip: DesktopWords.preview
                    failure: card.opener === previewButton ? p.openFailure : ""
                    onClicked: {
                        card.opener = previewButton
                        p.quickLook(row.modelData.node)
                    }
                }
                MapSymbolButton {
                    symbol: "xmark.circle"
                    tip: "Take out of the collector"
                    onClicked: p.takeOut(row.modelData.node)
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            AbstractButton {
                id: clear
                objectName: "collectorClear"
                padding: 0
                onClicked: p.clearCollector()
                contentItem: TintedText {
                    text: "Clear"
                    font: Theme.caption
                    tint: Theme.accent
                    opacity: clear.down ? 0.6 : 1
                }
            }
            Item { Layout.fillWidth: true }
            SmallButton {
                objectName: "collectorMove"
                visible: !card.confirmTrash
                text: "Move to Trash…"
                onClicked: card.confirmTrashRequested(true)
            }
            SmallButton {
                objectName: "collectorCancel"
                visible: card.confirmTrash
                text: "Cancel"
                onClicked: card.confirmTrashRequested(false)
            }
            Button {
                id: confirm
                objectName: "collectorConfirm"
                visible: card.confirmTrash
                text: p.moveTitle
                font: Theme.caption
                padding: 3
                leftPadding: 9
                rightPadding: 9
                onClicked: {
                    p.trashCollected()
                    card.confirmTrashRequested(false)
                }
                contentItem: TintedText {
                    text: confirm.text
                    font: confirm.font
                    tint: Theme.filledLabel(Ground.colour)
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitHeight: 20
                    radius: 5
                    color: Theme.red
                    opacity: confirm.down ? 0.8 : 1
                }
            }
        }
    }
}
