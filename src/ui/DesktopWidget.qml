import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// The desktop widget: a dark card of the five live gauges that floats above normal
// windows on every workspace and never takes the keyboard focus. Dragged anywhere on
// its background; its button turns the widget off.
Window {
    id: widget
    required property QtObject model
    // The card's button: the controller turns the widget off.
    signal closeRequested()

    width: 430
    height: 158
    color: "transparent"
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.WindowDoesNotAcceptFocus
    title: "Tavimo+ widget"

    // The card is always dark, so its text is light in either appearance.
    readonly property color ink: "white"
    readonly property color inkSecondary: Qt.rgba(1, 1, 1, 0.55)

    BoostTabPresenter {
        id: p
        model: widget.model
    }

    Rectangle {
        id: card
        objectName: "widgetCard"
        anchors.fill: parent
        radius: 14
        color: Qt.rgba(0.1, 0.1, 0.1, 0.96)
        border.color: Qt.rgba(1, 1, 1, 0.08)
        border.width: 1

        // Dragging anywhere on the background moves the window: through the window
        // manager when it offers that, else the window follows the pointer.
        MouseArea {
            anchors.fill: parent
            property point grab
            property bool following: false
            onPressed: mouse => {
                following = !widget.startSystemMove()
                grab = Qt.point(mouse.x, mouse.y)
            }
            onPositionChanged: mouse => {
                if (!following) return
                widget.x += mouse.x - grab.x
                widget.y += mouse.y - grab.y
            }
            onReleased: following = false
        }

        ColumnLayout {
            anchors.fill: parent
            anchors.topMargin: 11
            anchors.leftMargin: 14
            anchors.bottomMargin: 13
            anchors.rightMargin: 14
            spacing: 8

            RowLayout {
                Layout.fillWidth: true
                spacing: 7
                Image {
                    Layout.preferredWidth: 16
                    Layout.preferredHeight: 16
                    source: "image://menubar/app"
                    visible: status === Image.Ready
                    sourceSize: Qt.size(32, 32)
                }
                TintedText {
                    text: "Tavimo+"
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    tint: widget.inkSecondary
                    maximumLineCount: 1
                }
                Item { Layout.fillWidth: true; Layout.minimumWidth: 2 }
                AbstractButton {
                    objectName: "widgetClose"
                    implicitWidth: 16
                    implicitHeight: 16
                    focusPolicy: Qt.NoFocus
                    contentItem: TintedText {
                        text: "✕"
                        font.pixelSize: 10
                        font.weight: Font.DemiBold
                        tint: widget.inkSecondary
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: null
                    ToolTip.visible: hovered
                    ToolTip.text: "Hide widget"
                    onClicked: widget.closeRequested()
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 0
                // The gauges stay while their readings change, so each arc runs from its
                // old reading to the new one instead of a new gauge every second.
                Repeater {
                    id: gaugeRow
                    model: widget.gaugeCount
                    RingGauge {
                        required property int index
                        // The reading drawn, taken again only when something it shows
                        // changes: the CPU reading moves a little at nearly every sample
                        // while its rounded percentage and its arc stay on the same pixels,
                        // and each new reading costs the gauge's texts and arc a redraw.
                        // The first reading is there as the gauge is made, so the gauge
                        // draws it at once; the first take() holds it from then on.
                        property var reading: widget.readings[index] || ({})
                        property string shownKey: ""
                        function take(r) {
                            r = r || ({})
                            const trim = PanelKit.ringArcTrim(r.fraction)
                            const key = [r.title || "", r.detail || "", !!r.warn, r.art ? String(r.art) : "",
                                         PanelKit.ringCenterText(r.fraction, r.center),
                                         trim < 0 ? -1 : Math.round(trim * ringPixels)].join("\n")
                            if (key === shownKey) return
                            shownKey = key
                            reading = r
                        }
                        Component.onCompleted: take(widget.readings[index])
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        ink: widget.ink
                        title: reading.title || ""
                        fraction: reading.fraction
                        detail: reading.detail || ""
                        warn: reading.warn || false
                        center: reading.center
                        art: reading.art
                    }
                }
            }
            Item { Layout.fillHeight: true }
        }
    }

    property var readings: []
    // A count that notifies only when it changes: the Repeater rebuilds its gauges
    // whenever its model is set, and the readings are set again every second.
    readonly property int gaugeCount: readings.length

    // New gauges take their reading as they are made; those already there are handed
    // theirs and keep it when what they show stays the same.
    function refresh() {
        readings = p.gauges
        for (let i = 0; i < gaugeRow.count; ++i) {
            const g = gaugeRow.itemAt(i)
            if (g) g.take(readings[i])
        }
    }
    Component.onCompleted: refresh()
    Connections {
        target: p
        function onChanged() { widget.refresh() }
    }

    // Redraws once a second while shown, as well as on every change of the hub.
    Timer {
        objectName: "widgetRedraw"
        interval: 1000
        repeat: true
        running: widget.visible
        onTriggered: widget.refresh()
    }
}
