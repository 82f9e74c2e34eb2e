import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// Geek mode, after the routine card: from a launch that found saved blocks until they
// are put into force again, the offer to do that.
RowLayout {
    id: view
    property QtObject net
    property bool geek
    visible: p.bannerShown
    spacing: 6

    NetworkTabControlsPresenter {
        id: p
        objectName: "bannerPresenter"
        net: view.net
        geek: view.geek
    }

    SymbolIcon {
        Layout.alignment: Qt.AlignTop
        symbol: "shield.slash"
        size: Theme.captionSize + 3
        tint: Theme.orange
    }
    Text {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        text: "A restart cleared your blocks."
        font: Theme.caption
        color: Theme.primaryText
        wrapMode: Text.Wrap
    }
    SmallButton {
        objectName: "blockAgainButton"
        Layout.alignment: Qt.AlignTop
        text: "Block again"
        hoverEnabled: true
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: "Asks for your password"
        onClicked: p.blockAgain()
    }
}
