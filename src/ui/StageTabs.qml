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

    // A tab's row: its roles are named as the presenter's `tabs` fields. The rows
    // change in place, so a new status line changes that text, not the tab.
    component TabCard: StageCard {
        required property var model
        label: model.label
        emoji: model.emoji
        title: model.title
        status: model.status
        statusColor: Theme.named(model.statusColour)
        color: Theme.named(model.colour)
        selected: stageTabs.tab === model.tab
        compact: stageTabs.compact
        inline: false
        corner: 12
        onClicked: stageTabs.selectTab(model.tab)
    }
    component TabArt: ArtButton {
        required property var model
        image: model.image
        title: model.title
        caption: stageTabs.compact ? undefined : model.status
        tip: model.title + ": " + model.status
        selected: stageTabs.tab === model.tab
        dimWhenOff: true
        onClicked: stageTabs.selectTab(model.tab)
    }

    RowLayout {
        id: cardRow
        visible: !presenter.artVariant && stageTabs.compact
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 6
        Repeater {
            model: cardRow.visible ? presenter.rows : null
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
            model: cardColumn.visible ? presenter.rows : null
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
            model: artRow.visible ? presenter.rows : null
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
            model: artGrid.visible ? presenter.rows : null
            TabArt { Layout.fillWidth: true; Layout.minimumWidth: 10 }
        }
    }
}
