import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// Where the graphics have no memory of their own: the GPU's share of the RAM, what
// is free, Ollama's tuning, the model to preload and the idle apps holding memory.
Rectangle {
    id: card
    // The hub; a panel that loads the card by name sets it after creation.
    property QtObject model: null
    // The client the app shows to its views; without one, the app's own.
    property QtObject ollama: typeof ollamaClient !== "undefined" ? ollamaClient : null
    readonly property alias presenter: p

    SharedMemoryCardPresenter {
        id: p
        model: card.model
        ollama: card.ollama
    }

    implicitWidth: 360
    implicitHeight: column.implicitHeight + 24
    Layout.fillWidth: true
    radius: 12
    color: Theme.cardFill

    // A status row: a done or open mark, the text and, when `button` is set, a small
    // button under the text.
    component StatusRow: RowLayout {
        id: row
        property bool done
        property string text
        property string button
        property string buttonTip
        property bool buttonEnabled: true
        signal pressed()
        Layout.fillWidth: true
        spacing: 6
        SymbolIcon {
            Layout.preferredWidth: 14
            Layout.alignment: Qt.AlignTop
            symbol: row.done ? "checkmark.circle.fill" : "circle"
            size: 12
            tint: row.done ? Theme.green : Theme.secondaryText
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 3
            Text {
                Layout.fillWidth: true
                text: row.text
                font: Theme.caption
                color: Theme.primaryText
                wrapMode: Text.Wrap
            }
            SmallButton {
                visible: row.button.length > 0
                objectName: row.objectName + "Button"
                text: row.button
                enabled: row.buttonEnabled
                hoverEnabled: true
                ToolTip.visible: hovered && row.buttonTip.length > 0
                ToolTip.text: row.buttonTip
                ToolTip.delay: 600
                onClicked: row.pressed()
            }
        }
    }

    ColumnLayout {
        id: column
        x: 12
        y: 12
        width: card.width - 24
        spacing: 9

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            SymbolIcon { symbol: "memorychip"; size: 15; tint: Theme.accentOrange }
            Text {
                Layout.fillWidth: true
                text: "No VRAM – using RAM, CPU and GPU"
                font: Theme.headline
                color: Theme.primaryText
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: Math.floor(Theme.headlineSize * 0.85)
                elide: Text.ElideRight
            }
        }

        Text {
            Layout.fillWidth: true
            text: p.explanation
            font: Theme.caption
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }

        StatusRow {
            objectName: "gpuLimit"
            visible: p.appleSilicon
            done: p.gpuLimitRaised
            text: p.gpuLimitText
            button: p.gpuLimitRaised ? "" : p.raiseLabel
            buttonTip: "Lets bigger models run fully on the GPU. Password; resets on restart."
            onPressed: p.raiseGPUMemory()
        }
        StatusRow {
            objectName: "cpuRow"
            visible: !p.appleSilicon
            done: true
            text: p.cpuRowText
        }
        StatusRow {
            objectName: "memory"
            done: true
            text: p.memoryText
        }
        StatusRow {
            objectName: "tuning"
            visible: p.ollamaShown
            done: p.tuned
            text: p.tuningText
            button: p.tuned ? "" : p.tuneTitle
            buttonEnabled: p.tuneEnabled
            buttonTip: "Flash attention, smaller cache, one model, kept loaded 1 h. Restarts Ollama."
            onPressed: p.tune()
        }
        StatusRow {
            objectName: "modelRow"
            visible: p.ollamaShown && (p.modelRow === 1 || p.modelRow === 3)
            done: p.modelRow === 1
            text: p.modelText
            button: p.modelRow === 3 ? "Preload" : ""
            onPressed: p.preload()
        }
        RowLayout {
            objectName: "preloading"
            visible: p.ollamaShown && p.modelRow === 2
            Layout.fillWidth: true
            spacing: 6
            BusyIndicator {
                running: parent.visible
                Layout.preferredWidth: 14
                Layout.preferredHeight: 14
                padding: 0
            }
            Text {
                Layout.fillWidth: true
                text: p.modelText
                font: Theme.caption
                color: Theme.primaryText
                wrapMode: Text.Wrap
            }
        }

        ColumnLayout {
            objectName: "idleApps"
            visible: p.idleRows.length > 0
            Layout.fillWidth: true
            spacing: 4
            Text { text: "Idle apps holding memory"; font: Theme.caption; color: Theme.secondaryText }
            Repeater {
                model: p.idleRows
                delegate: RowLayout {
                    id: idle
                    required property var modelData
                    Layout.fillWidth: true
                    Text {
                        Layout.fillWidth: true
                        text: idle.modelData.name
                        font: Theme.caption
                        color: Theme.primaryText
                        elide: Text.ElideRight
                    }
                    Text { text: idle.modelData.size; font: Theme.caption; color: Theme.secondaryText }
                    SmallButton {
                        visible: !idle.modelData.confirming
                        objectName: "quit-" + idle.modelData.pid
                        text: "Quit"
                        hoverEnabled: true
                        ToolTip.visible: hovered
                        ToolTip.text: idle.modelData.help
                        ToolTip.delay: 600
                        onClicked: p.askQuit(idle.modelData.pid)
                    }
                    SmallButton {
                        visible: idle.modelData.confirming
                        objectName: "quitNow-" + idle.modelData.pid
                        text: "Quit now"
                        tint: Theme.red
                        onClicked: p.quitNow(idle.modelData.pid)
                    }
                    LinkButton {
                        visible: idle.modelData.confirming
                        objectName: "cancel-" + idle.modelData.pid
                        text: "Cancel"
                        onClicked: p.cancelQuit()
                    }
                }
            }
        }
    }
}
