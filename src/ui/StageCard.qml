import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// A tab-style card in the stage colour: full (label, emoji and title, status dot and
// line), compact (emoji over title) or inline (emoji beside title; wins over compact).
AbstractButton {
    id: card
    property string label
    property string emoji
    property string title
    property string status
    property color statusColor: Theme.statusGoodColor
    property color color: Theme.accentOrange
    property bool selected: false
    property bool compact: false
    property bool inline: false
    property real corner: 12

    readonly property bool full: !inline && !compact
    readonly property string tip: title + ": " + status

    function tinted(opacity) { return Qt.rgba(card.color.r, card.color.g, card.color.b, opacity) }
    // The labels and the symbol read (3:1) against what they are drawn on: whatever the
    // card lies on (the panel, the main window's sidebar) under the card's own wash, taken
    // where the wash is strongest, so they read anywhere on the card. A stage colour that
    // reads there stays as it is; one that does not is moved towards the text colour only
    // as far as needed.
    readonly property color labelGround: Qt.tint(Ground.colour, tinted(selected ? 0.22 : 0.1))

    // The card's emoji as a glyph in the card's colour, beside the title and in its shade.
    component Emblem: SymbolIcon {
        symbol: card.emoji
        tint: card.color
        ground: card.labelGround
        aim: 3
    }
    component CardText: TintedText {
        ground: card.labelGround
        aim: 3
    }

    hoverEnabled: true
    topPadding: inline ? 7 : compact ? 8 : 14
    bottomPadding: inline ? 7 : compact ? 8 : 12
    leftPadding: inline ? 10 : compact ? 4 : 14
    rightPadding: leftPadding
    Accessible.name: title + ", " + status
    Accessible.checked: selected
    ToolTip.visible: hovered && !full
    ToolTip.text: tip
    ToolTip.delay: 600

    contentItem: Item {
        implicitWidth: card.inline ? inlineRow.implicitWidth : card.compact ? compactColumn.implicitWidth : fullColumn.implicitWidth
        implicitHeight: card.inline ? inlineRow.implicitHeight : card.compact ? compactColumn.implicitHeight : fullColumn.implicitHeight

        RowLayout {
            id: inlineRow
            visible: card.inline
            anchors.centerIn: parent
            spacing: 5
            Emblem { size: 15 }
            CardText {
                text: card.title
                font.pixelSize: 14
                font.bold: true
                objectName: "stageTitle"
                tint: card.color
                maximumLineCount: 1
            }
        }
        ColumnLayout {
            id: compactColumn
            visible: card.compact && !card.inline
            anchors.centerIn: parent
            spacing: 2
            Emblem { Layout.alignment: Qt.AlignHCenter; size: 16 }
            CardText {
                Layout.alignment: Qt.AlignHCenter
                text: card.title
                font.pixelSize: 13
                font.bold: true
                objectName: "stageTitle"
                tint: card.color
                maximumLineCount: 1
            }
        }
        ColumnLayout {
            id: fullColumn
            visible: card.full
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Text {
                text: card.label
                font.pixelSize: 11
                font.weight: Font.DemiBold
                font.letterSpacing: 1.3
                color: Theme.secondaryText
            }
            RowLayout {
                spacing: 6
                Emblem { size: 17 }
                CardText {
                    text: card.title
                    font.pixelSize: 18
                    font.bold: true
                    objectName: "stageTitle"
                    tint: card.color
                    maximumLineCount: 1
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Rectangle { implicitWidth: 7; implicitHeight: 7; radius: 3.5; color: card.statusColor }
                CardText {
                    objectName: "stageStatus"
                    Layout.fillWidth: true
                    text: card.status
                    font: Theme.caption
                    tint: card.statusColor
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
            }
        }
    }

    background: Item {
        // The glow of a selected card: rings of the colour fading outwards.
        Repeater {
            model: card.selected ? 3 : 0
            Rectangle {
                required property int index
                anchors.fill: parent
                anchors.margins: -(index + 1) * 2
                radius: card.corner + (index + 1) * 2
                color: "transparent"
                border.width: 2
                border.color: card.tinted(0.45 / (index + 2))
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: card.corner
            gradient: Gradient {
                GradientStop { position: 0; color: card.tinted(card.selected ? 0.22 : 0.1) }
                GradientStop { position: 1; color: card.tinted(0.02) }
            }
            border.width: card.selected ? 2 : 1
            border.color: card.selected ? card.color : card.tinted(0.35)
        }
        // The top bar, with its soft light just above.
        Rectangle {
            x: card.full ? 28 : 12
            y: -2
            width: parent.width - 2 * x
            height: 5
            radius: 2.5
            color: card.tinted(0.35)
        }
        Rectangle {
            x: card.full ? 28 : 12
            y: -1
            width: parent.width - 2 * x
            height: 3
            radius: 1.5
            color: card.color
        }
    }
}
