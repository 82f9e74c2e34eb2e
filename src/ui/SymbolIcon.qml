import QtQuick
import Tavimo

// A system symbol by name, drawn from the icon font.
Text {
    property string symbol
    property real size: 16

    text: SymbolMap.glyph(symbol)
    font.family: SymbolMap.fontFamily()
    font.pixelSize: size
    color: Theme.primaryText
    verticalAlignment: Text.AlignVCenter
    horizontalAlignment: Text.AlignHCenter
}
