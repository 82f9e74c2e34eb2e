import QtQuick
import QtQuick.Layouts

// The place of the collector; its rows and the confirmed move to the Trash arrive
// with the collector.
ColumnLayout {
    property QtObject scanner: null
    property bool confirmTrash: false
    signal confirmTrashRequested(bool on)
    spacing: 6
}
