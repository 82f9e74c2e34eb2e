import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// The Boost tab: five gauges, the heat and memory warnings, the target-app card, the
// Autopilot card and the Geek cards and sections in a scrolling part, and the Boost
// control pinned under it. The main window gives the scrolling part all its height;
// the menu-bar panel at most 360 points.
ColumnLayout {
    id: panel
    required property QtObject model
    readonly property bool large: LargeWindow.value
    // How far the menu-bar panel may shrink the tab.
    readonly property real give: scroller.give

    BoostTabPresenter {
        id: p
        model: panel.model
        geek: AppStorage.geekMode
        ollama: typeof ollamaClient !== "undefined" ? ollamaClient : null
    }

    spacing: 14
    Layout.fillWidth: true

    RowLayout {
        objectName: "gaugeRow"
        Layout.fillWidth: true
        spacing: 0
        // The gauges stay while their readings change, so each arc can run from its
        // old reading to the new one; a model of the readings themselves would make
        // new gauges on every sample.
        readonly property var readings: p.gauges
        Repeater {
            id: gaugeRepeater
            model: parent.readings.length
            RingGauge {
                required property int index
                readonly property var reading: gaugeRepeater.parent.readings[index] || ({})
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                title: reading.title || ""
                fraction: reading.fraction
                detail: reading.detail || ""
                warn: reading.warn || false
                center: reading.center
                art: reading.art
                HoverHandler { id: gaugeHover }
                ToolTip.visible: gaugeHover.hovered && (reading.tip || "").length > 0
                ToolTip.text: reading.tip || ""
                ToolTip.delay: 600
            }
        }
    }

    // A card of another part of the app, placed here by its type's name once it exists;
    // it gets the hub and the Ollama client when it declares `model` or `ollama`.
    component CardSlot: ViewSlot {
        Layout.fillWidth: true
        visible: active && status === Loader.Ready
        model: panel.model
        ollama: p.ollama
    }

    FittedScrollView {
        id: scroller
        objectName: "boostScroll"
        fitted: PanelKit.fittedPanelHeight(360, 520, PanelKit.visibleFrameHeight)
        trailingPadding: 4
        barAlwaysShown: false

        ColumnLayout {
            width: scroller.contentRowWidth
            spacing: 14

            RowLayout {
                objectName: "heatWarning"
                visible: p.heatWarningShown
                Layout.fillWidth: true
                spacing: 6
                SymbolIcon { Layout.alignment: Qt.AlignTop; symbol: "thermometer.sun.fill"; size: 12; tint: Theme.orange }
                TintedText {
                    Layout.fillWidth: true
                    text: "Mac is hot and slowing down – let it cool."
                    font: Theme.caption
                    tint: Theme.orange
                    wrapMode: Text.Wrap
                }
            }

            Rectangle {
                objectName: "memoryWarning"
                visible: p.memoryWarningShown
                Layout.fillWidth: true
                implicitHeight: warningRow.implicitHeight + 20
                radius: 10
                color: "transparent"
                border.width: 1
                border.color: Qt.rgba(Theme.orange.r, Theme.orange.g, Theme.orange.b, 0.6)
                RowLayout {
                    id: warningRow
                    anchors.fill: parent
                    anchors.margins: 10
                    spacing: 8
                    SymbolIcon { Layout.alignment: Qt.AlignTop; symbol: "memorychip"; size: 14; tint: Theme.orange }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        spacing: 2
                        Text {
                            Layout.fillWidth: true
                            text: p.memoryWarningTitle
                            font.pixelSize: Theme.calloutSize
                            font.weight: Font.DemiBold
                            color: Theme.primaryText
                            wrapMode: Text.Wrap
                        }
                        Text {
                            Layout.fillWidth: true
                            text: p.memoryWarningDetail
                            font: Theme.caption
                            color: Theme.secondaryText
                            wrapMode: Text.Wrap
                        }
                        SmallButton {
                            objectName: "moreGPUMemoryButton"
                            visible: p.memoryWarningOffersMoreGPUMemory
                            Layout.topMargin: 2
                            text: "More GPU memory"
                            hoverEnabled: true
                            ToolTip.visible: hovered
                            ToolTip.delay: 600
                            ToolTip.text: "Reloads the model with more GPU memory. Password; resets on restart."
                            onClicked: p.raiseGPUMemory()
                        }
                    }
                }
            }

            TargetAppCard { model: panel.model }
            AutopilotCard { model: panel.model }
            CardSlot { objectName: "smartGuardSlot"; view: "SmartGuardCard"; active: p.smartGuardShown }
            CardSlot { objectName: "sharedMemorySlot"; view: "SharedMemoryCard"; active: p.sharedMemoryShown }
            CardSlot { objectName: "ollamaSlot"; view: "OllamaCard"; active: p.ollamaShown }
            BoostSettingsGroup { visible: p.settingsShown; model: panel.model }
            BoostStepList { visible: p.stepsShown; model: panel.model }
            BoostTipsGroup { visible: p.tipsShown; model: panel.model }
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 8
        BoostControl { model: panel.model }
    }
}
