import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// The shown folder's ten biggest entries in their wedge colours, each with Quick
// Look, Show in Finder and the collect toggle.
ColumnLayout {
    id: list
    property QtObject scanner: null
    // The button that last handed an item to the desktop.
    property Item opener: null
    signal open(var node)
    spacing: 4

    DiskMapListsPresenter {
        id: p
        scanner: list.scanner
    }

    Repeater {
        model: p.folderRows
        RowLayout {
            id: row
            required property var modelData
            objectName: "folderRow"
            Layout.fillWidth: true
            spacing: 6
            Rectangle {
                Layout.preferredWidth: 8
                Layout.preferredHeight: 8
                radius: 2
                color: ChartKit.mapSlotColor(row.modelData.slot, Theme.dark)
            }
            SymbolIcon {
                Layout.preferredWidth: 14
                symbol: row.modelData.icon
                size: Theme.captionSize + 2
                tint: Theme.secondaryText
            }
            AbstractButton {
                id: name
                Layout.fillWidth: true
                Layout.rightMargin: 4
                enabled: row.modelData.nameEnabled
                padding: 0
                onClicked: list.open(row.modelData.node)
                HoverHandler { id: nameHover; enabled: true }
                ToolTip.visible: nameHover.hovered
                ToolTip.delay: 600
                ToolTip.text: row.modelData.nameTip
                contentItem: Text {
                    text: row.modelData.name
                    font: Theme.caption
                    color: Theme.primaryText
                    opacity: name.enabled ? 1 : 0.45
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                }
            }
            Text {
                text: row.modelData.sizeText
                font: Theme.caption
                color: Theme.secondaryText
            }
            MapSymbolButton {
                id: previewButton
                objectName: "folderRowPreview"
                visible: row.modelData.hasButtons
                symbol: "eye"
                tip: DesktopWords.preview
                failure: list.opener === previewButton ? p.openFailure : ""
                onClicked: {
                    list.opener = previewButton
                    p.quickLook(row.modelData.node)
                }
            }
            MapSymbolButton {
                id: revealButton
                objectName: "folderRowReveal"
                visible: row.modelData.hasButtons
                symbol: "magnifyingglass"
                tip: DesktopWords.showIn
                failure: list.opener === revealButton ? p.openFailure : ""
                onClicked: {
                    list.opener = revealButton
                    p.reveal(row.modelData.node)
                }
            }
            MapSymbolButton {
                objectName: "folderRowToggle"
                visible: row.modelData.hasButtons
                enabled: row.modelData.toggleEnabled
                symbol: row.modelData.toggleSymbol
                tip: row.modelData.toggleTip
                tint: row.modelData.covered ? Theme.green : Theme.primaryText
                onClicked: p.toggleCollect(row.modelData.node)
            }
        }
    }
}
