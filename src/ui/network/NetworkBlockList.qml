import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// Geek mode, last in the tab's list: the addresses in the packet filter, each with
// Unblock, then the encrypted-DNS card where the system takes its profiles.
ColumnLayout {
    id: view
    property QtObject net
    property bool geek
    // The tab's presenter: Unblock is the same as a connection row's.
    property QtObject presenter
    visible: p.blockedShown || dns.visible
    spacing: 0

    NetworkTabControlsPresenter {
        id: p
        objectName: "blockListPresenter"
        net: view.net
        geek: view.geek
    }

    ColumnLayout {
        objectName: "blockedServers"
        visible: p.blockedShown
        Layout.fillWidth: true
        spacing: 4
        Text {
            topPadding: 8
            text: "Blocked servers"
            font.pixelSize: Theme.captionSize
            font.weight: Font.DemiBold
            color: Theme.secondaryText
        }
        Repeater {
            model: p.blocked
            RowLayout {
                id: line
                required property string modelData
                objectName: "blocked-" + modelData
                Layout.fillWidth: true
                spacing: 8
                SymbolIcon { symbol: "nosign"; size: Theme.captionSize + 2; tint: Theme.red }
                TextEdit {
                    Layout.fillWidth: true
                    text: line.modelData
                    font: Theme.caption
                    color: Theme.primaryText
                    readOnly: true
                    selectByMouse: true
                    selectedTextColor: Theme.primaryText
                    selectionColor: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.35)
                }
                SmallButton {
                    objectName: "unblock-" + line.modelData
                    text: "Unblock"
                    font: Theme.caption2
                    padding: 1
                    leftPadding: 6
                    rightPadding: 6
                    onClicked: if (view.presenter) view.presenter.unblock(line.modelData)
                }
            }
        }
    }

    EncryptedDNSCard {
        id: dns
        objectName: "encryptedDNSCard"
        visible: dns.p.available
        Layout.fillWidth: true
        Layout.topMargin: 6
    }
}
