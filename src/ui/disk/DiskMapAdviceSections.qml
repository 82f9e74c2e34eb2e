import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// After a scan: the progress while suggestions are worked out, the suggestions,
// and in Geek mode what grew since the last scan and the space per kind of file.
ColumnLayout {
    id: advice
    property QtObject scanner: null
    // The button that last handed an item to the desktop.
    property Item opener: null
    property bool geek: false
    spacing: 10

    DiskMapListsPresenter {
        id: p
        scanner: advice.scanner
        geek: advice.geek
    }

    RowLayout {
        objectName: "adviceThinking"
        visible: p.thinking
        spacing: 6
        BusyIndicator {
            running: p.thinking
            Layout.preferredWidth: 14
            Layout.preferredHeight: 14
            padding: 0
        }
        Text { text: "Looking for space to get back…"; font: Theme.caption; color: Theme.secondaryText }
    }

    ColumnLayout {
        objectName: "adviceSuggestions"
        visible: p.showSuggestions
        Layout.fillWidth: true
        spacing: 6
        RowLayout {
            spacing: 4
            HoverHandler { id: headHover }
            ToolTip.visible: headHover.hovered
            ToolTip.delay: 600
            ToolTip.text: "Worked out on this Mac from names, sizes and dates. Nothing is removed unless you collect it and confirm."
            SymbolIcon { symbol: "sparkles"; size: Theme.calloutSize + 2; tint: Theme.accentOrange }
            TintedText {
                text: "Suggestions"
                font.pixelSize: Theme.calloutSize
                font.weight: Font.DemiBold
                tint: Theme.accentOrange
            }
        }
        Repeater {
            model: p.suggestionRows
            RowLayout {
                id: row
                required property var modelData
                objectName: "suggestionRow"
                Layout.fillWidth: true
                spacing: 6
                SymbolIcon {
                    Layout.preferredWidth: 16
                    symbol: row.modelData.icon
                    size: Theme.captionSize + 4
                    tint: Theme.accentOrange
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 1
                    HoverHandler { id: detailHover }
                    ToolTip.visible: detailHover.hovered
                    ToolTip.delay: 600
                    ToolTip.text: row.modelData.detail
                    Text {
                        Layout.fillWidth: true
                        text: row.modelData.title
                        font: Theme.caption
                        color: Theme.primaryText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Text {
                        Layout.fillWidth: true
                        text: row.modelData.detail
                        font: Theme.caption2
                        color: Theme.secondaryText
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                    }
                }
                Item { Layout.minimumWidth: 4 }
                Text { text: row.modelData.sizeText; font: Theme.caption; color: Theme.secondaryText }
                MapSymbolButton {
                    id: revealButton
                    objectName: "suggestionReveal"
                    visible: row.modelData.hasReveal
                    symbol: "magnifyingglass"
                    tip: DesktopWords.showIn
                    failure: advice.opener === revealButton ? p.openFailure : ""
                    onClicked: {
                        advice.opener = revealButton
                        p.revealSuggestion(row.modelData.id)
                    }
                }
                MapSymbolButton {
                    objectName: "suggestionToggle"
                    visible: row.modelData.hasNodes
                    symbol: row.modelData.toggleSymbol
                    tip: row.modelData.toggleTip
                    tint: row.modelData.collected ? Theme.green : Theme.primaryText
                    onClicked: p.toggleSuggestion(row.modelData.id, row.modelData.collected)
                }
            }
        }
    }

    ColumnLayout {
        objectName: "adviceGrowth"
        visible: p.showGrowth
        Layout.fillWidth: true
        spacing: 4
        RowLayout {
            spacing: 4
            SymbolIcon { symbol: "arrow.up.right"; size: Theme.calloutSize + 2; tint: Theme.primaryText }
            Text {
                text: p.growthTitle
                font.pixelSize: Theme.calloutSize
                font.weight: Font.DemiBold
                color: Theme.primaryText
            }
        }
        Repeater {
            model: p.growthRows
            RowLayout {
                id: growthRow
                required property var modelData
                Layout.fillWidth: true
                spacing: 6
                HoverHandler { id: growthHover }
                ToolTip.visible: growthHover.hovered
                ToolTip.delay: 600
                ToolTip.text: growthRow.modelData.path
                Text {
                    Layout.fillWidth: true
                    Layout.rightMargin: 4
                    text: growthRow.modelData.name
                    font: Theme.caption
                    color: Theme.primaryText
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                }
                TintedText { text: growthRow.modelData.deltaText; font: Theme.caption; tint: Theme.orange }
            }
        }
    }

    ColumnLayout {
        objectName: "adviceKinds"
        visible: p.showKinds
        Layout.fillWidth: true
        spacing: 4
        StorageBar {
            Layout.fillWidth: true
            Layout.preferredHeight: 8
            slices: p.kindSlices
            total: p.kindsTotal
            fallbackFraction: 0
        }
        GridLayout {
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 10
            rowSpacing: 3
            Repeater {
                model: p.kindSlices
                RowLayout {
                    id: kind
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.preferredWidth: 10
                    Layout.minimumWidth: 10
                    spacing: 5
                    Rectangle {
                        Layout.preferredWidth: 8
                        Layout.preferredHeight: 8
                        radius: 2
                        color: ChartKit.storageSlotColor(kind.modelData.colorSlot, Theme.dark)
                    }
                    // The name gives way to the size in a narrow column: it is cut short, the
                    // size stays whole inside the card.
                    Text {
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        text: kind.modelData.name
                        font: Theme.caption2
                        color: Theme.primaryText
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                    Item { Layout.preferredWidth: 2 }
                    Text {
                        text: ChartKit.bytesText(kind.modelData.bytes)
                        font: Theme.caption2
                        color: Theme.secondaryText
                    }
                }
            }
        }
    }
}
