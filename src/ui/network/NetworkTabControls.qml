import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// Geek mode, inside the rates card: the new-app alert, the sounds of the monitor and
// the two buttons that open the Network Inspector and the rules window.
ColumnLayout {
    id: view
    property QtObject net
    property bool geek
    spacing: 8

    NetworkTabControlsPresenter {
        id: p
        objectName: "tabControlsPresenter"
        net: view.net
        geek: view.geek
    }

    // A checkbox of the sounds line.
    component SoundBox: SmallCheckBox {
        id: box
        property string tip
        hoverEnabled: true
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: tip
    }

    // A button at the regular size whose symbol and title sit in its middle; the two
    // share the line equally.
    component WindowButton: Button {
        id: button
        property string symbol
        property string tip
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        font: Theme.body
        padding: 3
        leftPadding: 8
        rightPadding: 8
        hoverEnabled: true
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: tip
        contentItem: Item {
            implicitWidth: label.implicitWidth
            implicitHeight: label.implicitHeight
            RowLayout {
                id: label
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width)
                spacing: 5
                SymbolIcon { symbol: button.symbol; size: Theme.bodySize + 1; tint: Theme.primaryText }
                Text {
                    Layout.fillWidth: true
                    text: button.text
                    font: button.font
                    color: Theme.primaryText
                    elide: Text.ElideRight
                }
            }
        }
        background: Rectangle {
            implicitHeight: 22
            radius: 5
            color: Qt.rgba(Theme.primaryText.r, Theme.primaryText.g, Theme.primaryText.b, button.down ? 0.18 : 0.08)
            border.width: 1
            border.color: Qt.rgba(Theme.primaryText.r, Theme.primaryText.g, Theme.primaryText.b, 0.14)
        }
    }

    RowLayout {
        objectName: "alertLine"
        spacing: 6
        HoverHandler { id: alertHover }
        ToolTip.visible: alertHover.hovered
        ToolTip.delay: 600
        ToolTip.text: "Notifies you; the app isn't stopped."
        Text { text: "Alert when a new app goes online"; font: Theme.caption; color: Theme.primaryText }
        MiniSwitch {
            objectName: "alertSwitch"
            isOn: p.alertNewApps
            onSwitched: (on) => p.alertNewApps = on
        }
    }

    RowLayout {
        objectName: "soundsLine"
        spacing: 6
        SymbolIcon { symbol: "speaker.wave.2"; size: Theme.captionSize + 2; tint: Theme.secondaryText }
        Text { text: "Sounds:"; font: Theme.caption; color: Theme.primaryText }
        SoundBox {
            objectName: "soundNewAppBox"
            text: "New app"
            tip: "A sound when an app goes online for the first time"
            isOn: p.soundNewApp
            onSwitched: (on) => p.soundNewApp = on
        }
        SoundBox {
            objectName: "soundBlockedBox"
            text: "Blocked"
            tip: "A sound when an app tries a server one of your deny rules blocks"
            isOn: p.soundBlocked
            onSwitched: (on) => p.soundBlocked = on
        }
        SoundBox {
            objectName: "soundNewServerBox"
            text: "New server"
            tip: "A soft sound whenever an app talks to a server it hasn't used before"
            isOn: p.soundNewServer
            onSwitched: (on) => p.soundNewServer = on
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        WindowButton {
            objectName: "inspectorButton"
            text: "Network Inspector"
            symbol: "map"
            tip: "Every app, its servers and a map."
            onClicked: p.openInspector()
        }
        WindowButton {
            objectName: "rulesButton"
            text: "Rules"
            symbol: "list.bullet.rectangle"
            tip: "Turn block rules on or off, or add one."
            onClicked: p.openRules()
        }
    }
}
