import QtQuick
import QtQuick.Window
import Tavimo

// The Network Inspector's window. Its owner makes it once and only hides it on close,
// so the view's state is there again at the next show.
Window {
    id: window
    property QtObject inspector

    title: "Network Inspector – Tavimo"
    width: 1120
    height: 660
    minimumWidth: 900
    minimumHeight: 520
    color: Theme.windowBackground

    // Without a title bar (a session with no window manager) this is the way to close it.
    Shortcut {
        sequence: "Ctrl+W"
        onActivated: window.close()
    }

    NetworkInspectorView {
        anchors.fill: parent
        inspector: window.inspector
    }
}
