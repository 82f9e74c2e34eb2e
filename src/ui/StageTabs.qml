import QtQuick
import QtQuick.Layouts
import Tavimo

// The four stage tabs with their live status lines: one row in the menu-bar panel
// (compact), a column (cards) or a two-column grid (pictures) in the main window.
Item {
    id: stageTabs
    property QtObject model
    property QtObject net
    property bool compact: true
    // The selected tab's index in Boost, VRAM, Disk, Network order.
    property int tab: 0
    signal tabChosen(int tab)

    function selectTab(index) { stageTabs.tabChosen(index) }

    StageTabsPresenter {
        id: presenter
        model: stageTabs.model
        net: stageTabs.net
    }

    implicitWidth: presenter.artVariant ? (compact ? artRow.implicitWidth : artGrid.implicitWidth)
                                        : (compact ? cardRow.implicitWidth : cardColumn.implicitWidth)
    implicitHeight: presenter.artVariant ? (compact ? 56 : artGrid.implicitHeight)
                                         : (compact ? cardRow.implicitHeight : cardColumn.implicitHeight)

    component TabCard: StageCard {
        required property var modelData
        label: modelData.label
        emoji: modelData.emoji
        title: modelData.title
        status: modelData.status
        statusColor: Theme.named(modelData.statusColour)
        color: Theme.named(modelData.colour)
        selected: stageTabs.tab === modelData.tab
        compact: stageTabs.compact
        inline: false
        corner: 12
        onClicked: stageTabs.selectTab(modelData.tab)
    }
    component TabArt: ArtButton {
        required property var modelData
        image: modelData.image
        title: modelData.title
        caption: stageTabs.compact ? undefined : modelData.status
        tip: modelData.title + ": " + modelData.status
        selected: stageTabs.tab === modelData.tab
        dimWhenOff: true
        onClicked: stageTabs.selectTab(modelData.tab)
    }

    RowLayout {
        id: cardRow
        visible: !presenter.artVariant && stageTabs.compact
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 6
        Repeater {
            model: cardRow.visible ? presenter.tabs : []
            // Equal shares of the row, whatever each title's length.
            TabCard { Layout.fillWidth: true; Layout.preferredWidth: 1 }
        }
    }
    ColumnLayout {
        id: cardColumn
        visible: !presenter.artVariant && !stageTabs.compact
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 12
        Repeater {
            model: cardColumn.visible ? presenter.tabs : []
            TabCard { Layout.fillWidth: true }
        }
    }
    RowLayout {
        id: artRow
        visible: presenter.artVariant && stageTabs.compact
        anchors.left: parent.left
        anchors.right: parent.right
        height: 56
        spacing: 0
        Repeater {
            model: artRow.visible ? presenter.tabs : []
            TabArt { Layout.fillWidth: true; Layout.preferredWidth: 1; Layout.fillHeight: true }
        }
    }
    GridLayout {
        id: artGrid
        visible: presenter.artVariant && !stageTabs.compact
        anchors.left: parent.left
        anchors.right: parent.right
        columns: 2
        columnSpacing: 2
        rowSpacing: 6
        Repeater {
            model: artGrid.visible ? presenter.tabs : []
            TabArt { Layout.fillWidth: true; Layout.minimumWidth: 10 }
        }
    }
}
