import QtQuick
import QtQuick.Layouts
import QtQuick.Shapes
import Tavimo

// One circular gauge: the ring filled to `fraction` with its centre text, the
// optional bundle picture, the title and the detail line.
ColumnLayout {
    id: gauge
    property string title
    // A number (1 is a full ring), or undefined for no reading.
    property var fraction: undefined
    property string detail
    property bool warn: false
    property var center: undefined
    property var art: undefined
    // The text colour; a host on a fixed dark card passes its own.
    property color ink: Theme.primaryText

    readonly property real arcTrim: PanelKit.ringArcTrim(fraction)
    readonly property string artSource: art ? PanelKit.bundleImage(art) : ""
    // The arc runs from its old reading to the new one over half a second, easing out.
    // It is drawn in whole pixels of its length (a turn of the 23-point ring is about
    // 145), so it moves in steps of one pixel, each at the moment the easing reaches
    // it: a small change (most readings) is a few frames, not one at every frame of
    // the display for half a second. A move of under three pixels is drawn at once:
    // its steps would be too small to see as a movement and each costs a frame.
    readonly property real ringPixels: 2 * Math.PI * 23
    readonly property real targetTrim: Math.max(arcTrim, 0)
    // The first reading is drawn at once; later ones move.
    property real shownTrim: 0
    property bool placed: false
    onTargetTrimChanged: if (placed) mover.start(shownTrim, targetTrim)
    Component.onCompleted: {
        shownTrim = targetTrim
        placed = true
    }

    Timer {
        id: mover
        property real from: 0
        property real to: 0
        property int steps: 0
        property int step: 0
        property double began: 0

        function start(a, b) {
            from = a
            to = b
            const pixels = Math.abs(b - a) * gauge.ringPixels
            steps = Math.min(30, Math.ceil(pixels - 1e-9))
            step = 0
            began = Date.now()
            if (!(pixels >= 3)) {  // also a length that is not a number
                stop()
                gauge.shownTrim = b
                return
            }
            next()
        }
        // Out-quad easing reaches k of n steps at 1 - sqrt(1 - k/n) of the time.
        function next() {
            const due = began + 500 * (1 - Math.sqrt(1 - (step + 1) / steps))
            interval = Math.max(1, Math.round(due - Date.now()))
            restart()
        }
        onTriggered: {
            step += 1
            gauge.shownTrim = step >= steps ? to : from + (to - from) * step / steps
            if (step < steps) next()
        }
    }

    spacing: 5
    Layout.fillWidth: true

    // One stroke of the ring. The stroke is centred on the circle, so its outer half
    // lies outside the 46-point frame; the layer must hold it or it gets cut flat at
    // the edges.
    component RingArc: Shape {
        id: arc
        property color color
        property int cap: ShapePath.FlatCap
        property real startAngle: 0
        property real sweep: 360
        // The multisampled layer smooths the stroke on a GPU; the software renderer
        // smooths it itself, and a layer there would be painted again at every frame
        // of the arc's animation.
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
        layer.samples: 4
        antialiasing: true
        anchors.fill: parent
        anchors.margins: -3
        ShapePath {
            strokeColor: arc.color
            strokeWidth: 5
            fillColor: "transparent"
            capStyle: arc.cap
            PathAngleArc {
                centerX: 26; centerY: 26; radiusX: 23; radiusY: 23
                startAngle: arc.startAngle
                sweepAngle: arc.sweep
            }
        }
    }

    Item {
        objectName: "ring"
        Layout.alignment: Qt.AlignHCenter
        implicitWidth: 46
        implicitHeight: 46

        // The track, then the filled part: it begins at the top and runs clockwise.
        RingArc { color: Qt.rgba(gauge.ink.r, gauge.ink.g, gauge.ink.b, 0.08) }
        RingArc {
            visible: gauge.arcTrim >= 0
            color: gauge.warn ? Theme.panelRed : Theme.accentOrange
            cap: ShapePath.RoundCap
            startAngle: -90
            sweep: 360 * gauge.shownTrim
        }
        TintedText {
            anchors.centerIn: parent
            text: PanelKit.ringCenterText(gauge.fraction, gauge.center)
            font.pixelSize: 14
            font.weight: Font.DemiBold
            tint: gauge.ink
        }
    }
    Image {
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredHeight: 22
        Layout.preferredWidth: implicitHeight > 0 ? 22 * implicitWidth / implicitHeight : 0
        visible: gauge.artSource !== ""
        source: gauge.artSource
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
    }
    TintedText {
        Layout.alignment: Qt.AlignHCenter
        text: gauge.title
        font.pixelSize: Theme.captionSize
        font.weight: Font.Medium
        tint: gauge.ink
    }
    TintedText {
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        text: gauge.detail
        font.pixelSize: Theme.caption2Size
        // Centred, and shrunk to fit where it is long, its thin strokes fall between
        // pixels and draw lighter still than other small text: it aims higher.
        aim: 3.6
        tint: PanelKit.readableDimmed(gauge.ink, 0.55, Ground.colour, aim)
        maximumLineCount: 1
        elide: Text.ElideRight
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: Math.floor(Theme.caption2Size * 0.8)
    }
}
