import QtQuick
import QtQuick.Controls.Basic
import Tavimo

// The end of a section header: the "Scan again" button, and in its place while a scan
// runs a small spinner. One slot for both, so the swap needs no new layout of the row:
// a row layout keeps its old places when a child shows or hides while its own size
// stays the same, which left the spinner on top of the section's title.
Item {
    id: slot
    property bool scanning: false
    // The object names of the spinner and the button, for the views' tests.
    property string spinnerName
    property string buttonName
    signal rescan()

    implicitWidth: Math.max(spinner.implicitWidth, button.implicitWidth)
    implicitHeight: Math.max(spinner.implicitHeight, button.implicitHeight)

    BusyIndicator {
        id: spinner
        objectName: slot.spinnerName
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: slot.scanning
        running: visible
        // The style's dots take the palette's dark shade, which a dark panel hides.
        palette.dark: Theme.secondaryText
        implicitWidth: 14
        implicitHeight: 14
        padding: 0
    }
    MapSymbolButton {
        id: button
        objectName: slot.buttonName
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: !slot.scanning
        symbol: "arrow.clockwise"
        tip: "Scan again"
        onClicked: slot.rescan()
    }
}
