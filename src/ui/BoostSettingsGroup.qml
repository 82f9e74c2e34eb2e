import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// The Geek "Settings" group of the Boost tab: a collapsible group with the switches
// of Autopilot and of a full boost.
ColumnLayout {
    id: group
    required property QtObject model
    // Starts collapsed each time the panel is made.
    property bool expanded: false

    BoostSettingsPresenter {
        id: p
        model: group.model
        shown: group.visible && group.Window.window !== null && group.Window.window.visible
    }

    spacing: 0
    Layout.fillWidth: true

    // The label: a tap anywhere on it opens or closes the group.
    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        DisclosureChevron { open: group.expanded; turns: true }
        Text { text: "Settings"; font: Theme.callout; color: Theme.primaryText }
        Item { Layout.fillWidth: true }
        Text { text: p.countText; font: Theme.callout; color: Theme.secondaryText }
        TapHandler { onTapped: group.expanded = !group.expanded }
    }

    Item {
        id: reveal
        Layout.fillWidth: true
        clip: true
        implicitHeight: group.expanded ? content.implicitHeight + 8 : 0
        Behavior on implicitHeight { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }
        visible: implicitHeight > 0

        ColumnLayout {
            id: content
            y: 8
            width: reveal.width
            spacing: 10
            enabled: p.enabled

            SettingsSection {
                title: "Automatic"
                Layout.fillWidth: true

                // While Autopilot boosts an app: changes here are saved for it.
                Rectangle {
                    visible: p.note.length > 0
                    Layout.fillWidth: true
                    implicitHeight: noteRow.implicitHeight + 12
                    radius: 8
                    color: Qt.rgba(Theme.accentOrange.r, Theme.accentOrange.g, Theme.accentOrange.b, 0.12)
                    RowLayout {
                        id: noteRow
                        anchors.fill: parent
                        anchors.margins: 6
                        spacing: 6
                        SymbolIcon {
                            Layout.preferredWidth: 16
                            Layout.alignment: Qt.AlignTop
                            symbol: "slider.horizontal.3"
                            size: 12
                            tint: Theme.accentOrange
                        }
                        Text {
                            Layout.fillWidth: true
                            text: p.note
                            textFormat: Text.MarkdownText
                            wrapMode: Text.Wrap
                            font: Theme.caption
                            color: Theme.primaryText
                        }
                    }
                }

                Repeater {
                    model: p.automaticRows
                    ColumnLayout {
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: 6
                        SettingRow {
                            icon: modelData.icon
                            title: modelData.title
                            needsPassword: modelData.needsPassword
                            help: modelData.help
                            isOn: modelData.on
                            onSwitched: (on) => p.setSwitch(modelData.key, on)
                        }
                        SegmentedPicker {
                            visible: modelData.heatLimitBelow
                            Layout.leftMargin: 24
                            titles: p.heatLimitTitles
                            currentIndex: p.heatLimitIndex
                            onActivated: (index) => p.chooseHeatLimit(index)
                            HoverHandler { id: limitHover }
                            ToolTip.visible: limitHover.hovered
                            ToolTip.text: p.heatLimitHelp
                            ToolTip.delay: 600
                        }
                    }
                }
            }

            SettingsSection {
                title: "Boost button"
                Layout.fillWidth: true
                Repeater {
                    model: p.boostButtonRows
                    SettingRow {
                        required property var modelData
                        icon: modelData.icon
                        title: modelData.title
                        needsPassword: modelData.needsPassword
                        help: modelData.help
                        isOn: modelData.on
                        onSwitched: (on) => p.setSwitch(modelData.key, on)
                    }
                }
            }

            ColumnLayout {
                visible: p.gpuListShown
                Layout.fillWidth: true
                spacing: 3
                Text { text: "Also using the GPU"; font: Theme.caption; color: Theme.secondaryText }
                Repeater {
                    model: p.gpuRows
                    RowLayout {
                        required property var modelData
                        Layout.fillWidth: true
                        Text {
                            Layout.fillWidth: true
                            text: modelData.name
                            font: Theme.caption
                            color: Theme.primaryText
                            maximumLineCount: 1
                            elide: Text.ElideRight
                        }
                        Text {
                            visible: modelData.percentText.length > 0
                            text: modelData.percentText
                            font: Theme.caption
                            color: Theme.primaryText
                        }
                    }
                }
            }
        }
    }
}
