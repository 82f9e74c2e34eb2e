import QtQuick
import QtQuick.Layouts
import Tavimo

// The peer-update banner: an offered update with its Install button, else the
// updater's one status sentence, else nothing at all.
ColumnLayout {
    id: banner
    // The updater shown; null is the app's own.
    property QtObject updater: null

    UpdateBannerPresenter { id: p; updater: banner.updater }

    // Whether there is anything to show; the slot that holds the banner takes no room otherwise.
    readonly property bool shown: p.offerShown || p.statusShown
    visible: shown
    spacing: 0

    Rectangle {
        objectName: "updateOffer"
        visible: p.offerShown
        Layout.fillWidth: true
        implicitWidth: offerRow.implicitWidth + 16
        implicitHeight: offerRow.implicitHeight + 16
        radius: 8
        color: Theme.cardFill

        RowLayout {
            id: offerRow
            anchors.fill: parent
            anchors.margins: 8
            spacing: 8
            RowLayout {
                spacing: 4
                SymbolIcon { symbol: "arrow.down.circle.fill"; size: Theme.captionSize + 2; tint: Theme.accentOrange }
                TintedText {
                    text: p.offerText
                    font.pixelSize: Theme.captionSize
                    font.weight: Font.DemiBold
                    tint: Theme.accentOrange
                }
            }
            Item { Layout.fillWidth: true }
            SmallButton {
                objectName: "installButton"
                text: p.buttonTitle
                enabled: p.buttonEnabled
                onClicked: p.install()
            }
        }
    }

    RowLayout {
        objectName: "updateStatus"
        visible: p.statusShown
        Layout.fillWidth: true
        spacing: 4
        SymbolIcon {
            Layout.alignment: Qt.AlignTop
            symbol: "arrow.triangle.2.circlepath"
            size: Theme.captionSize + 2
            tint: Theme.secondaryText
        }
        Text {
            Layout.fillWidth: true
            text: p.status
            font: Theme.caption
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
    }
}
