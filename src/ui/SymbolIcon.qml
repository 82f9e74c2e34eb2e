import QtQuick
import Tavimo

// A system symbol by name, drawn from the icon font in `tint`, or in a shade of it that
// reads on what the symbol is drawn on: a tint chosen for one ground need not read on a
// desktop colour or a wash of itself.
TintedText {
    property string symbol
    property real size: 16

    text: SymbolMap.glyph(symbol)
    font.family: SymbolMap.fontFamily()
    font.pixelSize: size
    verticalAlignment: Text.AlignVCenter
    horizontalAlignment: Text.AlignHCenter
}
