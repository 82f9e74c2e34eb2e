import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// The big window: a sidebar with the app's name, the Simple/Geek switch and the
// stage tabs, and the selected tab's panel in a column at most 860 wide.
Rectangle {
    id: root
    readonly property QtObject net: typeof networkMonitor !== "undefined" ? networkMonitor : null

    implicitWidth: 1100
    implicitHeight: 760
    color: Theme.windowBackground

    // As the close button does; without a window manager there is no title bar to close by.
    Shortcut {
        sequence: "Ctrl+W"
        onActivated: root.Window.window.close()
    }

    // Leaving full screen, as the full-screen button's help text promises.
    Shortcut {
        sequence: "Esc"
        enabled: root.Window.window !== null && root.Window.window.visibility === Window.FullScreen
        onActivated: root.Window.window.showNormal()
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            objectName: "sidebar"
            Layout.preferredWidth: 260
            Layout.fillHeight: true
            color: Qt.rgba(Theme.primaryText.r, Theme.primaryText.g, Theme.primaryText.b, 0.03)

            VerticalScrollView {
                id: sideScroll
                anchors.fill: parent
                // The stack's own 12-point insets keep its rows clear of the bar.
                ColumnLayout {
                    width: sideScroll.availableWidth
                    spacing: 14

                    RowLayout {
                        Layout.fillWidth: true
                        Layout.topMargin: 12 + 8
                        Layout.bottomMargin: 8
                        Layout.leftMargin: 12
                        Layout.rightMargin: 12
                        spacing: 8
                        Image {
                            Layout.preferredWidth: 36
                            Layout.preferredHeight: 36
                            source: "image://menubar/app"
                            sourceSize: Qt.size(72, 72)
                            smooth: true
                            mipmap: true
                        }
                        Text { text: "Tavimo+"; font: Theme.headline; color: Theme.primaryText }
                        Item { Layout.fillWidth: true }
                    }
                    ModePicker {
                        inline: false
                        Layout.fillWidth: true
                        Layout.leftMargin: 12
                        Layout.rightMargin: 12
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.leftMargin: 12
                        Layout.rightMargin: 12
                        implicitHeight: 1
                        color: Theme.separator
                    }
                    StageTabs {
                        Layout.fillWidth: true
                        Layout.leftMargin: 12
                        Layout.rightMargin: 12
                        Layout.bottomMargin: 12
                        compact: false
                        model: appModel
                        net: root.net
                        tab: appModel.tab
                        onTabChosen: (index) => appModel.tab = index
                    }
                }
            }
        }

        Rectangle { Layout.fillHeight: true; implicitWidth: 1; color: Theme.separator }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                objectName: "detailColumn"
                // Everything shown here stands in the main window, not in the menu-bar panel.
                LargeWindow.value: true
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.margins: 24
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(860, parent.width - 48)
                spacing: 14

                Loader {
                    objectName: "updateBannerSlot"
                    Layout.fillWidth: true
                    source: PanelKit.viewSource("UpdateBanner")
                    visible: status === Loader.Ready && item.shown
                }
                TabContent {
                    Layout.fillHeight: true
                    model: appModel
                    net: root.net
                    tab: appModel.tab
                }
                RowLayout {
                    visible: appModel.message.length > 0
                    Layout.fillWidth: true
                    spacing: 6
                    SymbolIcon { symbol: "exclamationmark.triangle.fill"; size: 12; tint: Theme.orange }
                    TintedText {
                        Layout.fillWidth: true
                        text: appModel.message
                        font: Theme.caption
                        tint: Theme.orange
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }
}
