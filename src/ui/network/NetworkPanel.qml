import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// The Network tab: the machine's download and upload rates, the routine card, and one
// row per app using the network, busiest first; in Geek mode a row opens to show the
// app's connections, each with Block or Unblock, and its button opens the Network
// Inspector. Network sampling runs every 2 s while the tab is on screen. The menu-bar
// panel gives the list a fitted height; the main window all of its own.
ColumnLayout {
    id: panel
    // The hub, for the routine card.
    property QtObject model
    // The monitor: the one the app's views are given, else the shared one.
    property QtObject net: typeof networkMonitor !== "undefined" ? networkMonitor : null
    property bool geek: AppStorage.geekMode
    readonly property bool large: LargeWindow.value
    // How far the menu-bar panel may shrink the tab.
    readonly property real give: scroller.give
    readonly property alias presenter: p
    // On screen: shown in a window that is shown.
    readonly property bool onScreen: visible && Window.window !== null && Window.window.visible

    NetworkPanelPresenter {
        id: p
        net: panel.net
        geek: panel.geek
    }
    onOnScreenChanged: onScreen ? p.appeared() : p.disappeared()
    Component.onCompleted: if (onScreen) p.appeared()

    // The 12 points between the parts are each part's space above, so a part that is
    // not drawn leaves no gap.
    spacing: 0
    Layout.fillWidth: true
    Layout.fillHeight: large

    // A view of another part of the app, placed by its type's name once it exists; it
    // gets the tab's monitor, mode and presenter when it declares them. A view that
    // hides itself takes no room, nor the space before it.
    component Slot: ViewSlot {
        property real spaceAbove: 0
        readonly property bool drawn: status === Loader.Ready && item !== null && item.visible
        Layout.fillWidth: true
        Layout.topMargin: drawn ? spaceAbove : 0
        Layout.preferredHeight: drawn ? item.implicitHeight : 0
        visible: active && status === Loader.Ready
        model: panel.model
        net: p.net
        geek: panel.geek
        presenter: p
    }

    component RateBlock: RowLayout {
        property string symbol
        property color tint
        property string rate
        property string caption
        spacing: 8
        SymbolIcon { symbol: parent.symbol; size: Theme.title2Size + 3; tint: parent.tint }
        ColumnLayout {
            spacing: 0
            Text {
                text: rate
                font.pixelSize: Theme.title3Size
                font.weight: Font.DemiBold
                color: Theme.primaryText
            }
            Text { text: caption; font: Theme.caption2; color: Theme.secondaryText }
        }
    }

    // The rates card.
    Rectangle {
        objectName: "ratesCard"
        Layout.fillWidth: true
        implicitHeight: rates.implicitHeight + 24
        radius: 12
        color: Theme.cardFill
        ColumnLayout {
            id: rates
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 8
            RowLayout {
                spacing: 16
                RateBlock {
                    objectName: "downloadBlock"
                    symbol: "arrow.down.circle.fill"
                    tint: ChartKit.paletteColor(Theme.dark, 0)
                    rate: p.downText
                    caption: "Download"
                }
                RateBlock {
                    objectName: "uploadBlock"
                    symbol: "arrow.up.circle.fill"
                    tint: ChartKit.paletteColor(Theme.dark, 1)
                    rate: p.upText
                    caption: "Upload"
                }
                Item { Layout.fillWidth: true }
            }
            // Geek mode: the alert and sound switches and the window buttons.
            Slot { objectName: "controlsSlot"; view: "NetworkTabControls"; active: panel.geek }
        }
    }

    Slot { objectName: "routineSlot"; view: "RoutineCard"; section: "network"; spaceAbove: 12 }
    // Geek mode: the offer to put the blocks back after a restart.
    Slot { objectName: "restartBannerSlot"; view: "NetworkRestartBanner"; active: panel.geek; spaceAbove: 12 }

    FittedScrollView {
        id: scroller
        objectName: "networkScroll"
        Layout.topMargin: 12
        fitted: PanelKit.fittedPanelHeight(400, 420, PanelKit.visibleFrameHeight)
        trailingPadding: 6

        ColumnLayout {
            width: scroller.contentRowWidth
            spacing: 6

            Text {
                objectName: "waitingText"
                visible: p.empty
                text: p.emptyText
                font: Theme.caption
                color: Theme.secondaryText
            }
            Repeater {
                model: p.apps
                NetworkAppRow {
                    Layout.fillWidth: true
                    presenter: p
                    geek: panel.geek
                }
            }
            // Geek mode: the blocked servers and the encrypted-DNS card.
            Slot { objectName: "blockListSlot"; view: "NetworkBlockList"; active: panel.geek }
        }
    }
}
