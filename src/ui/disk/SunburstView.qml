import QtQuick
import QtQuick.Controls.Basic
import Tavimo

// One node of the disk map as three rings of wedges, with a centre button that names
// the node (or the wedge under the pointer) and goes one level up. The host owns the
// hovered node and decides what opening and going up do.
Item {
    id: view
    // MapNodeRef values.
    property var node: null
    property var hovered: null
    // The tree's revision: the node's rings are laid out again when it changes.
    property int revision: 0
    signal hoverChange(var node)
    signal open(var node)
    signal up()

    Accessible.role: Accessible.Graphic
    Accessible.name: chart.accessibleName

    SunburstItem {
        id: chart
        objectName: "sunburstChart"
        anchors.fill: parent
        node: view.node
        revision: view.revision
        hovered: view.hovered
        dark: Theme.dark
        onHoverRequested: (n) => view.hoverChange(n)
        onOpened: (n) => view.open(n)
    }

    ToolTip {
        parent: chart
        visible: chart.pointerTip.length > 0
        delay: 500
        text: chart.pointerTip
        x: chart.pointerPosition.x + 12
        y: chart.pointerPosition.y + 16
    }

    // The centre button: its hit area is the disc.
    Rectangle {
        id: disc
        objectName: "sunburstCentre"
        width: Math.max(0, chart.discDiameter)
        height: width
        radius: width / 2
        anchors.centerIn: parent
        color: Qt.rgba(Theme.primaryText.r, Theme.primaryText.g, Theme.primaryText.b, 0.06)
        visible: view.node !== null && view.node !== undefined

        HoverHandler { id: discHover }
        TapHandler { onTapped: view.up() }
        ToolTip.visible: discHover.hovered
        ToolTip.delay: 500
        ToolTip.text: chart.centreTip

        Column {
            anchors.centerIn: parent
            width: parent.width
            spacing: 2
            Text {
                width: parent.width
                text: chart.centreName
                font.pixelSize: Theme.captionSize
                font.weight: Font.DemiBold
                color: Theme.primaryText
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
            }
            Text {
                width: parent.width
                text: chart.centreSize
                font.pixelSize: Theme.calloutSize
                font.weight: Font.DemiBold
                color: Theme.primaryText
                horizontalAlignment: Text.AlignHCenter
            }
            SymbolIcon {
                objectName: "sunburstUpArrow"
                width: parent.width
                visible: chart.centreArrow
                symbol: "arrow.up.circle"
                size: Theme.captionSize + 2
                tint: Theme.secondaryText
            }
        }
    }
}
