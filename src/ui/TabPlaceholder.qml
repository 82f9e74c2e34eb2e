import QtQuick
import QtQuick.Layouts
import Tavimo

// A tab whose panel this build does not hold yet: its emoji, title and live status
// line on an empty card, sized as a tab panel is.
Rectangle {
    id: placeholder
    property QtObject model
    property QtObject net
    property int tab: 1
    readonly property bool large: LargeWindow.value
    // How far the menu-bar panel may shrink it.
    readonly property real give: large ? 0 : Math.max(0, implicitHeight - PanelKit.fittedFloor)
    readonly property var face: presenter.tabs.length > tab ? presenter.tabs[tab] : null

    StageTabsPresenter {
        id: presenter
        model: placeholder.model
        net: placeholder.net
    }

    Layout.fillWidth: true
    Layout.fillHeight: large
    implicitWidth: 340
    implicitHeight: large ? 400 : PanelKit.fittedPanelHeight(400, 420, PanelKit.visibleFrameHeight)
    radius: 12
    color: Theme.cardFill

    ColumnLayout {
        anchors.centerIn: parent
        width: parent.width - 32
        spacing: 6
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: placeholder.face ? placeholder.face.emoji : ""
            font.pixelSize: 28
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: placeholder.face ? placeholder.face.title : ""
            font: Theme.headline
            color: Theme.primaryText
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 6
            Rectangle {
                implicitWidth: 7
                implicitHeight: 7
                radius: 3.5
                color: placeholder.face ? Theme.named(placeholder.face.statusColour) : "transparent"
            }
            TintedText {
                objectName: "placeholderStatus"
                text: placeholder.face ? placeholder.face.status : ""
                font: Theme.caption
                tint: placeholder.face ? Theme.named(placeholder.face.statusColour) : Theme.secondaryText
            }
        }
    }
}
