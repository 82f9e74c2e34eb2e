import QtQuick
import QtQuick.Controls.Basic
import Tavimo

// A borderless "chevron.down" button at its natural size that opens `menu` under it.
AbstractButton {
    id: button
    property Menu menu
    property string tip

    padding: 2
    hoverEnabled: true
    ToolTip.visible: hovered && !(menu && menu.opened)
    ToolTip.text: tip
    ToolTip.delay: 600
    contentItem: SymbolIcon {
        symbol: "chevron.down"
        size: 13
        tint: Theme.secondaryText
        opacity: button.enabled ? 1 : 0.4
    }
    background: Item {}
    onClicked: if (menu) menu.popup(button, 0, button.height)
}
