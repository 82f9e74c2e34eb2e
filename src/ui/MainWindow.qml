import QtQuick
import QtQuick.Layouts
import Tavimo

// The content of the big window.
Rectangle {
    id: root
    implicitWidth: 1100
    implicitHeight: 760
    color: Theme.windowBackground

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12
        // Everything shown here stands in the main window, not in the menu-bar panel.
        LargeWindow.value: true

        RowLayout {
            spacing: 8
            SymbolIcon { symbol: "bolt.fill"; size: 24; color: Theme.accent }
            Text { text: "Tavimo+"; font: Theme.title2; color: Theme.primaryText }
        }
        Item { Layout.fillHeight: true }
    }
}
