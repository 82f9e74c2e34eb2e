import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// The Disk tab: the startup disk's free space and what fills it on top, every disk
// tool below it (the routine, the disk map, drive speeds, the cleanup categories,
// system cleanup, the Trash, big files and duplicates), the cleaner's last word at
// the bottom. Made anew each time the tab is chosen, so no confirmation carries over.
ColumnLayout {
    id: panel
    // The button that last handed an item to the desktop.
    property Item opener: null
    // The hub, for the routine and drive-speed cards.
    property QtObject model
    // The cleaner, disk map, speed tester and system cleaner the app shows to its views;
    // without them, the shared ones.
    property QtObject cleaner: typeof diskCleaner !== "undefined" ? diskCleaner : null
    property QtObject scanner: typeof diskMapScanner !== "undefined" ? diskMapScanner : null
    property QtObject tester: typeof diskSpeedTester !== "undefined" ? diskSpeedTester : null
    property QtObject systemCleaner: typeof diskSystemCleaner !== "undefined" ? diskSystemCleaner : null
    property bool geek: AppStorage.geekMode
    readonly property bool large: LargeWindow.value
    // How far the menu-bar panel may shrink the tab.
    readonly property real give: scroller.give

    // The view's own confirmations and the big file awaiting its move.
    property bool confirmClean: false
    property bool confirmEmptyTrash: false
    property string pendingFile: ""
    property bool confirmLeftovers: false

    readonly property alias presenter: p

    DiskPanelPresenter {
        id: p
        cleaner: panel.cleaner
        geek: panel.geek
    }
    Component.onCompleted: p.appeared()
    // The window showing again (the panel reopened, the main window raised) shows the
    // Trash as it is now.
    Connections {
        target: panel.Window.window
        function onVisibleChanged() { if (panel.Window.window.visible) p.refreshTrash() }
    }

    Layout.fillWidth: true
    Layout.fillHeight: large
    spacing: 12

    // A bordered prominent button: filled with `tint`, its title white where that reads on the fill.
    component ProminentButton: Button {
        id: control
        property color tint: Theme.accentOrange
        property bool wide: false
        font: wide ? Theme.body : Theme.callout
        padding: wide ? 7 : 3
        leftPadding: wide ? 7 : 10
        rightPadding: wide ? 7 : 10
        contentItem: TintedText {
            text: control.text
            font: control.font
            tint: Theme.buttonLabel(Theme.filledLabel(Ground.colour), control.enabled)
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        background: Rectangle {
            implicitHeight: control.wide ? 28 : 20
            radius: 6
            color: control.tint
            opacity: control.enabled ? (control.down ? 0.8 : 1) : 0.4
        }
    }
    component Tick: CheckBox {
        id: tick
        padding: 0
        indicator: Rectangle {
            implicitWidth: 14
            implicitHeight: 14
            radius: 3
            color: tick.checked ? Theme.accent : "transparent"
            border.width: tick.checked ? 0 : 1
            border.color: Theme.secondaryText
            SymbolIcon {
                anchors.centerIn: parent
                visible: tick.checked
                symbol: "checkmark"
                size: 11
                tint: "white"
            }
        }
    }
    component Spinner: BusyIndicator {
        running: visible
        // The style's dots take the palette's dark shade, which a dark panel hides.
        palette.dark: Theme.secondaryText
        implicitWidth: 14
        implicitHeight: 14
        Layout.preferredWidth: 14
        Layout.preferredHeight: 14
        padding: 0
    }

    // 1. The startup-disk summary, fixed above the scrolling sections.
    Rectangle {
        objectName: "diskSummary"
        Layout.fillWidth: true
        implicitHeight: summary.implicitHeight + 24
        radius: 12
        color: Theme.cardFill

        ColumnLayout {
            id: summary
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 12
            spacing: 8

            RowLayout {
                Layout.fillWidth: true
                SymbolIcon { symbol: "internaldrive"; size: Theme.headlineSize; tint: Theme.primaryText }
                Text { text: "Startup disk"; font: Theme.headline; color: Theme.primaryText }
                Item { Layout.fillWidth: true }
                TintedText {
                    objectName: "diskFree"
                    text: p.freeText
                    font.pixelSize: Theme.title3Size
                    font.weight: Font.DemiBold
                    tint: p.nearlyFull ? Theme.red : Theme.primaryText
                }
            }
            StorageBar {
                Layout.fillWidth: true
                Layout.preferredHeight: 14
                slices: p.breakdown
                total: p.barTotal
                fallbackFraction: p.usedFraction
            }
            RowLayout {
                objectName: "diskForecast"
                visible: p.forecast.length > 0
                Layout.fillWidth: true
                spacing: 4
                SymbolIcon { symbol: "chart.line.downtrend.xyaxis"; size: Theme.captionSize; tint: Theme.orange }
                TintedText {
                    Layout.fillWidth: true
                    text: p.forecast
                    font: Theme.caption
                    tint: Theme.orange
                    wrapMode: Text.Wrap
                }
            }
            // A positioner, not a layout: a nested layout keeps its old places when a
            // child shows or hides and its own size stays the same.
            Row {
                objectName: "diskCaption"
                visible: !p.showLegend
                spacing: 6
                Spinner { anchors.verticalCenter: parent.verticalCenter; visible: p.measuring }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: p.captionText
                    font: Theme.caption
                    color: Theme.secondaryText
                }
            }
            StorageLegend {
                visible: p.showLegend
                Layout.fillWidth: true
                slices: p.breakdown
                free: p.legendFree
            }
            Text {
                objectName: "diskUpdating"
                visible: p.showLegend && p.measuring
                text: "Updating…"
                font: Theme.caption2
                color: Theme.secondaryText
            }
        }
    }

    // 2. The sections, scrolling.
    FittedScrollView {
        id: scroller
        objectName: "diskScroll"
        fitted: PanelKit.fittedPanelHeight(460, 420, PanelKit.visibleFrameHeight)
        trailingPadding: 8

        ColumnLayout {
            width: scroller.contentRowWidth
            spacing: 18

            // The disk's routine, once its card exists.
            ViewSlot {
                objectName: "routineSlot"
                Layout.fillWidth: true
                visible: status === Loader.Ready && item.shown !== false
                view: "RoutineCard"
                section: "disk"
                model: panel.model
            }
            DiskMapSection { Layout.fillWidth: true; scanner: panel.scanner }
            Loader {
                objectName: "speedSlot"
                Layout.fillWidth: true
                active: panel.geek
                visible: active
                sourceComponent: DiskSpeedSection { tester: panel.tester }
            }

            // The cleanup categories.
            ColumnLayout {
                objectName: "cleanupSection"
                Layout.fillWidth: true
                spacing: 8
                RowLayout {
                    objectName: "cleanupHeader"
                    Layout.fillWidth: true
                    Text { text: "Clean up"; font: Theme.headline; color: Theme.primaryText }
                    Item { Layout.fillWidth: true }
                    RescanSlot {
                        spinnerName: "cleanupSpinner"
                        buttonName: "cleanupRescan"
                        scanning: p.scanning
                        onRescan: p.rescan()
                    }
                }
                Text {
                    objectName: "cleanupNothing"
                    visible: p.showNothing
                    text: "Nothing to clean up right now."
                    font: Theme.callout
                    color: Theme.secondaryText
                }
                Repeater {
                    model: panel.geek ? p.categories : []
                    RowLayout {
                        id: row
                        required property var modelData
                        objectName: "categoryRow"
                        Layout.fillWidth: true
                        spacing: 8
                        HoverHandler { id: rowHover }
                        ToolTip.visible: rowHover.hovered
                        ToolTip.delay: 600
                        ToolTip.text: row.modelData.help
                        Tick {
                            objectName: "categoryTick"
                            checked: row.modelData.selected
                            Accessible.name: row.modelData.name
                            onToggled: p.setSelected(row.modelData.id, checked)
                        }
                        SymbolIcon {
                            Layout.preferredWidth: 16
                            symbol: row.modelData.icon
                            size: Theme.calloutSize + 2
                            tint: Theme.secondaryText
                        }
                        Text {
                            Layout.fillWidth: true
                            text: row.modelData.name
                            font: Theme.callout
                            color: Theme.primaryText
                            maximumLineCount: 1
                            elide: Text.ElideRight
                        }
                        Text {
                            text: row.modelData.sizeText
                            font: Theme.callout
                            color: Theme.secondaryText
                        }
                        MapSymbolButton {
                            id: categoryReveal
                            objectName: "categoryReveal"
                            symbol: "eye"
                            tip: DesktopWords.showFilesIn
                            failure: panel.opener === categoryReveal ? p.openFailure : ""
                            onClicked: {
                                panel.opener = categoryReveal
                                p.revealCategory(row.modelData.id)
                            }
                        }
                    }
                }
                Text {
                    objectName: "cleanupSimpleLine"
                    visible: p.showSimpleLine
                    text: p.simpleLine
                    font: Theme.callout
                    color: Theme.secondaryText
                    HoverHandler { id: lineHover }
                    ToolTip.visible: lineHover.hovered && p.simpleTip.length > 0
                    ToolTip.delay: 600
                    ToolTip.text: p.simpleTip
                }
                ProminentButton {
                    objectName: "cleanupButton"
                    visible: !panel.confirmClean
                    Layout.fillWidth: true
                    wide: true
                    text: p.cleanTitle
                    enabled: p.cleanEnabled
                    onClicked: panel.confirmClean = true
                }
                ColumnLayout {
                    objectName: "cleanupConfirm"
                    visible: panel.confirmClean
                    Layout.fillWidth: true
                    spacing: 8
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 3
                        Text {
                            text: "You're about to move to the Trash:"
                            font.pixelSize: Theme.calloutSize
                            font.weight: Font.DemiBold
                            color: Theme.primaryText
                        }
                        Repeater {
                            model: p.confirmLines
                            Text {
                                required property string modelData
                                Layout.fillWidth: true
                                text: modelData
                                font: Theme.caption
                                color: Theme.primaryText
                                wrapMode: Text.Wrap
                            }
                        }
                        Text {
                            text: "Nothing is deleted until you empty the Trash."
                            font: Theme.caption
                            color: Theme.secondaryText
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Text { text: p.confirmQuestion; font: Theme.callout; color: Theme.primaryText }
                        Item { Layout.fillWidth: true }
                        SmallButton {
                            objectName: "cleanupCancel"
                            text: "Cancel"
                            font: Theme.callout
                            onClicked: panel.confirmClean = false
                        }
                        ProminentButton {
                            objectName: "cleanupMove"
                            text: "Move"
                            onClicked: {
                                panel.confirmClean = false
                                p.cleanSelected()
                            }
                        }
                    }
                }
            }

            Loader {
                objectName: "systemSlot"
                Layout.fillWidth: true
                active: panel.geek
                visible: active
                sourceComponent: SystemCleanupSection { cleaner: panel.systemCleaner }
            }

            // The Trash card.
            ColumnLayout {
                objectName: "trashCard"
                Layout.fillWidth: true
                spacing: 6
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    SymbolIcon {
                        Layout.preferredWidth: 16
                        symbol: "trash"
                        size: Theme.calloutSize + 2
                        tint: Theme.secondaryText
                    }
                    ColumnLayout {
                        spacing: 1
                        Text { text: "Trash"; font: Theme.callout; color: Theme.primaryText }
                        Text {
                            objectName: "trashSubtitle"
                            text: p.trashSubtitle
                            font: Theme.caption
                            color: Theme.secondaryText
                        }
                    }
                    Item { Layout.fillWidth: true }
                    SmallButton {
                        objectName: "emptyTrash"
                        visible: !panel.confirmEmptyTrash
                        text: "Empty Trash"
                        font: Theme.callout
                        enabled: p.emptyTrashEnabled
                        onClicked: {
                            panel.confirmEmptyTrash = true
                            p.refreshTrash()
                        }
                    }
                    SmallButton {
                        objectName: "trashCancel"
                        visible: panel.confirmEmptyTrash
                        text: "Cancel"
                        font: Theme.callout
                        onClicked: panel.confirmEmptyTrash = false
                    }
                    ProminentButton {
                        objectName: "trashEmpty"
                        visible: panel.confirmEmptyTrash
                        tint: Theme.red
                        text: "Empty"
                        onClicked: {
                            panel.confirmEmptyTrash = false
                            p.emptyTrash()
                        }
                    }
                }
                TintedText {
                    objectName: "trashWarning"
                    visible: panel.confirmEmptyTrash
                    text: "This permanently deletes everything in the Trash."
                    font: Theme.caption
                    tint: Theme.red
                }
            }

            Loader {
                objectName: "bigFilesSlot"
                Layout.fillWidth: true
                active: panel.geek
                visible: active
                sourceComponent: bigFilesSection
            }
        }
    }

    // 3. The cleaner's last word.
    Text {
        objectName: "diskMessage"
        visible: p.message.length > 0
        Layout.fillWidth: true
        text: p.message
        font: Theme.caption
        color: Theme.secondaryText
        wrapMode: Text.Wrap
    }
    // Keeps the tab at the top of a host taller than the panel's fixed scroll height.
    Item { Layout.fillHeight: !panel.large }

    Component {
        id: bigFilesSection
        ColumnLayout {
            objectName: "bigFilesSection"
            spacing: 12

            RowLayout {
                objectName: "bigFilesHeader"
                Layout.fillWidth: true
                Text { text: "Big files & duplicates"; font: Theme.headline; color: Theme.primaryText }
                Item { Layout.fillWidth: true }
                // The progress takes the button's place at the row's end, in one slot.
                Item {
                    implicitWidth: Math.max(progress.implicitWidth, findButton.implicitWidth)
                    implicitHeight: Math.max(progress.implicitHeight, findButton.implicitHeight)
                    Row {
                        id: progress
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        visible: p.finding
                        spacing: 6
                        Spinner { anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            objectName: "bigFilesChecked"
                            anchors.verticalCenter: parent.verticalCenter
                            text: p.checkedText
                            font: Theme.caption
                            color: Theme.secondaryText
                        }
                    }
                    SmallButton {
                        id: findButton
                        objectName: "bigFilesFind"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        visible: !p.finding
                        text: p.findTitle
                        font: Theme.callout
                        onClicked: p.findBigFiles()
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        ToolTip.text: "Files over 300 MB, duplicates, installers and unpacked zips in your home folder."
                    }
                }
            }
            Text {
                objectName: "bigFilesCaption"
                visible: p.showFindCaption
                Layout.fillWidth: true
                text: "Finds big files, old installers and duplicates."
                font: Theme.caption
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }

            ColumnLayout {
                objectName: "folderTotals"
                visible: p.folderTotals.length > 0
                Layout.fillWidth: true
                spacing: 3
                Text {
                    text: "Where the big files are"
                    font.pixelSize: Theme.subheadlineSize
                    font.weight: Font.DemiBold
                    color: Theme.primaryText
                }
                Repeater {
                    model: p.folderTotals
                    RowLayout {
                        required property var modelData
                        Layout.fillWidth: true
                        Text { text: modelData.name; font: Theme.caption; color: Theme.primaryText }
                        Item { Layout.fillWidth: true }
                        Text { text: modelData.countText; font: Theme.caption; color: Theme.secondaryText }
                        Text {
                            Layout.preferredWidth: 70
                            horizontalAlignment: Text.AlignRight
                            text: modelData.sizeText
                            font: Theme.caption
                            color: Theme.primaryText
                        }
                    }
                }
            }

            Rectangle {
                objectName: "leftoversBox"
                visible: p.leftovers.length > 0
                Layout.fillWidth: true
                implicitHeight: leftoversColumn.implicitHeight + 20
                radius: 10
                color: Theme.cardFill
                ColumnLayout {
                    id: leftoversColumn
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 10
                    spacing: 8
                    RowLayout {
                        Layout.fillWidth: true
                        Text {
                            text: "Duplicates and leftovers"
                            font.pixelSize: Theme.subheadlineSize
                            font.weight: Font.DemiBold
                            color: Theme.primaryText
                        }
                        Item { Layout.fillWidth: true }
                        Text {
                            text: p.leftoverTotalText
                            font.pixelSize: Theme.calloutSize
                            font.weight: Font.DemiBold
                            color: Theme.primaryText
                        }
                    }
                    Repeater {
                        model: p.leftovers
                        RowLayout {
                            id: leftover
                            required property var modelData
                            objectName: "leftoverRow"
                            Layout.fillWidth: true
                            spacing: 8
                            Tick {
                                objectName: "leftoverTick"
                                Layout.alignment: Qt.AlignTop
                                checked: leftover.modelData.selected
                                Accessible.name: leftover.modelData.name
                                onToggled: p.setLeftoverSelected(leftover.modelData.url, checked)
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                Layout.alignment: Qt.AlignTop
                                spacing: 1
                                Text {
                                    Layout.fillWidth: true
                                    text: leftover.modelData.name
                                    font: Theme.callout
                                    color: Theme.primaryText
                                    elide: Text.ElideMiddle
                                    maximumLineCount: 1
                                }
                                Text {
                                    Layout.fillWidth: true
                                    text: leftover.modelData.reason
                                    font: Theme.caption2
                                    color: Theme.secondaryText
                                    wrapMode: Text.Wrap
                                }
                            }
                            Text {
                                Layout.alignment: Qt.AlignTop
                                text: leftover.modelData.sizeText
                                font: Theme.callout
                                color: Theme.secondaryText
                            }
                            MapSymbolButton {
                                id: leftoverReveal
                                objectName: "leftoverReveal"
                                Layout.alignment: Qt.AlignTop
                                symbol: "magnifyingglass"
                                tip: DesktopWords.showIn
                                failure: panel.opener === leftoverReveal ? p.openFailure : ""
                                onClicked: {
                                    panel.opener = leftoverReveal
                                    p.revealInFileManager(leftover.modelData.url)
                                }
                            }
                        }
                    }
                    ProminentButton {
                        objectName: "leftoversMove"
                        visible: !panel.confirmLeftovers
                        Layout.fillWidth: true
                        wide: true
                        text: p.leftoverMoveTitle
                        enabled: p.leftoverMoveEnabled
                        onClicked: panel.confirmLeftovers = true
                    }
                    RowLayout {
                        objectName: "leftoversConfirm"
                        visible: panel.confirmLeftovers
                        Layout.fillWidth: true
                        Text { text: p.leftoverQuestion; font: Theme.callout; color: Theme.primaryText }
                        Item { Layout.fillWidth: true }
                        SmallButton {
                            objectName: "leftoversCancel"
                            text: "Cancel"
                            font: Theme.callout
                            onClicked: panel.confirmLeftovers = false
                        }
                        ProminentButton {
                            objectName: "leftoversConfirmMove"
                            text: "Move"
                            onClicked: {
                                panel.confirmLeftovers = false
                                p.trashSelectedLeftovers()
                            }
                        }
                    }
                }
            }

            ColumnLayout {
                objectName: "largestFiles"
                visible: p.bigFiles.length > 0
                Layout.fillWidth: true
                spacing: 6
                Text {
                    text: "Largest files"
                    font.pixelSize: Theme.subheadlineSize
                    font.weight: Font.DemiBold
                    color: Theme.primaryText
                }
                Repeater {
                    model: p.bigFiles
                    RowLayout {
                        id: file
                        required property var modelData
                        readonly property string actions: p.bigFileActions(
                            modelData.isLibrary, panel.pendingFile, modelData.url)
                        objectName: "bigFileRow"
                        Layout.fillWidth: true
                        spacing: 8
                        Image {
                            Layout.preferredWidth: 18
                            Layout.preferredHeight: 18
                            sourceSize: Qt.size(36, 36)
                            source: file.modelData.iconSource
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 1
                            Text {
                                Layout.fillWidth: true
                                text: file.modelData.name
                                font: Theme.callout
                                color: Theme.primaryText
                                elide: Text.ElideMiddle
                                maximumLineCount: 1
                            }
                            Text {
                                objectName: "bigFileFolder"
                                Layout.fillWidth: true
                                text: file.modelData.folderLine
                                font: Theme.caption2
                                color: Theme.secondaryText
                                elide: Text.ElideLeft
                                maximumLineCount: 1
                            }
                        }
                        Text {
                            text: file.modelData.sizeText
                            font: Theme.callout
                            color: Theme.secondaryText
                        }
                        SmallButton {
                            objectName: "bigFileOpen"
                            visible: file.actions === "library"
                            text: "Open"
                            onClicked: p.openFile(file.modelData.url)
                            ToolTip.visible: hovered
                            ToolTip.delay: 600
                            ToolTip.text: DesktopWords.libraryTip
                        }
                        ProminentButton {
                            objectName: "bigFileTrash"
                            visible: file.actions === "pending"
                            tint: Theme.red
                            font: Theme.caption
                            text: "Trash"
                            onClicked: {
                                panel.pendingFile = ""
                                p.trashBigFile(file.modelData.url)
                            }
                        }
                        MapSymbolButton {
                            objectName: "bigFileKeep"
                            visible: file.actions === "pending"
                            symbol: "xmark"
                            tip: "Keep it"
                            onClicked: panel.pendingFile = ""
                        }
                        MapSymbolButton {
                            id: bigFileReveal
                            objectName: "bigFileReveal"
                            visible: file.actions === "normal"
                            symbol: "magnifyingglass"
                            tip: DesktopWords.showIn
                            failure: panel.opener === bigFileReveal ? p.openFailure : ""
                            onClicked: {
                                panel.opener = bigFileReveal
                                p.revealInFileManager(file.modelData.url)
                            }
                        }
                        MapSymbolButton {
                            objectName: "bigFileMoveToTrash"
                            visible: file.actions === "normal"
                            symbol: "trash"
                            tip: "Move to Trash"
                            onClicked: panel.pendingFile = file.modelData.url
                        }
                    }
                }
                Text {
                    text: "Nothing is removed until you confirm."
                    font: Theme.caption
                    color: Theme.secondaryText
                }
            }
        }
    }
}
