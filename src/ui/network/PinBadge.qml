import QtQuick
import Tavimo

// One marker of the world map: this machine's disc, a server's dot with its name tag,
// a numbered stop of a traced route with its tag, or a small stop dot. The marker is on
// top, centred; the tag hangs 3 points below it.
Column {
    id: badge
    property string title
    property bool isHome: false
    property int level: 0
    property bool selected: false
    property int hop: -1  // −1: not a route stop
    property color levelColor: "white"
    property color orange: Theme.orange

    readonly property bool hopPin: hop > 0
    readonly property bool stopDot: hop === 0
    readonly property bool serverPin: !isHome && hop < 0

    spacing: 3

    // This machine: a white disc with a grey ring and the computer symbol.
    Item {
        visible: badge.isHome
        width: 44
        height: 44
        anchors.horizontalCenter: parent.horizontalCenter
        Rectangle {
            anchors.centerIn: parent
            width: 50
            height: 50
            radius: 25
            color: Qt.rgba(0, 0, 0, 0.12)
        }
        Rectangle {
            anchors.fill: parent
            radius: 22
            color: "white"
            border.width: 2
            border.color: Qt.rgba(0.75, 0.75, 0.75, 1)
        }
        SymbolIcon {
            anchors.centerIn: parent
            symbol: "desktopcomputer"
            size: 18
            tint: "black"
        }
    }

    // A server: a dot in the level colour with a white ring and a glow of its colour.
    Item {
        visible: badge.serverPin
        width: 16
        height: 16
        anchors.horizontalCenter: parent.horizontalCenter
        Rectangle {
            readonly property real glow: badge.level === 2 ? 5 : 2
            anchors.centerIn: parent
            width: 16 + 2 * glow
            height: width
            radius: width / 2
            color: Qt.rgba(badge.levelColor.r, badge.levelColor.g, badge.levelColor.b, 0.8 * 0.35)
        }
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: badge.levelColor
            border.width: 2.5
            border.color: "white"
        }
    }

    // A numbered router of the one traced route.
    Item {
        visible: badge.hopPin
        width: 20
        height: 20
        anchors.horizontalCenter: parent.horizontalCenter
        Rectangle {
            anchors.centerIn: parent
            width: 24
            height: 24
            radius: 12
            color: Qt.rgba(0, 0, 0, 0.15)
        }
        Rectangle {
            anchors.fill: parent
            radius: 10
            color: badge.orange
            border.width: 2
            border.color: "white"
        }
        TintedText {
            anchors.centerIn: parent
            text: badge.hop
            font.pixelSize: 10
            font.bold: true
            tint: "black"
        }
    }

    // A router of one of several routes: a small dot.
    Rectangle {
        visible: badge.stopDot
        width: 9
        height: 9
        radius: 4.5
        anchors.horizontalCenter: parent.horizontalCenter
        color: badge.orange
        border.width: 1.5
        border.color: "white"
    }

    // The name tag of a server or a numbered router.
    Rectangle {
        visible: badge.serverPin || badge.hopPin
        anchors.horizontalCenter: parent.horizontalCenter
        width: tag.implicitWidth + 2 * (badge.hopPin ? 6 : 7)
        height: tag.implicitHeight + 2 * (badge.hopPin ? 1 : 2)
        radius: height / 2
        color: Qt.rgba(1, 1, 1, 0.92)
        border.width: 1.5
        border.color: badge.hopPin ? badge.orange
                                   : Qt.rgba(badge.levelColor.r, badge.levelColor.g, badge.levelColor.b,
                                             badge.levelColor.a * 0.9)
        TintedText {
            id: tag
            anchors.centerIn: parent
            text: badge.title
            font.pixelSize: badge.hopPin ? 10 : 11
            font.weight: Font.DemiBold
            tint: "black"
            maximumLineCount: 1
        }
    }
}
