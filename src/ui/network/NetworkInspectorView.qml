import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// The inspector's three columns side by side: the list of apps, domains and countries
// on the left, the map in the middle, the details on the right. Each column is a view
// of its own, placed by name once it exists, and reads the shared `inspector` model.
RowLayout {
    id: root
    property QtObject inspector

    spacing: 0

    // A column placed by its view's name; it gets the inspector model when it declares one.
    component Pane: Loader {
        property string view
        source: PanelKit.viewSource(view)
        onLoaded: if (item.hasOwnProperty("inspector")) item.inspector = Qt.binding(() => root.inspector)
    }
    component Divider: Rectangle {
        Layout.fillHeight: true
        implicitWidth: 1
        color: Theme.separator
    }

    Pane {
        objectName: "listColumn"
        view: "InspectorListColumn"
        Layout.preferredWidth: 310
        Layout.maximumWidth: 310
        Layout.minimumWidth: 310
        Layout.fillHeight: true
    }
    Divider {}
    Pane {
        objectName: "mapPane"
        view: "InspectorMapPane"
        Layout.minimumWidth: 360
        Layout.fillWidth: true
        Layout.fillHeight: true
    }
    Divider {}
    VerticalScrollView {
        id: detailScroll
        objectName: "detailScroll"
        Layout.preferredWidth: 340
        Layout.maximumWidth: 340
        Layout.minimumWidth: 340
        Layout.fillHeight: true
        // It scrolls the details instead of asking the window for their height.
        implicitHeight: 0
        Pane {
            objectName: "detailPane"
            view: "InspectorDetailPane"
            width: detailScroll.availableWidth
        }
    }
}
