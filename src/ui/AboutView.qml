import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// The small view that opens from the panel's title: the app, its version, the
// install and update rows and three switches.
Item {
    id: about
    // The web updater shown; null is the app's own.
    property QtObject updater: null
    AboutPresenter { id: p }

    implicitWidth: 230 + 2 * 18
    onVisibleChanged: if (visible) installRow.refresh()
    implicitHeight: column.implicitHeight + 2 * 18

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 18
        spacing: 10

        // The application's icon: the one picture the panel's title and the windows show.
        Image {
            objectName: "aboutAppIcon"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 72
            Layout.preferredHeight: 72
            source: "image://menubar/app"
            sourceSize: Qt.size(144, 144)
            smooth: true
            mipmap: true
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "Tavimo+"
            font: Theme.headline
            color: Theme.primaryText
        }
        TextEdit {
            Layout.alignment: Qt.AlignHCenter
            text: p.versionLine
            readOnly: true
            selectByMouse: true
            font: Theme.callout
            color: Theme.secondaryText
        }
        InstallRow { id: installRow; Layout.fillWidth: true; Layout.alignment: Qt.AlignHCenter }
        UpdateRow { Layout.fillWidth: true; updater: about.updater }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.separator }

        AboutSwitch {
            title: DesktopWords.showInDock
            help: DesktopWords.showInDockHelp
            isOn: p.showInDock
            onSwitched: (on) => p.showInDock = on
        }
        AboutSwitch {
            title: "Desktop widget"
            help: "A small always-on-top panel on your desktop showing CPU, GPU and memory. Drag it anywhere."
            isOn: p.widgetOn
            onSwitched: (on) => p.widgetOn = on
        }
        AboutSwitch {
            visible: p.publisherSwitchShown
            title: "Install new versions by itself"
            help: "Builds and installs newer Tavimo+ packages from your Downloads folder, then sends them to your other Macs."
            isOn: p.autoInstall
            onSwitched: (on) => p.autoInstall = on
        }
    }

    component AboutSwitch: RowLayout {
        id: line
        property string title
        property string help
        property bool isOn
        signal switched(bool on)
        Layout.fillWidth: true
        spacing: 8
        HoverHandler { id: hover }
        ToolTip.visible: hover.hovered
        ToolTip.text: help
        ToolTip.delay: 600
        Text { Layout.fillWidth: true; text: line.title; font: Theme.callout; color: Theme.primaryText; elide: Text.ElideRight }
        MiniSwitch { isOn: line.isOn; onSwitched: (on) => line.switched(on) }
    }
}
