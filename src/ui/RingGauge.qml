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
    property real shownTrim: Math.max(arcTrim, 0)
    Behavior on shownTrim { NumberAnimation { duration: 500; easing.type: Easing.OutQuad } }
    // The arc drawn, in whole pixels of its length (a turn of the 23-point ring is about
    // 145): while it moves, frames that would shift it by less than a pixel leave the
    // path as it is, so nothing is painted again for them.
    readonly property real drawnTrim: Math.round(shownTrim * ringPixels) / ringPixels
    readonly property real ringPixels: 2 * Math.PI * 23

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
            sweep: 360 * gauge.drawnTrim
        }
        Text {
            anchors.centerIn: parent
            text: PanelKit.ringCenterText(gauge.fraction, gauge.center)
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: gauge.ink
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
    Text {
        Layout.alignment: Qt.AlignHCenter
        text: gauge.title
        font.pixelSize: Theme.captionSize
        font.weight: Font.Medium
        color: gauge.ink
    }
    Text {
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        text: gauge.detail
        font.pixelSize: Theme.caption2Size
        color: Qt.rgba(gauge.ink.r, gauge.ink.g, gauge.ink.b, 0.55)
        maximumLineCount: 1
        elide: Text.ElideRight
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: Math.floor(Theme.caption2Size * 0.8)
    }
}
