import QtQuick
import QtQuick.Controls.Basic
import Tavimo

// A borderless button that shows one system symbol, with its tooltip; a button that
// hands an item to the desktop says there, in place of the tooltip, why nothing opened.
AbstractButton {
    id: control
    property string symbol
    property string tip
    property string failure
    property color tint: Theme.primaryText
    property real size: Theme.captionSize + 4

    padding: 1
    Accessible.name: tip
    ToolTip.visible: hovered && tip.length > 0 && failure.length === 0
    ToolTip.delay: 600
    ToolTip.text: tip
    // Beside the button, over its own row: the rows above and below keep their clicks.
    ToolTip {
        objectName: "failureTip"
        visible: control.failure.length > 0
        text: control.failure
        x: -implicitWidth - 6
        y: (control.height - implicitHeight) / 2
    }
    contentItem: SymbolIcon {
        symbol: control.symbol
        size: control.size
        tint: control.enabled ? control.tint : Theme.tertiaryText
        opacity: control.down ? 0.6 : 1
    }
}
