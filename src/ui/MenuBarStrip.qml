import QtQuick
import Tavimo

// Stands in for the menu bar where no tray host runs: the app's item at the top of the screen.
Rectangle {
    id: strip
    signal clicked()
    implicitWidth: 44
    implicitHeight: 24
    color: Theme.panelBackground
    border.color: Theme.separator

    SymbolIcon { anchors.centerIn: parent; symbol: "bolt.fill"; size: 16 }
    MouseArea { anchors.fill: parent; onClicked: strip.clicked() }
}
