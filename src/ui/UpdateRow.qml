import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// The About view's web-update row: the automatic-update switch, "Check for updates",
// "Download" while a failed install is offered, and the updater's status line.
ColumnLayout {
    id: row
    // The updater shown; null is the app's own.
    property QtObject updater: null
    spacing: 6

    UpdateRowPresenter { id: p; updater: row.updater }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        HoverHandler { id: hover }
        ToolTip.visible: hover.hovered
        ToolTip.delay: 600
        ToolTip.text: "Once a day Tavimo+ checks the maker's update site and installs a newer version by itself – never during a boost."
        Text { Layout.fillWidth: true; text: "Install updates automatically"; font: Theme.callout; color: Theme.primaryText; elide: Text.ElideRight }
        MiniSwitch { objectName: "autoUpdateSwitch"; isOn: p.autoUpdate; onSwitched: (on) => p.autoUpdate = on }
    }
    RowLayout {
        Layout.alignment: Qt.AlignHCenter
        spacing: 6
        SmallButton { objectName: "checkButton"; text: "Check for updates"; onClicked: p.checkForUpdates() }
        SmallButton { objectName: "downloadButton"; text: "Download"; visible: p.downloadShown; onClicked: p.download() }
    }
    Text {
        objectName: "updateStatus"
        Layout.fillWidth: true
        visible: p.statusShown
        text: p.status
        font: Theme.caption2
        color: Theme.secondaryText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }
}
