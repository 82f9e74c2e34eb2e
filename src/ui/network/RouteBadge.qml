import QtQuick
import Tavimo

// A count on an orange dot: a router's hop number, or how many routers a route has so far.
Rectangle {
    property alias text: label.text

    implicitWidth: 18
    implicitHeight: 18
    radius: 9
    color: Theme.orange

    TintedText {
        id: label
        anchors.centerIn: parent
        font.pixelSize: 9
        font.bold: true
        tint: "black"
    }
}
