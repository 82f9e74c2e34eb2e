import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// The Server section's "Trace route" for one public address and, while that address is
// the one traced, the box that lists its routers as they answer.
ColumnLayout {
    id: root
    property QtObject inspector
    property string address

    spacing: 8

    RouteTracePresenter {
        id: presenter
        inspector: root.inspector
        address: root.address
    }

    SmallButton {
        objectName: "traceRouteButton"
        text: presenter.buttonLabel
        onClicked: presenter.press()
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: presenter.help
    }

    RouteBox {
        objectName: "singleRouteBox"
        Layout.fillWidth: true
        Layout.preferredWidth: 0
        visible: presenter.showsBox
        headline: presenter.headline
        note: presenter.note
        spacing: 4

        Text {
            objectName: "routeWaiting"
            visible: presenter.waiting
            text: presenter.waitingText
            font: Theme.caption
            color: Theme.secondaryText
        }
        Repeater {
            model: presenter.hops
            delegate: RowLayout {
                objectName: "hopRow"
                required property var modelData
                width: parent ? parent.width : 0
                spacing: 6

                RouteBadge {
                    text: modelData.n
                }
                Text {
                    objectName: "hopPlace"
                    Layout.fillWidth: true
                    Layout.minimumWidth: 4
                    Layout.preferredWidth: 0
                    // The flexible space of at least 4 before the address.
                    Layout.rightMargin: 4
                    text: modelData.place
                    font: Theme.caption
                    color: Theme.primaryText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Text {
                    objectName: "hopAddress"
                    text: modelData.address
                    font: Theme.caption2
                    color: Theme.secondaryText
                }
                Text {
                    objectName: "hopTime"
                    Layout.preferredWidth: 44
                    horizontalAlignment: Text.AlignRight
                    text: modelData.ms
                    font: Theme.caption2
                    color: Theme.primaryText
                }
            }
        }
    }
}
