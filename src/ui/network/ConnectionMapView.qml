import QtQuick
import Tavimo

// The world map of the Network Inspector: the painted map with its pins placed on it
// and the zoom buttons. `view` is a ConnectionMapView built by the inspector.
Item {
    id: root
    property var view
    property alias map: map

    clip: true

    ConnectionMapItem {
        id: map
        objectName: "connectionMap"
        anchors.fill: parent
        view: root.view
        dark: Theme.dark
    }

    Repeater {
        model: map.pins
        delegate: PinBadge {
            required property var modelData
            title: modelData.title
            isHome: modelData.isHome
            level: modelData.level
            selected: modelData.selected
            hop: modelData.hop
            levelColor: { map.dark; return map.levelColor(modelData.level, modelData.selected) }
            readonly property point origin: {
                map.cameraRevision
                return map.pinOrigin(modelData.x, modelData.y, width, height, modelData.markerHeight)
            }
            x: origin.x
            y: origin.y
        }
    }

    // Zoom in and out around the middle of the map.
    Column {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 10
        Repeater {
            model: [{ "text": "+", "name": "zoomIn" }, { "text": "\u2212", "name": "zoomOut" }]
            delegate: Rectangle {
                required property var modelData
                required property int index
                objectName: modelData.name
                width: 26
                height: 24
                color: zoomArea.pressed ? Qt.darker(Theme.windowBackground, 1.15) : Theme.windowBackground
                border.width: 1
                border.color: Theme.separator
                radius: 5
                Text {
                    anchors.centerIn: parent
                    text: modelData.text
                    font.pixelSize: 15
                    color: Theme.primaryText
                }
                MouseArea {
                    id: zoomArea
                    anchors.fill: parent
                    onClicked: index === 0 ? map.zoomIn() : map.zoomOut()
                }
            }
        }
    }
}
