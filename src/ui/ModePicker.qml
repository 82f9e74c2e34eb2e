import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// The Simple/Geek switch: compact inside the menu-bar panel (inline), full in the
// main window's sidebar with a line that explains the mode. The choice is stored
// under "geekMode" at once, and every view that reads it follows.
ColumnLayout {
    id: picker
    property bool inline: true
    readonly property bool geek: AppStorage.geekMode
    readonly property string simpleArt: PanelKit.bundleImage("mode-simple")
    readonly property string geekArt: PanelKit.bundleImage("mode-geek")
    readonly property bool artVariant: simpleArt !== "" && geekArt !== ""

    function setGeek(on) { AppStorage.geekMode = on }

    spacing: 6

    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered
    ToolTip.delay: 600
    ToolTip.text: "Simple: the essentials – Autopilot does the rest. Geek: every detail and setting."

    RowLayout {
        visible: picker.artVariant
        spacing: 0
        ArtButton {
            Layout.preferredHeight: picker.inline ? 37 : 46
            image: picker.simpleArt
            title: "Simple"
            tip: "Simple: Autopilot does the rest"
            selected: !picker.geek
            dimWhenOff: true
            onClicked: picker.setGeek(false)
        }
        ArtButton {
            Layout.preferredHeight: picker.inline ? 37 : 46
            image: picker.geekArt
            title: "Geek"
            tip: "Geek: every detail and setting"
            selected: picker.geek
            dimWhenOff: true
            onClicked: picker.setGeek(true)
        }
    }
    RowLayout {
        visible: !picker.artVariant
        spacing: 8
        EmojiButton {
            objectName: "simpleButton"
            emoji: "🧁"
            title: "Simple"
            color: Theme.accentOrange
            selected: !picker.geek
            size: picker.inline ? 32 : 64
            onClicked: picker.setGeek(false)
        }
        StageCard {
            objectName: "geekButton"
            Layout.fillWidth: !picker.inline
            label: "MODE"
            emoji: "🤓"
            title: "Geek"
            status: "Every detail and setting"
            statusColor: Theme.statusGoodColor
            color: Theme.geekModeColor
            selected: picker.geek
            compact: !picker.inline
            inline: picker.inline
            corner: 12
            onClicked: picker.setGeek(true)
        }
    }
    Text {
        visible: !picker.inline
        Layout.fillWidth: true
        text: picker.geek ? "Geek: every detail and setting." : "Simple: just the essentials – Autopilot does the rest."
        font: Theme.caption
        color: Theme.secondaryText
        wrapMode: Text.Wrap
    }
}
