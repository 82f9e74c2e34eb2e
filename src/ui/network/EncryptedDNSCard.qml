import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// Encrypted DNS: pick a service, make its settings profile, open the system's Profiles.
Rectangle {
    id: card
    // Tests hand in a presenter over fakes; otherwise the card makes its own.
    property EncryptedDNSCardPresenter presenter: EncryptedDNSCardPresenter {}
    readonly property EncryptedDNSCardPresenter p: presenter

    implicitWidth: 300
    implicitHeight: column.implicitHeight + 20
    radius: 10
    color: Theme.cardFill

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 10
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            spacing: 4
            SymbolIcon { symbol: "lock.icloud"; size: Theme.subheadlineSize + 2; tint: Theme.primaryText }
            Text {
                text: "Encrypted DNS"
                font.pixelSize: Theme.subheadlineSize
                font.weight: Font.DemiBold
                color: Theme.primaryText
            }
            Item { Layout.fillWidth: true }
        }
        Text {
            Layout.fillWidth: true
            text: "Hides the sites you visit from your provider and public Wi-Fi."
            font: Theme.caption
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
        RowLayout {
            spacing: 8
            ComboBox {
                id: picker
                objectName: "providerPicker"
                Layout.maximumWidth: 130
                Layout.preferredWidth: 130
                implicitHeight: 22
                font: Theme.caption
                model: card.p.providerNames
                currentIndex: card.p.providerIndex
                onActivated: (index) => card.p.providerIndex = index
                Accessible.name: "Provider"
                contentItem: Text {
                    leftPadding: 8
                    rightPadding: 18
                    text: picker.displayText
                    font: picker.font
                    color: Theme.primaryText
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
                indicator: SymbolIcon {
                    x: picker.width - width - 6
                    y: (picker.height - height) / 2
                    symbol: "chevron.down"
                    size: 10
                    tint: Theme.secondaryText
                }
                background: Rectangle {
                    radius: 5
                    color: Qt.rgba(Theme.primaryText.r, Theme.primaryText.g, Theme.primaryText.b, 0.08)
                    border.width: 1
                    border.color: Qt.rgba(Theme.primaryText.r, Theme.primaryText.g, Theme.primaryText.b, 0.14)
                }
            }
            SmallButton {
                objectName: "setUpButton"
                text: "Set up"
                hoverEnabled: true
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: card.p.setUpHelp
                onClicked: card.p.setUp()
            }
        }
        Text {
            objectName: "providerDetail"
            Layout.fillWidth: true
            text: card.p.detail
            font: Theme.caption2
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
        RowLayout {
            objectName: "installHint"
            visible: card.p.opened
            Layout.fillWidth: true
            spacing: 6
            SymbolIcon { Layout.alignment: Qt.AlignTop; symbol: "info.circle"; size: 12; tint: Theme.secondaryText }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    Layout.fillWidth: true
                    text: "Install it in System Settings \u203a General \u203a Device Management."
                    font: Theme.caption2
                    color: Theme.primaryText
                    wrapMode: Text.Wrap
                }
                SmallButton {
                    objectName: "openProfilesButton"
                    text: "Open Profiles"
                    font: Theme.caption2
                    padding: 2
                    onClicked: card.p.openProfiles()
                }
            }
        }
        TintedText {
            objectName: "dnsError"
            visible: card.p.error !== ""
            Layout.fillWidth: true
            text: card.p.error
            font: Theme.caption2
            tint: Theme.panelRed
            wrapMode: Text.Wrap
        }
    }
}
