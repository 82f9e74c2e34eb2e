import QtQuick
import QtQuick.Layouts
import Tavimo

// A titled group of setting rows; the rows are its children.
ColumnLayout {
    id: section
    property string title
    spacing: 6

    Text {
        text: section.title
        font.pixelSize: Theme.captionSize
        font.weight: Font.DemiBold
        color: Theme.secondaryText
    }
}
