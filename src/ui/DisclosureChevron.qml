import QtQuick
import Tavimo

// The chevron of a part that opens: right while closed, down while open, either turning
// (`turns`) or changing glyph. Its strokes are under a pixel wide at this size and never
// draw their full colour, so it aims at 4.5:1 on its ground to draw at 3:1.
SymbolIcon {
    property bool open
    property bool turns: false
    symbol: open && !turns ? "chevron.down" : "chevron.right"
    size: 12
    tint: Theme.secondaryText
    aim: 4.5
    rotation: turns && open ? 90 : 0
    Behavior on rotation {
        enabled: turns
        NumberAnimation { duration: 150; easing.type: Easing.OutQuad }
    }
}
