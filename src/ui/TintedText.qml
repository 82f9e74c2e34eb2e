import QtQuick
import Tavimo

// A text in a colour of its own, `tint`: drawn in it where it reads on what the text is
// drawn on, else in a shade moved towards the text colour only as far as needed
// (`Theme.readable`). The one way a view colours a text or symbol: a plain Text takes
// only the text colours, so a coloured one cannot skip the rule.
Text {
    property color tint: Theme.primaryText
    // What it is drawn on; a card that paints a wash of its own names it.
    property color ground: Ground.colour
    // The contrast it keeps: above 3:1, as small letters' softened edges never reach
    // their full colour. A glyph of thinner strokes aims higher.
    property real aim: 3.4

    color: Theme.readable(tint, ground, aim)
}
