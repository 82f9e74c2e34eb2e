import QtQuick
import QtQuick.Layouts

// The place of the folder list under the sunburst; its rows arrive with that list.
ColumnLayout {
    property QtObject scanner: null
    signal open(var node)
    spacing: 4
}
