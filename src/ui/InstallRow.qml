import QtQuick
import QtQuick.Layouts
import Tavimo

// The About view's install row: where the app runs, installing it on this machine,
// putting a copy on each mounted USB stick, and what the last of these said.
ColumnLayout {
    id: row
    spacing: 6
    visible: p.anythingShown

    InstallRowPresenter { id: p }

    // Reads where the app runs and which sticks are mounted; the About view calls it
    // each time it comes on screen.
    function refresh() { p.refresh() }
    Component.onCompleted: p.refresh()

    Text {
        objectName: "stickLine"
        Layout.alignment: Qt.AlignHCenter
        visible: p.runningFromStick
        text: p.stickLine
        font: Theme.caption
        color: Theme.secondaryText
    }
    Text {
        Layout.fillWidth: true
        visible: p.runningFromStick
        text: "Quit before you eject the stick. Open at login is off on a stick."
        font: Theme.caption2
        color: Theme.secondaryText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }
    Text {
        Layout.alignment: Qt.AlignHCenter
        visible: p.readOnlyShown
        text: "Running from the downloaded disk image"
        font: Theme.caption
        color: Theme.secondaryText
    }
    SmallButton {
        objectName: "installButton"
        Layout.alignment: Qt.AlignHCenter
        visible: p.installShown
        text: "Install on this Mac"
        onClicked: p.install()
    }
    Repeater {
        model: p.stickButtons
        SmallButton {
            required property string modelData
            required property int index
            Layout.alignment: Qt.AlignHCenter
            text: modelData
            onClicked: p.putOnStick(index)
        }
    }
    Text {
        objectName: "installNote"
        Layout.fillWidth: true
        visible: p.noteShown
        text: p.note
        font: Theme.caption2
        color: Theme.secondaryText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }
}
