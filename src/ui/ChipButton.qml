import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// A small rounded chip with an emoji and a bold title.
AbstractButton {
    id: chip
    property string emoji
    property string title
    property color color: Theme.accentOrange

    leftPadding: 12
    rightPadding: 12
    topPadding: 5
    bottomPadding: 5
    Accessible.name: title

    contentItem: RowLayout {
        spacing: 5
        Text { text: chip.emoji; font.pixelSize: Theme.bodySize; font.family: Theme.emojiFamily; color: Theme.primaryText }
        TintedText {
            text: chip.title
            // 13.5 points; a pixel size is whole, so the nearest one.
            font.pixelSize: 14
            font.bold: true
            tint: chip.color
            maximumLineCount: 1
        }
    }
    background: Rectangle {
        radius: 9
        color: Qt.rgba(chip.color.r, chip.color.g, chip.color.b, 0.06)
        border.color: Qt.rgba(chip.color.r, chip.color.g, chip.color.b, 0.8)
        border.width: 1.2
    }
}
