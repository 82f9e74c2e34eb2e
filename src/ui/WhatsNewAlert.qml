import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// The alert shown once after the app was updated: the new version's release notes.
Rectangle {
    id: alert
    property string message
    property string notes
    signal done()

    color: palette.window
    implicitWidth: column.implicitWidth + 2 * 20
    implicitHeight: column.implicitHeight + 2 * 20

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 20
        spacing: 8
        Text { text: alert.message; font: Theme.headline; color: Theme.primaryText }
        Text { text: "Tavimo+ was updated. Here's what changed:"; font: Theme.callout; color: Theme.primaryText }
        ScrollView {
            id: scroll
            implicitWidth: 380
            implicitHeight: 200
            ScrollBar.vertical.policy: ScrollBar.AsNeeded
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            background: Rectangle {
                color: palette.base
                border.width: 1
                border.color: Qt.rgba(Theme.primaryText.r, Theme.primaryText.g, Theme.primaryText.b, 0.25)
            }
            TextArea {
                objectName: "notes"
                width: scroll.availableWidth
                text: alert.notes
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font.pixelSize: 12
                padding: 6
                color: Theme.primaryText
                background: null
            }
        }
        Button {
            Layout.alignment: Qt.AlignRight
            text: "OK"
            onClicked: alert.done()
        }
    }
}
