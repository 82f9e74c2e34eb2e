import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// Swatches with names and sizes, one per storage slice, ending with the free space.
GridLayout {
    id: legend
    // StorageSlice values, in list order.
    property var slices: []
    property real free: 0

    columns: 2
    rowSpacing: 4
    columnSpacing: 12

    component Entry: RowLayout {
        id: entry
        property string name
        property real bytes
        property string tip
        property color fill: "transparent"
        property bool outlined: false
        Layout.fillWidth: true
        spacing: 6
        HoverHandler { id: hover }
        ToolTip.visible: hover.hovered && tip.length > 0
        ToolTip.text: tip
        ToolTip.delay: 400
        Rectangle {
            Layout.preferredWidth: 9
            Layout.preferredHeight: 9
            radius: 2
            color: entry.fill
            border.width: entry.outlined ? 1 : 0
            border.color: Qt.rgba(Theme.secondaryText.r, Theme.secondaryText.g, Theme.secondaryText.b,
                                  Theme.secondaryText.a * 0.6)
        }
        Text {
            text: entry.name
            font: Theme.caption
            color: Theme.primaryText
            maximumLineCount: 1
            elide: Text.ElideRight
            Layout.fillWidth: true
            Layout.minimumWidth: 0
        }
        Text {
            Layout.leftMargin: 4
            text: ChartKit.bytesText(entry.bytes)
            font.pixelSize: Theme.captionSize
            color: Theme.secondaryText
        }
    }

    Repeater {
        model: legend.slices
        Entry {
            required property var modelData
            name: modelData.name
            bytes: modelData.bytes
            tip: modelData.help
            fill: ChartKit.storageSlotColor(modelData.colorSlot, Theme.dark)
        }
    }
    Entry {
        objectName: "storageLegendFree"
        name: ChartKit.freeName()
        bytes: legend.free
        tip: ChartKit.freeTip()
        outlined: true
    }
}
