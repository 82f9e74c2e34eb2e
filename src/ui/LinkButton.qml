import QtQuick
import QtQuick.Controls.Basic
import Tavimo

// A borderless button: its title in the accent colour, `tip` as its help text.
AbstractButton {
    id: control
    property string tip
    property color tint: Theme.accent
    font: Theme.caption
    padding: 0
    hoverEnabled: true
    ToolTip.visible: hovered && tip.length > 0
    ToolTip.delay: 600
    ToolTip.text: tip
    contentItem: TintedText {
        text: control.text
        font: control.font
        tint: Theme.buttonLabel(control.tint, control.enabled)
        opacity: control.down ? 0.6 : 1
    }
}
