import QtQuick
import Tavimo

// The box under a trace button: its headline, then the lines it is given, then the note
// on what the stops are. On a faint orange ground. Lines take the box's inner width.
Rectangle {
    id: box
    property string headline
    property string note
    property int spacing: 4
    default property alias lines: lineColumn.data

    implicitHeight: column.implicitHeight + 16
    radius: 8
    color: Qt.rgba(Theme.orange.r, Theme.orange.g, Theme.orange.b, 0.08)

    // Positioners rather than layouts: wrapped texts take their height at the box's
    // width, so the box is never taller than its lines.
    Column {
        id: column
        x: 8
        y: 8
        width: box.width - 16
        spacing: box.spacing

        Text {
            objectName: "routeHeadline"
            text: box.headline
            font: Qt.font({ pixelSize: Theme.captionSize, weight: Font.DemiBold })
            color: Theme.primaryText
        }
        Column {
            id: lineColumn
            width: parent.width
            spacing: box.spacing
        }
        Text {
            objectName: "routeNote"
            width: parent.width
            text: box.note
            font: Theme.caption2
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
    }
}
