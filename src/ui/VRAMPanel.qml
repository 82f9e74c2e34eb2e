import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// The VRAM tab: the routine card, one card per GPU with its memory and how busy it is,
// and the apps using the GPU, each with a Quit that asks for a second press in its row;
// in Geek mode also the hardware plan, the local models, the GPU settings and the tips.
// The menu-bar panel gives it a fitted height; the main window all of its own.
ColumnLayout {
    id: panel
    property QtObject model
    // The dual-GPU fact; undefined lets the boost engine work it out.
    property var hasGPUSwitch: undefined
    property bool showTips: false
    readonly property bool large: LargeWindow.value
    // How far the menu-bar panel may shrink the tab.
    readonly property real give: scroller.give
    readonly property alias presenter: p

    VRAMPanelPresenter {
        id: p
        model: panel.model
        geek: AppStorage.geekMode
        hasGPUSwitch: panel.hasGPUSwitch
    }

    // The settings are read again each time the tab comes on screen.
    Component.onCompleted: p.refreshSettings()
    onVisibleChanged: if (visible) p.refreshSettings()
    onShowTipsChanged: tipsGroup.expanded = showTips

    spacing: 0
    Layout.fillWidth: true

    // A card of another part of the app, placed by its type's name once it exists.
    component CardSlot: ViewSlot {
        Layout.fillWidth: true
        // A card that hides itself says so with `shown`; its slot then hides too, so
        // the stack keeps no spacing for it.
        visible: active && status === Loader.Ready && item.shown !== false
        model: panel.model
    }

    FittedScrollView {
        id: scroller
        objectName: "vramScroll"
        // Without a GPU there is little to show: the panel keeps no empty room below it.
        fitted: p.noGPU ? Math.min(sections.implicitHeight, PanelKit.fittedPanelHeight(470, 300, PanelKit.visibleFrameHeight))
                        : PanelKit.fittedPanelHeight(470, 300, PanelKit.visibleFrameHeight)
        trailingPadding: 8

        ColumnLayout {
            id: sections
            objectName: "vramSections"
            width: scroller.contentRowWidth
            spacing: 16

            CardSlot { objectName: "routineSlot"; view: "RoutineCard"; section: "vram" }
            CardSlot { objectName: "hardwarePlanSlot"; view: "HardwarePlanCard"; active: p.geek }

            ColumnLayout {
                objectName: "gpuCards"
                Layout.fillWidth: true
                spacing: 10
                Text {
                    objectName: "gpuStandIn"
                    visible: text !== ""
                    text: p.gpuStandIn
                    font: Theme.callout
                    color: Theme.secondaryText
                }
                Repeater {
                    model: p.gpuCards
                    Rectangle {
                        required property var modelData
                        Layout.fillWidth: true
                        implicitHeight: card.implicitHeight + 24
                        radius: 12
                        color: Theme.cardFill
                        ColumnLayout {
                            id: card
                            anchors.fill: parent
                            anchors.margins: 12
                            spacing: 6
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 6
                                SymbolIcon { symbol: modelData.symbol; size: 14; tint: Theme.primaryText }
                                Text {
                                    Layout.fillWidth: true
                                    text: modelData.name
                                    font: Theme.headline
                                    color: Theme.primaryText
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                }
                                Text {
                                    visible: modelData.busy.length > 0
                                    text: modelData.busy
                                    font: Theme.caption
                                    color: Theme.secondaryText
                                }
                            }
                            Text {
                                visible: !modelData.bar
                                Layout.fillWidth: true
                                text: modelData.text
                                font: Theme.caption
                                color: Theme.secondaryText
                                wrapMode: Text.Wrap
                            }
                            ProgressBar {
                                id: bar
                                objectName: "vramBar"
                                visible: modelData.bar
                                Layout.fillWidth: true
                                from: 0
                                to: 1
                                value: modelData.fraction
                                readonly property color tint: modelData.red ? Theme.red : Theme.accentOrange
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
                                        color: bar.tint
                                    }
                                }
                            }
                            RowLayout {
                                visible: modelData.bar
                                Layout.fillWidth: true
                                Text { text: modelData.usedText; font: Theme.caption; color: Theme.primaryText }
                                Item { Layout.fillWidth: true }
                                TintedText {
                                    objectName: "freeText"
                                    text: modelData.freeText
                                    font: Theme.caption
                                    tint: modelData.red ? Theme.red : Theme.secondaryText
                                }
                            }
                        }
                    }
                }
            }

            CardSlot { objectName: "aiModelsSlot"; view: "AIModelsSection"; active: p.geek }

            // Nothing can use a GPU that is not there: without one the list goes, unless
            // the system still names an app using it.
            ColumnLayout {
                objectName: "gpuApps"
                visible: !p.noGPU || p.appCount > 0
                Layout.fillWidth: true
                spacing: 8
                RowLayout {
                    Layout.fillWidth: true
                    Text { text: "Apps using the GPU"; font: Theme.headline; color: Theme.primaryText }
                    Item { Layout.fillWidth: true }
                    Text { objectName: "appCount"; text: p.appCount; font: Theme.callout; color: Theme.secondaryText }
                }
                Repeater {
                    model: p.apps
                    RowLayout {
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: 8
                        Item {
                            Layout.preferredWidth: 18
                            Layout.preferredHeight: 18
                            readonly property string iconSource: PanelKit.appIconSource(modelData.pid)
                            Image {
                                anchors.fill: parent
                                visible: parent.iconSource !== ""
                                source: parent.iconSource
                                sourceSize: Qt.size(36, 36)
                                fillMode: Image.PreserveAspectFit
                                cache: false
                            }
                            SymbolIcon {
                                anchors.centerIn: parent
                                visible: parent.iconSource === ""
                                symbol: "app"
                                size: 16
                                tint: Theme.secondaryText
                            }
                        }
                        Text {
                            Layout.fillWidth: !boostedText.visible
                            text: modelData.name
                            font: Theme.callout
                            color: Theme.primaryText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        TintedText {
                            id: boostedText
                            visible: modelData.boosted
                            text: "boosted"
                            font: Theme.caption2
                            tint: Theme.accentOrange
                        }
                        Item { Layout.fillWidth: boostedText.visible }
                        Text {
                            visible: modelData.percent.length > 0
                            text: modelData.percent
                            font: Theme.callout
                            color: Theme.secondaryText
                        }
                        SmallButton {
                            objectName: "quit-" + modelData.pid
                            visible: !modelData.pending
                            text: "Quit"
                            hoverEnabled: true
                            ToolTip.visible: hovered
                            ToolTip.delay: 600
                            ToolTip.text: modelData.tip
                            onClicked: p.askQuit(modelData.pid)
                        }
                        SmallButton {
                            objectName: "confirmQuit-" + modelData.pid
                            visible: modelData.pending
                            text: "Quit"
                            tint: Theme.filledLabel(contentItem.Ground.colour)
                            background: Rectangle { implicitHeight: 20; radius: 5; color: Theme.red }
                            onClicked: p.confirmQuit(modelData.pid)
                        }
                        AbstractButton {
                            objectName: "keepOpen-" + modelData.pid
                            visible: modelData.pending
                            implicitWidth: 18
                            implicitHeight: 18
                            hoverEnabled: true
                            ToolTip.visible: hovered
                            ToolTip.delay: 600
                            ToolTip.text: "Keep it open"
                            contentItem: SymbolIcon { symbol: "xmark"; size: 12; tint: Theme.secondaryText }
                            background: Item {}
                            onClicked: p.cancelQuit()
                        }
                    }
                }
            }

            ColumnLayout {
                objectName: "gpuSettings"
                visible: p.settingsShown
                Layout.fillWidth: true
                spacing: 10
                Text { text: "GPU settings"; font: Theme.headline; color: Theme.primaryText }
                ColumnLayout {
                    objectName: "graphicsSetting"
                    visible: p.graphicsShown
                    spacing: 4
                    SegmentedPicker {
                        objectName: "graphicsPicker"
                        titles: p.graphicsTitles
                        currentIndex: p.graphicsIndex
                        onActivated: (index) => p.chooseGraphics(index)
                        HoverHandler { id: graphicsHover }
                        ToolTip.visible: graphicsHover.hovered
                        ToolTip.delay: 600
                        ToolTip.text: p.graphicsTip
                    }
                }
                ColumnLayout {
                    objectName: "memorySetting"
                    visible: p.memoryShown
                    spacing: 4
                    HoverHandler { id: memoryHover }
                    ToolTip.visible: memoryHover.hovered
                    ToolTip.delay: 600
                    ToolTip.text: "Higher fits bigger models. Resets on restart. Asks for your password."
                    Text { text: "GPU memory"; font: Theme.caption; color: Theme.secondaryText }
                    SegmentedPicker {
                        objectName: "memoryPicker"
                        titles: p.memoryTitles
                        currentIndex: p.memoryIndex
                        onActivated: (index) => p.chooseMemory(index)
                    }
                }
            }

            DisclosureGroup {
                objectName: "vramTips"
                visible: p.tipsShown
                title: "Tips"
                contentSpacing: 8
                id: tipsGroup
                onExpandedChanged: panel.showTips = expanded
                Repeater {
                    model: p.tips
                    delegate: Text {
                        required property string modelData
                        Layout.fillWidth: true
                        text: modelData
                        font: Theme.caption
                        color: Theme.secondaryText
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }
}
