import QtQuick
import QtQuick.Controls.Basic
import Tavimo

// A switch at the mini control size. `isOn` is owned elsewhere: a toggle reports the
// new value and the switch then follows the owner again.
Switch {
    id: control
    property bool isOn
    signal switched(bool on)

    checked: isOn
    padding: 0
    implicitWidth: 26
    implicitHeight: 15
    onToggled: {
        control.switched(checked)
        checked = Qt.binding(() => control.isOn)
    }
    indicator: Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: control.checked ? Theme.accent : Qt.rgba(Theme.primaryText.r, Theme.primaryText.g, Theme.primaryText.b, 0.18)
        opacity: control.enabled ? 1 : 0.45
        Rectangle {
            width: parent.height - 2
            height: width
            radius: width / 2
            y: 1
            x: control.checked ? parent.width - width - 1 : 1
            color: "white"
            border.color: Qt.rgba(0, 0, 0, 0.12)
            Behavior on x { NumberAnimation { duration: 120 } }
        }
    }
    contentItem: Item {}
}
