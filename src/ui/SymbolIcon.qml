import QtQuick
import Tavimo

// A system symbol by name, drawn from the icon font in `tint`, or in a shade of it that
// reads on what the symbol is drawn on (`Theme.readable`): a tint chosen for one ground
// need not read on a desktop colour or a wash of itself.
Text {
    property string symbol
    property real size: 16
    property color tint: Theme.primaryText
    // The contrast it keeps on its ground.
    property real aim: 3.4

    text: SymbolMap.glyph(symbol)
    font.family: SymbolMap.fontFamily()
    font.pixelSize: size
    color: Theme.readable(tint, Ground.colour, aim)
    verticalAlignment: Text.AlignVCenter
    horizontalAlignment: Text.AlignHCenter
}
