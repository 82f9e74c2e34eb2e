import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// The disk map card: pick a place, scan it (the same button stops), watch the
// progress, walk the map, read the hidden space. Simple mode ("Find space") scans
// the main disk and shows no map.
Rectangle {
    id: card
    // Left unset, the shared scanner.
    property QtObject scanner: null
    property bool geek: AppStorage.geekMode
    // The node under the pointer in the sunburst (a MapNodeRef).
    property var hovered: null
    // The collector's confirmation step.
    property bool confirmTrash: false

    readonly property alias presenter: p

    DiskMapPresenter {
        id: p
        scanner: card.scanner
        geek: card.geek
    }
    Component.onCompleted: p.appeared()

    implicitWidth: 380
    implicitHeight: column.implicitHeight + 24
    Layout.fillWidth: true
    radius: 12
    color: Theme.cardFill

    ColumnLayout {
        id: column
        objectName: "diskMapColumn"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        spacing: 10

        // 1. The top group: header, targets, scan button.
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 10
            RowLayout {
                Layout.fillWidth: true
                Text { text: p.title; font: Theme.headline; color: Theme.primaryText }
                Item { Layout.fillWidth: true }
                Text {
                    visible: p.showScannedIn
                    text: p.scannedInText
                    font: Theme.caption2
                    color: Theme.secondaryText
                }
            }
            ColumnLayout {
                objectName: "diskMapTargets"
                visible: p.showTargetList
                Layout.fillWidth: true
                spacing: 4
                Repeater {
                    model: p.targets
                    TargetRow {}
                }
            }
            Button {
                id: scanButton
                objectName: "diskMapScanButton"
                Layout.fillWidth: true
                implicitHeight: 26
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: p.scanButtonTip
                onClicked: p.scanOrStop()
                contentItem: RowLayout {
                    spacing: 6
                    Item { Layout.fillWidth: true }
                    SymbolIcon {
                        symbol: p.scanButtonSymbol
                        size: 14
                        tint: Theme.filledLabel(Ground.colour)
                    }
                    TintedText {
                        text: p.scanButtonTitle
                        font.pixelSize: Theme.calloutSize
                        font.weight: Font.DemiBold
                        tint: Theme.filledLabel(Ground.colour)
                    }
                    Item { Layout.fillWidth: true }
                }
                background: Rectangle {
                    radius: 6
                    color: p.scanning ? Theme.gray : Theme.accentOrange
                    opacity: scanButton.down ? 0.8 : 1
                }
            }
        }

        // 2. Progress.
        RowLayout {
            objectName: "diskMapProgress"
            visible: p.showProgress
            Layout.fillWidth: true
            spacing: 8
            BusyIndicator {
                running: p.showProgress
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
                padding: 0
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 1
                Text { text: p.progressText; font: Theme.caption; color: Theme.primaryText }
                Text {
                    Layout.fillWidth: true
                    text: p.scanningFolder
                    font: Theme.caption2
                    color: Theme.secondaryText
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                }
            }
        }

        // 3. Suggestions, growth and file kinds.
        DiskMapAdviceSections {
            visible: p.showAdvice
            Layout.fillWidth: true
            scanner: p.scanner
            geek: card.geek
        }

        // 4a. Breadcrumb, sunburst, folder list.
        ColumnLayout {
            objectName: "diskMapGroup"
            visible: p.showMap
            Layout.fillWidth: true
            spacing: 10
            RowLayout {
                objectName: "diskMapBreadcrumb"
                visible: p.showBreadcrumb
                Layout.fillWidth: true
                spacing: 6
                CrumbButton {
                    objectName: "diskMapBack"
                    tip: "Back up one folder"
                    symbol: "chevron.left"
                    label: p.backTitle
                    onClicked: p.showParent()
                }
                Text { text: "/"; font: Theme.caption; color: Theme.tertiaryText }
                Text {
                    Layout.fillWidth: true
                    text: p.currentName
                    font.pixelSize: Theme.captionSize
                    font.weight: Font.DemiBold
                    color: Theme.primaryText
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                }
                CrumbButton {
                    objectName: "diskMapHouse"
                    visible: p.showHouse
                    tip: "Back to the top"
                    Accessible.name: "Back to Home"
                    symbol: "house"
                    onClicked: p.showRoot()
                }
            }
            SunburstView {
                objectName: "diskMapSunburst"
                Layout.fillWidth: true
                Layout.preferredHeight: 250
                node: p.current
                revision: p.treeRevision
                hovered: card.hovered
                onHoverChange: (n) => card.hovered = n
                onOpen: (n) => p.openNode(n)
                onUp: p.goUp()
            }
            DiskMapFolderList {
                Layout.fillWidth: true
                scanner: p.scanner
                onOpen: (n) => p.openNode(n)
            }
        }

        // 4b. The hint before the first scan.
        Text {
            objectName: "diskMapHint"
            visible: p.showHint
            Layout.fillWidth: true
            text: p.hint
            font: Theme.caption
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }

        // 5. Folders the scan could not read.
        RowLayout {
            objectName: "diskMapAccess"
            visible: p.showAccess
            Layout.fillWidth: true
            spacing: 6
            SymbolIcon {
                Layout.alignment: Qt.AlignTop
                symbol: "lock"
                size: Theme.captionSize + 2
                tint: Theme.secondaryText
            }
            Text {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                text: p.accessText
                font: Theme.caption
                color: Theme.primaryText
                wrapMode: Text.Wrap
            }
            SmallButton {
                Layout.alignment: Qt.AlignTop
                visible: p.hasAccessPage
                text: "Open Settings"
                onClicked: p.openAccessSettings()
            }
        }

        // 6. The collector.
        DiskMapCollectorCard {
            visible: p.showCollector
            Layout.fillWidth: true
            scanner: p.scanner
            confirmTrash: card.confirmTrash
            onConfirmTrashRequested: (on) => card.confirmTrash = on
        }

        // 7. Hidden space.
        ColumnLayout {
            objectName: "diskMapHiddenSpace"
            visible: p.showHiddenSpace
            Layout.fillWidth: true
            spacing: 5
            Text {
                text: "Hidden space"
                font.pixelSize: Theme.captionSize
                font.weight: Font.DemiBold
                color: Theme.secondaryText
            }
            FigureRow {
                visible: p.notInMapText.length > 0
                name: "Not in the map"
                value: p.notInMapText
                tip: p.notInMapTip
            }
            FigureRow {
                visible: p.downloadedText.length > 0
                name: "Downloaded on this Mac"
                value: p.downloadedText
                tip: "The rest is only in the cloud and takes no space here."
            }
            FigureRow {
                objectName: "diskMapPurgeable"
                visible: p.showPurgeable
                name: "Purgeable"
                value: p.purgeableText
                tip: "Space macOS can free by itself when it needs room (iCloud copies, caches). You don't need to delete it."
            }
        }

        // 8. The last command's outcome.
        Text {
            objectName: "diskMapMessage"
            visible: p.showMessage
            Layout.fillWidth: true
            text: p.message
            font: Theme.caption
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
    }

    component TargetRow: AbstractButton {
        id: row
        required property var modelData
        readonly property bool selected: modelData.selected
        Layout.fillWidth: true
        enabled: !p.scanning
        onClicked: p.selectTarget(modelData.id)
        Accessible.name: modelData.accessibleName
        Accessible.selected: selected
        padding: 0
        leftPadding: 10
        rightPadding: 10
        topPadding: 7
        bottomPadding: 7
        contentItem: RowLayout {
            spacing: 8
            SymbolIcon {
                Layout.preferredWidth: 18
                symbol: row.modelData.icon
                size: 15
                tint: row.selected ? Theme.accentOrange : Theme.secondaryText
            }
            Text {
                text: row.modelData.name
                font.pixelSize: Theme.calloutSize
                font.weight: row.selected ? Font.DemiBold : Font.Normal
                color: Theme.primaryText
                maximumLineCount: 1
                elide: Text.ElideRight
                Layout.maximumWidth: implicitWidth
                Layout.fillWidth: true
            }
            Text {
                text: row.modelData.kindLabel
                font: Theme.caption
                color: Theme.secondaryText
                maximumLineCount: 1
            }
            Item { Layout.fillWidth: true; Layout.minimumWidth: 4 }
            Text {
                text: row.modelData.freeText
                font: Theme.caption
                color: Theme.secondaryText
            }
            SymbolIcon {
                symbol: row.selected ? "checkmark.circle.fill" : "circle"
                size: 14
                tint: row.selected ? Theme.accentOrange
                                    : Qt.rgba(Theme.secondaryText.r, Theme.secondaryText.g, Theme.secondaryText.b,
                                              Theme.secondaryText.a * 0.6)
            }
        }
        background: Rectangle {
            radius: 8
            color: row.selected ? Qt.rgba(Theme.accentOrange.r, Theme.accentOrange.g, Theme.accentOrange.b, 0.14)
                                : Theme.cardFill
            border.width: 1.5
            border.color: row.selected ? Theme.accentOrange : "transparent"
            opacity: row.enabled ? 1 : 0.6
        }
    }

    component CrumbButton: AbstractButton {
        id: crumb
        property string tip
        property string symbol
        property string label
        padding: 0
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: tip
        contentItem: Row {
            spacing: 2
            SymbolIcon {
                symbol: crumb.symbol
                size: Theme.captionSize + 3
                tint: Theme.accent
                anchors.verticalCenter: parent.verticalCenter
            }
            TintedText {
                visible: crumb.label.length > 0
                text: crumb.label
                font: Theme.caption
                tint: Theme.accent
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    component FigureRow: RowLayout {
        id: figure
        property string name
        property string value
        property string tip
        Layout.fillWidth: true
        HoverHandler { id: figureHover }
        ToolTip.visible: figureHover.hovered
        ToolTip.delay: 600
        ToolTip.text: tip
        Text { text: figure.name; font: Theme.caption; color: Theme.primaryText }
        Item { Layout.fillWidth: true }
        Text { text: figure.value; font: Theme.caption; color: Theme.secondaryText }
    }
}
