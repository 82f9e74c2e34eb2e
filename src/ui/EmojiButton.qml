import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Shapes
import Tavimo

// A round emoji button that grows and glows while selected.
AbstractButton {
    id: button
    property string emoji
    property string title
    property color color: Theme.accentOrange
    property bool selected: false
    property real size: 32
    // Its glyph's colour while not selected: faded towards the ground.
    readonly property color faded: Qt.tint(Ground.colour, Qt.rgba(color.r, color.g, color.b, 0.6))

    padding: 0
    hoverEnabled: true
    implicitWidth: 1.3 * size
    implicitHeight: 1.3 * size
    Accessible.name: title
    Accessible.checked: selected
    ToolTip.visible: hovered
    ToolTip.text: PanelKit.emojiButtonTip(title)
    ToolTip.delay: 600

    // Only the circle takes clicks.
    containmentMask: QtObject {
        function contains(point: point): bool {
            const r = button.width / 2
            const dx = point.x - r, dy = point.y - r
            return dx * dx + dy * dy <= r * r
        }
    }

    // A circle filled from the centre with the colour, fading out at 0.7 × size.
    background: Shape {
        id: halo
        property real glow: button.selected ? 0.35 : 0
        Behavior on glow { SpringAnimation { spring: 3; damping: 0.5 } }
        ShapePath {
            strokeColor: "transparent"
            fillGradient: RadialGradient {
                centerX: halo.width / 2; centerY: halo.height / 2; centerRadius: 0.7 * button.size
                focalX: centerX; focalY: centerY
                GradientStop { position: 0; color: Qt.rgba(button.color.r, button.color.g, button.color.b, halo.glow) }
                GradientStop { position: 1; color: Qt.rgba(button.color.r, button.color.g, button.color.b, 0) }
            }
            PathAngleArc {
                centerX: halo.width / 2; centerY: halo.height / 2
                radiusX: halo.width / 2; radiusY: halo.height / 2
                startAngle: 0; sweepAngle: 360
            }
        }
    }
    // The emoji as a glyph in the button's colour: it is all that names the button, so it
    // reads (3:1) on the glow it sits on, where a colour emoji keeps its own pale colours.
    // Unselected, it fades towards the ground only as far as it still reads.
    contentItem: Item {
        SymbolIcon {
            anchors.centerIn: parent
            symbol: button.emoji
            size: button.size
            tint: button.selected ? button.color : button.faded
            ground: Qt.tint(Ground.colour, Qt.rgba(button.color.r, button.color.g, button.color.b, halo.glow))
            aim: 3.4
            scale: button.selected ? 1 : 0.82
            Behavior on scale { SpringAnimation { spring: 3; damping: 0.5 } }
        }
    }
}
