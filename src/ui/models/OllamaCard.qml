import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// The local Ollama server: whether it runs, the model it holds and where that runs,
// the speed test with and without Boost, and its speed settings.
Rectangle {
    id: card
    // The hub; a panel that loads the card by name sets it after creation.
    property QtObject model: null
    // The client the app shows to its views; without one, the app's own.
    property QtObject ollama: typeof ollamaClient !== "undefined" ? ollamaClient : null
    property alias showSettings: settingsGroup.expanded
    readonly property alias presenter: p

    OllamaCardPresenter {
        id: p
        model: card.model
        ollama: card.ollama
    }

    implicitWidth: 360
    implicitHeight: column.implicitHeight + 24
    Layout.fillWidth: true
    radius: 12
    color: Theme.cardFill

    // Each time the card comes on screen the settings in force are read back.
    onVisibleChanged: if (visible) p.appeared()
    Component.onCompleted: if (visible) p.appeared()

    ColumnLayout {
        id: column
        x: 12
        y: 12
        width: card.width - 24
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            SymbolIcon { symbol: "brain.head.profile"; size: 15; tint: Theme.accentOrange }
            Text { text: "Ollama"; font: Theme.headline; color: Theme.primaryText }
            Item { Layout.fillWidth: true }
            Rectangle {
                objectName: "runningDot"
                implicitWidth: 7
                implicitHeight: 7
                radius: 3.5
                color: p.running ? Theme.green : Theme.named("faintSecondary")
            }
            Text { text: p.running ? "Running" : "Not running"; font: Theme.caption; color: Theme.secondaryText }
        }

        // The loaded model: its size, the GPU's part of it and when it unloads.
        ColumnLayout {
            objectName: "loadedModel"
            visible: p.modelLoaded
            Layout.fillWidth: true
            spacing: 5
            HoverHandler { id: modelHover }
            ToolTip.visible: modelHover.hovered
            ToolTip.text: "Orange = GPU, grey = CPU. All on the GPU is fastest."
            ToolTip.delay: 600

            RowLayout {
                Layout.fillWidth: true
                Text {
                    Layout.fillWidth: true
                    text: p.modelName
                    font.pixelSize: Theme.calloutSize
                    font.weight: Font.Medium
                    color: Theme.primaryText
                    elide: Text.ElideRight
                }
                Text { text: p.sizeText; font: Theme.caption; color: Theme.secondaryText }
            }
            Rectangle {
                id: bar
                Layout.fillWidth: true
                implicitHeight: 6
                radius: 3
                clip: true
                color: Qt.rgba(Theme.primaryText.r, Theme.primaryText.g, Theme.primaryText.b, 0.15)
                property real fraction: p.gpuFraction
                Behavior on fraction { NumberAnimation { duration: 400; easing.type: Easing.OutQuad } }
                Rectangle {
                    objectName: "gpuPart"
                    width: bar.width * bar.fraction
                    height: bar.height
                    radius: 3
                    color: Theme.accentOrange
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Text { text: p.placementText; font: Theme.caption; color: Theme.primaryText }
                Item { Layout.fillWidth: true }
                Text { text: p.unloadText; font: Theme.caption2; color: Theme.secondaryText }
            }
        }

        Text {
            visible: p.running && !p.modelLoaded
            Layout.fillWidth: true
            text: "No model loaded."
            font: Theme.caption
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }

        // The speed test.
        ColumnLayout {
            objectName: "speedTest"
            visible: p.running
            Layout.fillWidth: true
            spacing: 4
            RowLayout {
                Layout.fillWidth: true
                RowLayout {
                    visible: p.measuring
                    Layout.fillWidth: true
                    spacing: 6
                    BusyIndicator {
                        running: p.measuring
                        Layout.preferredWidth: 16
                        Layout.preferredHeight: 16
                        padding: 0
                    }
                    Text {
                        Layout.fillWidth: true
                        text: p.measureStatus
                        font: Theme.caption
                        color: Theme.secondaryText
                        elide: Text.ElideRight
                    }
                }
                ColumnLayout {
                    visible: !p.measuring && p.speedShown
                    Layout.fillWidth: true
                    spacing: 1
                    Text {
                        text: p.speedText
                        font.pixelSize: Theme.title3Size
                        font.weight: Font.DemiBold
                        color: Theme.primaryText
                    }
                    Text {
                        Layout.fillWidth: true
                        text: p.speedComparison
                        font: Theme.caption
                        color: Theme.secondaryText
                        wrapMode: Text.Wrap
                    }
                }
                Text {
                    visible: !p.measuring && !p.speedShown
                    Layout.fillWidth: true
                    text: "Tokens per second."
                    font: Theme.caption
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                }
                SmallButton {
                    objectName: "testSpeed"
                    text: "Test speed"
                    enabled: !p.measuring
                    hoverEnabled: true
                    ToolTip.visible: hovered
                    ToolTip.text: "Smooth above about 10 tokens/s. Try with Boost off and on."
                    ToolTip.delay: 600
                    onClicked: p.testSpeed()
                }
            }
            TintedText {
                visible: !p.measuring && p.measureStatus.length > 0
                Layout.fillWidth: true
                text: p.measureStatus
                font: Theme.caption
                tint: Theme.orange
                wrapMode: Text.Wrap
            }
        }

        Text {
            visible: !p.running
            Layout.fillWidth: true
            text: "Ollama isn't running."
            font: Theme.caption
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }

        DisclosureGroup {
            id: settingsGroup
            objectName: "speedSettings"
            title: "Speed settings"
            trailing: p.settingsOnCount + " on"
            contentSpacing: 8

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                HoverHandler { id: keepHover }
                ToolTip.visible: keepHover.hovered
                ToolTip.text: "Keeps the model in memory so answers start right away."
                ToolTip.delay: 600
                SymbolIcon { Layout.preferredWidth: 16; symbol: "pin"; size: 14; tint: Theme.secondaryText }
                Text { text: "Keep model loaded"; font: Theme.callout; color: Theme.primaryText }
                Item { Layout.fillWidth: true }
                SegmentedPicker {
                    objectName: "keepAlive"
                    Layout.preferredWidth: 160
                    titles: ["5 min", "1 hour", "Always"]
                    currentIndex: p.keepAliveIndex
                    onActivated: (index) => p.setKeepAliveIndex(index)
                }
            }
            SettingRow {
                objectName: "flashAttention"
                icon: "bolt"
                title: "Flash attention"
                help: "Faster and uses less memory."
                isOn: p.flashAttention
                onSwitched: (on) => p.setFlashAttention(on)
            }
            SettingRow {
                objectName: "smallerCache"
                icon: "rectangle.compress.vertical"
                title: "Smaller working memory"
                help: "Half-size KV cache: bigger models and longer chats fit."
                isOn: p.smallerCache
                onSwitched: (on) => p.setSmallerCache(on)
            }
            SettingRow {
                objectName: "oneModel"
                icon: "1.circle"
                title: "One model at a time"
                help: "One model, one answer at a time."
                isOn: p.oneModelAtATime
                onSwitched: (on) => p.setOneModelAtATime(on)
            }
            RowLayout {
                Layout.fillWidth: true
                SmallButton {
                    objectName: "apply"
                    text: p.applying ? "Restarting…" : "Apply and restart Ollama"
                    enabled: p.applyEnabled
                    hoverEnabled: true
                    ToolTip.visible: hovered
                    ToolTip.text: "Unloads the model until your next prompt."
                    ToolTip.delay: 600
                    onClicked: p.apply()
                }
                BusyIndicator {
                    visible: p.applying
                    running: visible
                    Layout.preferredWidth: 16
                    Layout.preferredHeight: 16
                    padding: 0
                }
                Item { Layout.fillWidth: true }
            }
            RowLayout {
                visible: p.restartShown
                Layout.fillWidth: true
                TintedText {
                    Layout.fillWidth: true
                    text: "Restart Ollama to use these."
                    font: Theme.caption
                    tint: Theme.orange
                    wrapMode: Text.Wrap
                }
                LinkButton {
                    objectName: "restart"
                    text: "Restart"
                    onClicked: p.restart()
                }
            }
            Text {
                Layout.fillWidth: true
                text: p.closingLine
                font: Theme.caption2
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
        }
    }
}
