import QtQuick
import QtQuick.Layouts
import Tavimo

// A collapsible group: a tap anywhere on its label opens or closes it with a short
// ease-out. Starts collapsed; its children are the content.
ColumnLayout {
    id: group
    property bool expanded: false
    property string title
    property string icon
    property color titleColour: Theme.primaryText
    property font titleFont: Theme.callout
    // Space between the label and the content.
    property int contentTop: 6
    property string trailing
    default property alias content: body.data
    property alias contentSpacing: body.spacing

    spacing: 0
    Layout.fillWidth: true

    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        DisclosureChevron { open: group.expanded; turns: true }
        SymbolIcon {
            visible: group.icon.length > 0
            symbol: group.icon
            size: 13
            tint: group.titleColour
        }
        TintedText { text: group.title; font: group.titleFont; tint: group.titleColour }
        Item { Layout.fillWidth: true }
        Text { visible: group.trailing.length > 0; text: group.trailing; font: Theme.callout; color: Theme.secondaryText }
        TapHandler { onTapped: group.expanded = !group.expanded }
    }

    Item {
        id: reveal
        Layout.fillWidth: true
        clip: true
        // Only opening and closing animate; content that grows or wraps while open
        // shows whole at once.
        property real openness: group.expanded ? 1 : 0
        Behavior on openness { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }
        implicitHeight: (body.implicitHeight + group.contentTop) * openness
        visible: openness > 0

        ColumnLayout {
            id: body
            y: group.contentTop
            width: reveal.width
        }
    }
}
