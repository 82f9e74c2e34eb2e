import QtQuick
import QtQuick.Controls.Basic

// A scroll view that scrolls up and down only. It has no horizontal bar, and its
// vertical bar is there only while the content is taller than the view: a bar that
// is not drawn still takes the clicks meant for what lies under it (the last row of
// a tab, the right edge of a row). The content is laid out `contentRowWidth` wide, so
// no row reaches under the bar.
ScrollView {
    id: view
    // The room the content keeps free on its trailing side; never less than the bar.
    property real trailingPadding: 0
    // The bar stays drawn while the content scrolls; false shows it only while moving.
    property bool barAlwaysShown: true
    readonly property bool scrolls: contentHeight > availableHeight + 0.5
    readonly property real contentRowWidth: Math.max(0, availableWidth - Math.max(trailingPadding, ScrollBar.vertical.implicitWidth))

    contentWidth: availableWidth
    clip: true
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
    ScrollBar.vertical.policy: !scrolls ? ScrollBar.AlwaysOff : barAlwaysShown ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
}
