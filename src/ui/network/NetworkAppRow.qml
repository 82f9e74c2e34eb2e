import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// One app of the Network tab: its icon, name, "New" badge and rates; in Geek mode the
// disclosure of its connections and a click that opens the Network Inspector.
ColumnLayout {
    id: row
    required property string appId
    required property string name
    required property int pid
    required property string iconSource
    required property bool isNew
    required property string downText
    required property string upText
    required property string tip
    required property bool expanded
    required property string disclosureTip
    required property string disclosureLabel
    required property bool details
    required property string summary
    required property string emptyText
    required property var connections
    property QtObject presenter
    property bool geek: false

    objectName: "appRow-" + appId
    spacing: 6

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 4
        Layout.bottomMargin: row.details ? 0 : 4
        spacing: 6

        AbstractButton {
            objectName: "disclosure-" + row.appId
            visible: row.geek
            implicitWidth: 14
            implicitHeight: 22
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: row.disclosureTip
            Accessible.name: row.disclosureLabel
            hoverEnabled: true
            contentItem: DisclosureChevron { open: row.expanded }
            background: Item {}
            onClicked: row.presenter.toggleExpanded(row.appId)
        }

        AbstractButton {
            id: rowButton
            objectName: "rowButton-" + row.appId
            Layout.fillWidth: true
            hoverEnabled: true
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: row.tip
            background: Item {}
            onClicked: row.presenter.activate(row.appId)
            contentItem: RowLayout {
                spacing: 8
                Item {
                    implicitWidth: 20
                    implicitHeight: 20
                    Image {
                        anchors.fill: parent
                        visible: row.iconSource !== ""
                        source: row.iconSource
                        sourceSize: Qt.size(40, 40)
                        fillMode: Image.PreserveAspectFit
                        smooth: true
                    }
                    SymbolIcon {
                        objectName: "gearIcon"
                        anchors.centerIn: parent
                        visible: row.iconSource === ""
                        symbol: "gearshape.2"
                        size: 16
                        tint: Theme.secondaryText
                    }
                }
                Text {
                    Layout.fillWidth: !row.isNew
                    Layout.maximumWidth: implicitWidth
                    Layout.minimumWidth: 20
                    text: row.name
                    font: Theme.callout
                    color: Theme.primaryText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Rectangle {
                    objectName: "newBadge"
                    visible: row.isNew
                    implicitWidth: badge.implicitWidth + 10
                    implicitHeight: badge.implicitHeight + 2
                    radius: height / 2
                    color: Qt.rgba(Theme.accentOrange.r, Theme.accentOrange.g, Theme.accentOrange.b, 0.25)
                    Text {
                        id: badge
                        anchors.centerIn: parent
                        text: "New"
                        font.pixelSize: Theme.caption2Size
                        font.weight: Font.DemiBold
                        color: Theme.primaryText
                    }
                }
                Item { Layout.fillWidth: true; Layout.minimumWidth: 4 }
                ColumnLayout {
                    spacing: 0
                    Text {
                        Layout.alignment: Qt.AlignRight
                        text: row.downText
                        font: Theme.caption2
                        color: Theme.secondaryText
                    }
                    Text {
                        Layout.alignment: Qt.AlignRight
                        text: row.upText
                        font: Theme.caption2
                        color: Theme.secondaryText
                    }
                }
            }
        }
    }

    ColumnLayout {
        objectName: "details-" + row.appId
        visible: row.details
        Layout.fillWidth: true
        Layout.leftMargin: 38
        Layout.bottomMargin: 4
        spacing: 4
        Text {
            Layout.fillWidth: true
            text: row.summary
            font: Theme.caption
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
        Text {
            visible: row.emptyText !== ""
            Layout.fillWidth: true
            text: row.emptyText
            font: Theme.caption
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
        Repeater {
            model: row.details ? row.connections : null
            RowLayout {
                id: connection
                required property string connId
                required property string remoteIP
                required property string title
                required property string detail
                required property bool blocked
                required property string buttonTitle
                required property string buttonTip
                objectName: "connection-" + connId
                Layout.fillWidth: true
                spacing: 6
                SymbolIcon {
                    Layout.preferredWidth: 14
                    symbol: connection.blocked ? "nosign" : "globe"
                    size: Theme.captionSize + 2
                    tint: connection.blocked ? Theme.red : Theme.secondaryText
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Text {
                        Layout.fillWidth: true
                        text: connection.title
                        font: Theme.caption
                        color: Theme.primaryText
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                    }
                    Text {
                        Layout.fillWidth: true
                        text: connection.detail
                        font: Theme.caption2
                        color: Theme.secondaryText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
                Item { Layout.minimumWidth: 4 }
                SmallButton {
                    objectName: "blockButton-" + connection.connId
                    text: connection.buttonTitle
                    font: Theme.caption2
                    padding: 1
                    leftPadding: 6
                    rightPadding: 6
                    hoverEnabled: true
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: connection.buttonTip
                    onClicked: connection.blocked ? row.presenter.unblock(connection.remoteIP)
                                                  : row.presenter.block(connection.remoteIP)
                }
            }
        }
    }
}
