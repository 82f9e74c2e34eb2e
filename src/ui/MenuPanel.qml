import QtQuick
import QtQuick.Layouts
import Tavimo

// The panel that drops from the menu-bar item.
Rectangle {
    id: panel
    implicitWidth: 400
    implicitHeight: 560
    color: Theme.panelBackground

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 14
        spacing: 10

        RowLayout {
            spacing: 6
            SymbolIcon { symbol: "bolt.fill"; size: 18; color: Theme.accent }
            Text { text: "Tavimo+"; font: Theme.headline; color: Theme.primaryText }
        }
        Item { Layout.fillHeight: true }
    }
}
