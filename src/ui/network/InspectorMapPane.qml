import QtQuick
import Tavimo

// The middle of the Network Inspector: the world map of the inspected app's servers
// and traced routes, with a caption in its bottom-left corner that says where the
// places come from.
Item {
    id: root
    property QtObject inspector

    implicitWidth: 360
    implicitHeight: 520

    InspectorMapPresenter {
        id: presenter
        inspector: root.inspector
    }

    ConnectionMapView {
        objectName: "mapView"
        anchors.fill: parent
        view: presenter.mapView
    }

    Rectangle {
        objectName: "mapCaption"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 10
        width: captionText.implicitWidth + 12
        height: captionText.implicitHeight + 12
        radius: 6
        // The regular translucent material.
        color: Qt.rgba(Theme.windowBackground.r, Theme.windowBackground.g, Theme.windowBackground.b, 0.82)
        Text {
            id: captionText
            anchors.centerIn: parent
            text: presenter.caption
            font: Theme.caption2
            color: Theme.primaryText
            maximumLineCount: 1
        }
    }
}
