import QtQuick
import QtQuick.Controls.Basic
import Tavimo

// A checkbox with a caption-size title. `isOn` is owned elsewhere: a toggle reports
// the new value and the box then follows the owner again.
CheckBox {
    id: control
    property bool isOn
    signal switched(bool on)

    checked: isOn
    font: Theme.caption
    padding: 0
    spacing: 6
    onToggled: {
        control.switched(checked)
        checked = Qt.binding(() => control.isOn)
    }
    indicator: Rectangle {
        implicitWidth: 13
        implicitHeight: 13
        x: control.leftPadding
        y: (control.height - height) / 2
        radius: 3
        color: control.checked ? Theme.accent : "transparent"
        border.width: control.checked ? 0 : 1
        border.color: Qt.rgba(Theme.primaryText.r, Theme.primaryText.g, Theme.primaryText.b, 0.35)
        SymbolIcon {
            anchors.centerIn: parent
            visible: control.checked
            symbol: "checkmark"
            size: 11
            tint: "white"
        }
    }
    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        font: control.font
        color: Theme.primaryText
        verticalAlignment: Text.AlignVCenter
    }
}
