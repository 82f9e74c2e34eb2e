import QtQuick
import QtQuick.Layouts
import Tavimo

// Stands in for the menu bar where no tray host runs: the app's item at the top of the screen.
Rectangle {
    id: strip
    signal clicked()
    // Set by the shell from the menu-bar label's state.
    property bool heat: false
    property bool boostOn: false
    property string label: ""
    implicitWidth: row.implicitWidth + 20
    implicitHeight: 24
    color: Theme.panelBackground
    border.color: Theme.separator

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 3
        SymbolIcon {
            visible: strip.heat
            symbol: "thermometer.sun.fill"
            size: 16
            tint: Theme.red
        }
        Image {
            visible: !strip.heat
            Layout.preferredWidth: 18
            Layout.preferredHeight: 18
            source: "image://menubar/" + (strip.boostOn ? "on" : "off") + (Theme.dark ? "-dark" : "-light")
            smooth: true
            mipmap: true
        }
        Text {
            visible: strip.label.length > 0
            text: strip.label
            font: Theme.caption
            color: Theme.primaryText
        }
    }
    MouseArea { anchors.fill: parent; onClicked: strip.clicked() }
}
