import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// A button at the large control size whose symbol and title sit in the middle of the
// full width. Prominent: filled with `tint`, its label white where that reads on the fill;
// otherwise a plain bordered one.
Button {
    id: control
    property string symbol
    property string tip
    property bool prominent: false
    property color tint: Theme.accent
    font: Theme.body
    padding: 7
    hoverEnabled: true
    ToolTip.visible: hovered && tip.length > 0
    ToolTip.delay: 600
    ToolTip.text: tip

    contentItem: Item {
        implicitWidth: label.implicitWidth
        implicitHeight: label.implicitHeight
        RowLayout {
            id: label
            readonly property color ink: Theme.buttonLabel(control.prominent ? Theme.filledLabel(Ground.colour) : Theme.primaryText,
                                                           control.enabled)
            anchors.centerIn: parent
            spacing: 6
            SymbolIcon {
                visible: control.symbol.length > 0
                symbol: control.symbol
                size: 15
                tint: label.ink
            }
            TintedText {
                text: control.text
                font: control.font
                tint: label.ink
            }
        }
    }
    background: Rectangle {
        implicitHeight: 30
        radius: 7
        color: control.prominent
               ? (control.down ? Qt.darker(control.tint, 1.15) : control.tint)
               : Qt.rgba(Theme.primaryText.r, Theme.primaryText.g, Theme.primaryText.b, control.down ? 0.16 : 0.08)
        border.width: control.prominent ? 0 : 1
        border.color: Qt.rgba(Theme.primaryText.r, Theme.primaryText.g, Theme.primaryText.b, 0.14)
        opacity: control.enabled ? 1 : 0.5
    }
}
