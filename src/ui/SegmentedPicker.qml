import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// A segmented picker at the small control size; its title is not shown.
Rectangle {
    id: picker
    property var titles: []
    property int currentIndex: -1
    signal activated(int index)

    implicitWidth: segments.implicitWidth + 4
    implicitHeight: 20
    radius: 5
    color: Qt.rgba(Theme.primaryText.r, Theme.primaryText.g, Theme.primaryText.b, 0.07)

    RowLayout {
        id: segments
        anchors.fill: parent
        anchors.margins: 2
        spacing: 0
        Repeater {
            model: picker.titles
            AbstractButton {
                required property int index
                required property string modelData
                Layout.fillHeight: true
                Layout.fillWidth: true
                implicitWidth: label.implicitWidth + 16
                // While the picker can't be used its segments fade, and its labels are
                // dimmed only as far as they still read: faded whole, they did not.
                background: Rectangle {
                    opacity: picker.enabled ? 1 : 0.45
                    radius: 4
                    color: index === picker.currentIndex
                           ? (Theme.dark ? Qt.rgba(1, 1, 1, 0.22) : "white") : "transparent"
                    border.color: index === picker.currentIndex ? Qt.rgba(0, 0, 0, 0.08) : "transparent"
                }
                contentItem: TintedText {
                    id: label
                    text: modelData
                    font.pixelSize: Theme.subheadlineSize
                    tint: Theme.buttonLabel(Theme.primaryText, picker.enabled)
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: picker.activated(index)
            }
        }
    }
}
