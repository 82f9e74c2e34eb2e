import QtQuick
import QtQuick.Layouts

// The About view's install row: installing this copy and putting one on a USB stick.
// Installing is not built yet, so the row has nothing to offer and takes no space.
ColumnLayout {
    property var sticks: []
    property var note: undefined
    spacing: 0
    visible: false
}
