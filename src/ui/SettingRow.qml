import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// One switch row: icon, title, the lock of a setting that needs the password, and
// the switch. The whole row carries `help` as its tooltip.
RowLayout {
    id: row
    property string icon
    property string title
    property bool needsPassword: false
    property string help
    property bool isOn
    signal switched(bool on)

    spacing: 8
    Layout.fillWidth: true

    HoverHandler { id: rowHover }
    ToolTip.visible: rowHover.hovered && row.help.length > 0 && !lockHover.hovered
    ToolTip.text: row.help
    ToolTip.delay: 600

    SymbolIcon {
        Layout.preferredWidth: 16
        symbol: row.icon
        size: 14
        tint: Theme.secondaryText
    }
    Text {
        text: row.title
        font: Theme.callout
        color: Theme.primaryText
    }
    SymbolIcon {
        visible: row.needsPassword
        symbol: "lock.fill"
        size: Theme.caption2Size
        tint: Theme.tertiaryText
        HoverHandler { id: lockHover }
        ToolTip.visible: lockHover.hovered
        ToolTip.text: "Asks for your password"
        ToolTip.delay: 600
    }
    Item { Layout.fillWidth: true }
    MiniSwitch {
        isOn: row.isOn
        onSwitched: (on) => row.switched(on)
    }
}
