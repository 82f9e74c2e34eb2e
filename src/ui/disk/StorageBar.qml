import QtQuick
import QtQuick.Controls.Basic
import Tavimo

// A proportional bar of storage slices over a track; the caller sets the height.
// Slices stand for their share of `total`, so the track shows where they fall short.
Item {
    id: bar
    // StorageSlice values, drawn in list order.
    property var slices: []
    property real total: 0
    property real fallbackFraction: 0

    implicitHeight: 14
    clip: true

    StorageBarItem {
        anchors.fill: parent
        slices: bar.slices
        total: bar.total
        fallbackFraction: bar.fallbackFraction
        dark: Theme.dark
        trackColor: Qt.rgba(Theme.primaryText.r, Theme.primaryText.g, Theme.primaryText.b, 0.08)
        fallbackColor: Theme.accentOrange
    }
    // One hover area per slice, over the painted bar, for its tooltip.
    Row {
        spacing: 2
        height: parent.height
        Repeater {
            model: ChartKit.barLayout(bar.slices, bar.total, bar.fallbackFraction, bar.width).widths
            Item {
                required property int index
                required property real modelData
                width: modelData
                height: bar.height
                HoverHandler { id: hover }
                ToolTip.visible: hover.hovered
                ToolTip.text: ChartKit.sliceTip(bar.slices[index])
                ToolTip.delay: 400
            }
        }
    }
}
