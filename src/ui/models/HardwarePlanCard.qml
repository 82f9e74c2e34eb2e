import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// "This Mac": the machine in a few lines, then the plan for it: the steps that need
// the user first, some with a fix, the rest gathered in "Done automatically".
Rectangle {
    id: card
    // The hub; a panel that loads the card by name sets it after creation.
    property QtObject model: null
    // The client the app shows to its views; without one, the app's own.
    property QtObject ollama: typeof ollamaClient !== "undefined" ? ollamaClient : null
    // The dual-GPU fact; undefined lets the boost engine work it out.
    property var hasGPUSwitch: undefined
    // The done group is open.
    property bool showPlan: false
    readonly property alias presenter: p
    onShowPlanChanged: doneGroup.expanded = showPlan

    HardwarePlanCardPresenter {
        id: p
        model: card.model
        ollama: card.ollama
        hasGPUSwitch: card.hasGPUSwitch
    }

    implicitWidth: 360
    implicitHeight: column.implicitHeight + 24
    Layout.fillWidth: true
    radius: 12
    color: Theme.cardFill

    component PlanRow: RowLayout {
        id: row
        required property var modelData
        Layout.fillWidth: true
        spacing: 8
        SymbolIcon {
            Layout.preferredWidth: 16
            Layout.alignment: Qt.AlignTop
            symbol: row.modelData.icon
            size: 13
            tint: row.modelData.done ? Theme.accentOrange : Theme.secondaryText
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 4
            Text {
                Layout.fillWidth: true
                text: row.modelData.text
                font: Theme.caption
                color: Theme.primaryText
                wrapMode: Text.Wrap
            }
            SmallButton {
                objectName: "fix-" + row.modelData.fix
                visible: row.modelData.button.length > 0
                text: row.modelData.button
                hoverEnabled: true
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: "Asks for your password. Resets on restart."
                onClicked: p.fix(row.modelData.fix)
            }
        }
    }

    ColumnLayout {
        id: column
        x: 12
        y: 12
        width: card.width - 24
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.alignment: Qt.AlignBaseline
                text: "This Mac"
                font: Theme.headline
                color: Theme.primaryText
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "planHeader"
                Layout.alignment: Qt.AlignBaseline
                text: p.header
                font: Theme.caption
                color: Theme.secondaryText
            }
        }

        ColumnLayout {
            objectName: "summary"
            Layout.fillWidth: true
            spacing: 3
            HoverHandler { id: summaryHover }
            ToolTip.visible: summaryHover.hovered && p.summaryHelp.length > 0
            ToolTip.delay: 600
            ToolTip.text: p.summaryHelp
            Repeater {
                model: p.summaryLines
                RowLayout {
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 8
                    Text {
                        Layout.preferredWidth: 70
                        Layout.alignment: Qt.AlignTop
                        text: modelData.label
                        font: Theme.caption
                        color: Theme.tertiaryText
                    }
                    Text {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        text: modelData.value
                        font: Theme.caption
                        color: Theme.primaryText
                        wrapMode: Text.Wrap
                    }
                }
            }
        }

        Repeater {
            objectName: "openItems"
            model: p.openItems
            PlanRow {}
        }

        DisclosureGroup {
            id: doneGroup
            objectName: "doneGroup"
            visible: p.doneLabel.length > 0
            title: p.doneLabel
            titleFont: Theme.caption
            titleColour: Theme.secondaryText
            contentTop: 4
            contentSpacing: 6
            onExpandedChanged: card.showPlan = expanded
            Repeater {
                model: p.doneItems
                PlanRow {}
            }
        }
    }
}
