import QtQuick
import QtQuick.Controls.Basic
import Tavimo

// A push button at the small control size; `tint` colours its title.
Button {
    id: control
    property color tint: Theme.primaryText
    font: Theme.caption
    padding: 3
    leftPadding: 9
    rightPadding: 9
    contentItem: TintedText {
        text: control.text
        font: control.font
        tint: Theme.buttonLabel(control.tint, control.enabled)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        implicitHeight: 20
        radius: 5
        color: control.down ? Qt.rgba(Theme.primaryText.r, Theme.primaryText.g, Theme.primaryText.b, 0.18)
                            : Qt.rgba(Theme.primaryText.r, Theme.primaryText.g, Theme.primaryText.b, 0.08)
        border.width: 1
        border.color: Qt.rgba(Theme.primaryText.r, Theme.primaryText.g, Theme.primaryText.b, 0.14)
    }
}
