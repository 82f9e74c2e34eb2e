import QtQuick
import QtQuick.Controls.Basic
import Tavimo

// A borderless button that shows one system symbol, with its tooltip.
AbstractButton {
    id: control
    property string symbol
    property string tip
    property color tint: Theme.primaryText
    property real size: Theme.captionSize + 4

    padding: 1
    Accessible.name: tip
    ToolTip.visible: hovered && tip.length > 0
    ToolTip.delay: 600
    ToolTip.text: tip
    contentItem: SymbolIcon {
        symbol: control.symbol
        size: control.size
        color: control.tint
        opacity: control.enabled ? (control.down ? 0.6 : 1) : 0.35
    }
}
