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
        tint: control.enabled ? control.tint : Theme.tertiaryText
        opacity: control.down ? 0.6 : 1
    }
}
