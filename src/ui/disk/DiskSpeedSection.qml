import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// The Disk speed card: one row per tested volume with its live and tested speeds,
// or the drives while no volume is known; a button tests them all.
Rectangle {
    id: card
    // Left unset, the shared tester.
    property QtObject tester: null

    readonly property alias presenter: p

    DiskSpeedPresenter {
        id: p
        tester: card.tester
    }
    Component.onCompleted: p.appeared()

    implicitWidth: 380
    implicitHeight: column.implicitHeight + 24
    Layout.fillWidth: true
    radius: 12
    color: Theme.cardFill

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        spacing: 10

        Text { text: "Disk speed"; font: Theme.headline; color: Theme.primaryText }

        Repeater {
            model: p.rows
            delegate: ColumnLayout {
                id: row
                required property var modelData
                readonly property bool isTarget: modelData.kind === "target"
                Layout.fillWidth: true
                spacing: 5
                ToolTip.visible: isTarget && rowHover.hovered
                ToolTip.delay: 600
                ToolTip.text: "Now: current speed. Top: fastest, from the test."
                HoverHandler { id: rowHover }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    SymbolIcon {
                        Layout.preferredWidth: 16
                        Layout.alignment: Qt.AlignVCenter
                        symbol: row.modelData.icon
                        tint: Theme.secondaryText
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 1
                        Text {
                            text: row.modelData.name
                            font: Theme.callout
                            color: Theme.primaryText
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                        Text {
                            visible: row.modelData.details !== ""
                            text: row.modelData.details
                            font: Theme.caption2
                            color: Theme.secondaryText
                            wrapMode: Text.WordWrap
                            Layout.fillWidth: true
                        }
                    }
                    BusyIndicator {
                        visible: row.isTarget && row.modelData.testing
                        running: visible
                        Layout.preferredWidth: 16
                        Layout.preferredHeight: 16
                        padding: 0
                    }
                }

                GridLayout {
                    visible: row.isTarget
                    Layout.leftMargin: 24
                    columns: 3
                    columnSpacing: 14
                    rowSpacing: 2
                    Text { text: ""; font: Theme.caption2 }
                    TintedText {
                        text: "Read"
                        font.pixelSize: Theme.caption2Size
                        font.weight: Font.DemiBold
                        tint: ChartKit.paletteColor(Theme.dark, 0)
                    }
                    TintedText {
                        text: "Write"
                        font.pixelSize: Theme.caption2Size
                        font.weight: Font.DemiBold
                        tint: ChartKit.paletteColor(Theme.dark, 1)
                    }
                    Text { text: "Now"; font: Theme.caption; color: Theme.secondaryText }
                    Text { text: row.isTarget ? row.modelData.nowRead : ""; font: Theme.caption; color: Theme.primaryText }
                    Text { text: row.isTarget ? row.modelData.nowWrite : ""; font: Theme.caption; color: Theme.primaryText }
                    Text { text: "Top"; font: Theme.caption; color: Theme.secondaryText }
                    Text {
                        text: row.isTarget ? row.modelData.topRead : ""
                        font.pixelSize: Theme.captionSize
                        font.weight: Font.DemiBold
                        color: Theme.primaryText
                    }
                    Text {
                        text: row.isTarget ? row.modelData.topWrite : ""
                        font.pixelSize: Theme.captionSize
                        font.weight: Font.DemiBold
                        color: Theme.primaryText
                    }
                }
                TintedText {
                    readonly property string line: row.isTarget ? (row.modelData.error !== "" ? row.modelData.error : row.modelData.tested) : ""
                    visible: line !== ""
                    Layout.leftMargin: 24
                    text: line
                    font: Theme.caption2
                    tint: row.isTarget && row.modelData.error !== "" ? Theme.orange : Theme.secondaryText
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            BusyIndicator {
                visible: p.running
                running: visible
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
                padding: 0
            }
            Text {
                visible: p.running
                text: p.status
                font: Theme.caption
                color: Theme.secondaryText
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Text {
                visible: !p.running
                text: "New drives are tested once automatically."
                font: Theme.caption
                color: Theme.secondaryText
                wrapMode: Text.WordWrap
                Layout.fillWidth: true
            }
            SmallButton {
                objectName: "diskSpeedTestAll"
                text: "Test all drives"
                enabled: !p.running
                font: Theme.callout
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: "Writes and reads a 512 MB test file on each drive, then deletes it."
                onClicked: p.testAll()
            }
        }
    }
}
