import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// The Connections section's "Trace all" for the inspected app's public servers and,
// while 2 or more routes are traced, the box with one line per route. Takes no room
// unless the app has 2 or more public servers or 2 or more traces exist.
ColumnLayout {
    id: root
    property QtObject inspector
    // For a host that hides its slot with the control.
    readonly property bool shown: presenter.offered

    spacing: 8
    visible: shown

    RouteTracePresenter {
        id: presenter
        inspector: root.inspector
        allRoutes: true
    }

    SmallButton {
        objectName: "traceAllButton"
        text: presenter.buttonLabel
        onClicked: presenter.press()
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: presenter.help
    }

    RouteBox {
        objectName: "allRoutesBox"
        Layout.fillWidth: true
        Layout.preferredWidth: 0
        visible: presenter.showsBox
        headline: presenter.headline
        note: presenter.note
        spacing: 6

        Repeater {
            model: presenter.routes
            delegate: RowLayout {
                objectName: "routeRow"
                required property var modelData
                width: parent ? parent.width : 0
                spacing: 6

                RouteBadge {
                    Layout.alignment: Qt.AlignTop
                    text: modelData.badge
                }
                Column {
                    Layout.alignment: Qt.AlignTop
                    Layout.fillWidth: true
                    Layout.minimumWidth: 4
                    Layout.preferredWidth: 0
                    // The flexible space of at least 4 before the time.
                    Layout.rightMargin: 4
                    spacing: 1
                    Text {
                        objectName: "routeTitle"
                        width: parent.width
                        text: modelData.title
                        font: Theme.caption
                        color: Theme.primaryText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Text {
                        objectName: "routePath"
                        width: parent.width
                        text: modelData.path
                        font: Theme.caption2
                        color: Theme.secondaryText
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                        maximumLineCount: 2
                    }
                }
                Text {
                    objectName: "routeLatest"
                    Layout.alignment: Qt.AlignTop
                    text: modelData.latest
                    font: Theme.caption2
                    color: Theme.primaryText
                }
            }
        }
    }
}
