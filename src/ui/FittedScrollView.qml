import QtQuick
import QtQuick.Layouts
import Tavimo

// The scrolling part of a tab. The main window gives it all the height there is. The
// menu-bar panel gives it `fitted`, the height the tab fits to the room the panel has;
// where the panel's fixed parts and that height pass the room, it gives way, down to
// the floor, so the header, the tabs and the footer stay whole on screen.
VerticalScrollView {
    id: view
    readonly property bool large: LargeWindow.value
    property real fitted: 0
    // How far the menu-bar panel may shrink it.
    readonly property real give: large ? 0 : Math.max(0, fitted - Layout.minimumHeight)

    Layout.fillWidth: true
    Layout.fillHeight: true
    Layout.preferredHeight: large ? -1 : fitted
    Layout.maximumHeight: large ? Number.POSITIVE_INFINITY : fitted
    Layout.minimumHeight: large ? 0 : Math.min(fitted, PanelKit.fittedFloor)
}
