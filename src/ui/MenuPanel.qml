import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// The panel that drops from the menu-bar item: the header with the About popover,
// the stage tabs, the mode row with the full-screen button, the update banner, the
// selected tab, the message line and the footer. As high as its content.
Rectangle {
    id: panel
    // The panel's full-screen button, and Quit.
    signal openFullScreen()
    signal quitApp()

    readonly property QtObject net: typeof networkMonitor !== "undefined" ? networkMonitor : null
    readonly property bool matched: AppStorage.matchDesktopBackground && WallpaperTheme.background !== undefined
    readonly property string wordmark: PanelKit.bundleImage("Wordmark")
    readonly property string wordmarkOrange: PanelKit.bundleImage("Wordmark-orange")
    readonly property string fullScreenArt: PanelKit.bundleImage("fullscreen")
    readonly property string fullScreenTip: "Open Tavimo+ full screen. Press Esc to leave."

    implicitWidth: 340 + 2 * 16
    implicitHeight: column.implicitHeight + 2 * 16
    color: matched ? WallpaperTheme.background : Theme.panelBackground

    // On the desktop picture's colour the panel draws in the scheme that colour was made
    // for, dark or light, whatever the surrounding scheme; otherwise in the surrounding one.
    Binding {
        target: Theme
        property: "scheme"
        value: panel.matched ? (WallpaperTheme.isDark ? "dark" : "light") : ""
    }
    Binding {
        target: Theme
        property: "ground"
        value: panel.color
    }
    // The controls' own colours (buttons, boxes, tooltips) follow the same scheme. Back in
    // the system's scheme the panel's palette is reset, so it follows the system's again,
    // through its later changes too (a colour put back would stay as it was then). Set once
    // the scheme has settled: a change of the system's scheme passes through both.
    property bool ownColours: false
    function applyScheme() {
        if (Theme.paletteScheme) {
            // Only a palette this panel has written to is reset (Qt fails on one never made).
            if (ownColours) palette = undefined
            ownColours = false
            return
        }
        ownColours = true
        palette.window = Theme.windowBackground
        palette.windowText = Theme.primaryText
        palette.base = Theme.windowBackground
        palette.text = Theme.primaryText
        palette.button = Theme.panelBackground
        palette.buttonText = Theme.primaryText
        palette.toolTipBase = Theme.windowBackground
        palette.toolTipText = Theme.primaryText
    }
    Component.onCompleted: applyScheme()
    Connections {
        target: Theme
        function onPaletteSchemeChanged() { Qt.callLater(panel.applyScheme) }
        function onDarkChanged() { Qt.callLater(panel.applyScheme) }
    }

    Shortcut {
        sequence: "Ctrl+Q"
        onActivated: panel.quitApp()
    }

    // The panel opens anew each time: About starts closed, and a panel that scrolls as a
    // whole starts at its header.
    Window.onVisibilityChanged: {
        if (Window.visibility !== Window.Hidden) return
        about.close()
        whole.contentY = 0
    }

    // Where the room beside the icon is less than the panel's height, the tab's fitted
    // part gives way, and the header, the tabs and the footer stay whole; only where
    // that part is down to its floor does the whole panel scroll.
    Flickable {
        id: whole
        objectName: "panelFlickable"
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight - tabContent.give + 2 * 16)
        interactive: contentHeight > height + 0.5
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: whole.interactive ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff }
    }

    ColumnLayout {
        id: column
        parent: whole.contentItem
        x: 16
        y: 16
        width: whole.width - 2 * 16
        height: whole.contentHeight - 2 * 16
        spacing: 14

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 10

            RowLayout {
                spacing: 8
                AbstractButton {
                    id: titleButton
                    objectName: "titleButton"
                    hoverEnabled: true
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: "About " + "Tavimo+" + " – click for the version"
                    Accessible.name: "Tavimo+" + " – about and version"
                    // On the press, as a popover's button does: the press that closes
                    // About is not followed by a click that opens it again.
                    onPressed: about.visible ? about.close() : about.open()
                    background: Item {}
                    contentItem: RowLayout {
                        spacing: 10
                        Image {
                            Layout.preferredWidth: 56
                            Layout.preferredHeight: 56
                            source: "image://menubar/app"
                            sourceSize: Qt.size(112, 112)
                            smooth: true
                            mipmap: true
                        }
                        Item {
                            visible: panel.wordmark !== ""
                            implicitWidth: visible ? wordmarkImage.implicitWidth * 48 / Math.max(1, wordmarkImage.implicitHeight) : 0
                            implicitHeight: 48
                            // Drawn as a template in the text colour, so it reads on the panel's scheme.
                            Image {
                                id: wordmarkImage
                                objectName: "wordmarkImage"
                                anchors.fill: parent
                                source: PanelKit.templateImage(panel.wordmark, Theme.primaryText)
                                fillMode: Image.PreserveAspectFit
                                smooth: true
                            }
                            Image {
                                anchors.fill: parent
                                visible: panel.wordmarkOrange !== ""
                                source: panel.wordmarkOrange
                                fillMode: Image.PreserveAspectFit
                                smooth: true
                            }
                        }
                        TintedText {
                            visible: panel.wordmark !== ""
                            text: "+"
                            font.pixelSize: 30
                            font.weight: Font.Black
                            tint: Theme.accentOrange
                            Layout.leftMargin: -6
                            Layout.topMargin: 16
                        }
                        ColumnLayout {
                            visible: panel.wordmark === ""
                            spacing: -1
                            Text {
                                text: "Tavimo"
                                font.pixelSize: 32
                                font.weight: Font.Black
                                font.letterSpacing: -0.4
                                color: Theme.primaryText
                            }
                            Text {
                                text: "+"
                                font.pixelSize: 20
                                font.letterSpacing: 0.3
                                color: Theme.secondaryText
                            }
                        }
                    }
                }
                Item { Layout.fillWidth: true }
            }

            StageTabs {
                objectName: "stageTabs"
                Layout.fillWidth: true
                compact: true
                model: appModel
                net: panel.net
                tab: appModel.tab
                onTabChosen: (index) => appModel.tab = index
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 0
                ModePicker { inline: true }
                Item { Layout.fillWidth: true }
                ArtButton {
                    visible: panel.fullScreenArt !== ""
                    Layout.preferredHeight: 37
                    image: panel.fullScreenArt
                    title: "Full screen"
                    tip: panel.fullScreenTip
                    onClicked: panel.openFullScreen()
                }
                ChipButton {
                    objectName: "fullScreenButton"
                    visible: panel.fullScreenArt === ""
                    emoji: "🖥️"
                    title: "Full screen"
                    color: Theme.accentOrange
                    hoverEnabled: true
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: panel.fullScreenTip
                    onClicked: panel.openFullScreen()
                }
            }
        }

        Loader {
            objectName: "updateBannerSlot"
            Layout.fillWidth: true
            source: PanelKit.viewSource("UpdateBanner")
            visible: status === Loader.Ready && item.shown
        }

        TabContent {
            id: tabContent
            objectName: "tabContent"
            Layout.fillHeight: true
            Layout.maximumHeight: implicitHeight
            Layout.minimumHeight: implicitHeight - give
            model: appModel
            net: panel.net
            tab: appModel.tab
        }

        RowLayout {
            objectName: "messageLine"
            visible: appModel.message.length > 0
            Layout.fillWidth: true
            spacing: 6
            SymbolIcon { Layout.alignment: Qt.AlignTop; symbol: "exclamationmark.triangle.fill"; size: 12; tint: Theme.orange }
            TintedText {
                Layout.fillWidth: true
                text: appModel.message
                font: Theme.caption
                tint: Theme.orange
                wrapMode: Text.Wrap
            }
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.separator }

        RowLayout {
            objectName: "footer"
            Layout.fillWidth: true
            RowLayout {
                objectName: "macKind"
                spacing: 4
                // On the note alone: the panel's tooltips share one popup, so a request
                // from the note while the pointer is on a button would replace its help.
                HoverHandler { id: macHover }
                SymbolIcon {
                    symbol: appModel.hardware.isAppleSilicon ? "apple.logo" : "cpu"
                    size: 12
                    tint: Theme.secondaryText
                }
                Text {
                    objectName: "macLabel"
                    text: appModel.hardware.displayName
                    font: Theme.caption
                    color: Theme.secondaryText
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
                ToolTip.visible: macHover.hovered
                ToolTip.delay: 600
                ToolTip.text: MenuPanelText.macHelp(appModel.hardware)
            }
            Item { Layout.fillWidth: true }
            AbstractButton {
                objectName: "matchDesktopButton"
                hoverEnabled: true
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: AppStorage.matchDesktopBackground ? "Matching your desktop – click for standard"
                                                                : "Match your desktop picture"
                onClicked: AppStorage.matchDesktopBackground = !AppStorage.matchDesktopBackground
                background: Item {}
                contentItem: SymbolIcon {
                    symbol: AppStorage.matchDesktopBackground ? "paintpalette.fill" : "paintpalette"
                    size: 15
                    tint: Theme.secondaryText
                }
            }
            AbstractButton {
                objectName: "quitButton"
                hoverEnabled: true
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: "Quit Tavimo"
                onClicked: panel.quitApp()
                background: Item {}
                contentItem: SymbolIcon { symbol: "power"; size: 15; tint: Theme.secondaryText }
            }
        }
    }

    // Hangs from the title button. A press anywhere else closes it; a press on the title
    // is the button's to toggle. It takes the keys while open, so Escape closes it before
    // the panel.
    Popup {
        id: about
        objectName: "aboutPopup"
        parent: titleButton
        focus: true
        y: titleButton.height + 4
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside | Popup.CloseOnPressOutsideParent
        padding: 0
        background: Rectangle {
            color: Theme.windowBackground
            radius: 10
            border.color: Theme.separator
        }
        contentItem: AboutView {}
    }
}
