import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// A plain button drawn with a bundle picture and an optional caption under it.
AbstractButton {
    id: button
    // The picture's source (see PanelKit.bundleImage).
    property string image
    property string title
    property var caption: undefined
    property var tip: undefined
    property bool selected: false
    property bool dimWhenOff: false
    readonly property bool lit: PanelKit.artButtonLit(selected, dimWhenOff)

    padding: 0
    hoverEnabled: true
    Accessible.name: title
    Accessible.checked: selected
    ToolTip.visible: hovered
    ToolTip.text: PanelKit.artButtonTip(title, tip)
    ToolTip.delay: 600

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    contentItem: ColumnLayout {
        id: column
        spacing: 2
        opacity: button.lit ? 1 : 0.6
        Behavior on opacity { SpringAnimation { spring: 4; damping: 0.6 } }
        Image {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.alignment: Qt.AlignHCenter
            // Half the saturation while not lit.
            source: button.lit ? button.image : PanelKit.dimmedImage(button.image)
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
        }
        Text {
            Layout.fillWidth: true
            visible: button.caption !== undefined && button.caption !== null
            text: visible ? button.caption : ""
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: Theme.caption2Size
            color: Theme.secondaryText
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }
    background: Item {}
}
