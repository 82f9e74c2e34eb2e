import QtQuick
import Tavimo

// The icon of a running app by process id; a symbol on a card when it shows none.
// The caller gives the frame.
Item {
    id: appIcon
    // A process id, or undefined when there is no app to show.
    property var pid: undefined
    readonly property string iconSource: PanelKit.appIconSource(pid)

    Image {
        anchors.fill: parent
        visible: appIcon.iconSource !== ""
        source: appIcon.iconSource
        sourceSize: Qt.size(appIcon.width * 2, appIcon.height * 2)
        fillMode: Image.PreserveAspectFit
        cache: false
        smooth: true
    }
    Rectangle {
        anchors.fill: parent
        visible: appIcon.iconSource === ""
        radius: 6
        color: Theme.cardFill
        SymbolIcon {
            anchors.centerIn: parent
            symbol: PanelKit.appIconSymbol(appIcon.pid)
            size: 12
            tint: PanelKit.appIconAccent(appIcon.pid) ? Theme.accentOrange : Theme.secondaryText
        }
    }
}
