import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// The "macOS system" card: system clutter outside the home folder, ticked and
// cleaned behind one password prompt, and purgeable space released on request.
Item {
    id: section
    // The button that last handed an item to the desktop.
    property Item opener: null
    // Left unset, the shared cleaner.
    property QtObject cleaner: null
    // The in-place confirmation is showing.
    property bool confirm: false

    readonly property alias presenter: p

    SystemCleanupPresenter {
        id: p
        cleaner: section.cleaner
    }
    Component.onCompleted: p.appeared()

    implicitWidth: 380
    implicitHeight: column.implicitHeight
    Layout.fillWidth: true

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        spacing: 8

        RowLayout {
            objectName: "systemHeader"
            Layout.fillWidth: true
            Text { text: "macOS system"; font: Theme.headline; color: Theme.primaryText }
            Item { Layout.fillWidth: true }
            RescanSlot {
                spinnerName: "systemSpinner"
                buttonName: "systemRescan"
                scanning: p.scanning
                onRescan: p.rescan()
            }
        }
        Text {
            Layout.fillWidth: true
            text: "macOS's own caches and leftovers outside your home folder. Asks for your password; files still go to the Trash."
            font: Theme.caption
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            RowLayout {
                objectName: "systemPurgeable"
                visible: p.showPurgeable
                Layout.fillWidth: true
                spacing: 8
                SymbolIcon {
                    Layout.preferredWidth: 16
                    symbol: "eye.slash"
                    size: Theme.calloutSize + 2
                    tint: Theme.secondaryText
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 1
                    Text { text: "Purgeable space"; font: Theme.callout; color: Theme.primaryText }
                    Text {
                        Layout.fillWidth: true
                        text: "Held by macOS and freed by itself when an app needs room"
                        font: Theme.caption
                        color: Theme.secondaryText
                        wrapMode: Text.Wrap
                    }
                }
                Text { text: p.purgeableText; font: Theme.callout; color: Theme.secondaryText }
                SmallButton {
                    id: freeButton
                    objectName: "systemFreePurgeable"
                    text: p.freeTitle
                    enabled: p.freeEnabled
                    onClicked: p.freePurgeable()
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: "Asks macOS to release it now, by thinning out Time Machine's local snapshots. Asks for your password. Your backups on the backup disk aren't touched."
                }
            }
            RowLayout {
                objectName: "systemAccess"
                visible: p.showAccess
                Layout.fillWidth: true
                spacing: 8
                SymbolIcon {
                    Layout.alignment: Qt.AlignTop
                    Layout.preferredWidth: 16
                    symbol: "lock.shield"
                    size: Theme.calloutSize + 2
                    tint: Theme.red
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Text {
                        Layout.fillWidth: true
                        text: "Without Full Disk Access, Mail, Safari, Messages and other apps' data can't be measured or cleaned, so it shows up as hidden space."
                        font: Theme.caption
                        color: Theme.primaryText
                        wrapMode: Text.Wrap
                    }
                    SmallButton {
                        text: "Give Full Disk Access"
                        onClicked: p.openAccessSettings()
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        ToolTip.text: "Opens System Settings › Privacy & Security › Full Disk Access. Turn on Tavimo+ there, then scan again."
                    }
                }
            }
        }

        Text {
            objectName: "systemNothing"
            visible: p.showNothing
            text: "Nothing to clean up here right now."
            font: Theme.callout
            color: Theme.secondaryText
        }

        Repeater {
            model: p.items
            RowLayout {
                id: row
                required property var modelData
                objectName: "systemItemRow"
                Layout.fillWidth: true
                spacing: 8
                HoverHandler { id: rowHover }
                ToolTip.visible: rowHover.hovered
                ToolTip.delay: 600
                ToolTip.text: row.modelData.help
                CheckBox {
                    objectName: "systemItemTick"
                    checked: row.modelData.selected
                    Accessible.name: row.modelData.name
                    padding: 0
                    onToggled: p.setSelected(row.modelData.id, checked)
                    indicator: Rectangle {
                        implicitWidth: 14
                        implicitHeight: 14
                        radius: 3
                        color: parent.checked ? Theme.accent : "transparent"
                        border.width: parent.checked ? 0 : 1
                        border.color: Theme.secondaryText
                        SymbolIcon {
                            anchors.centerIn: parent
                            visible: parent.parent.checked
                            symbol: "checkmark"
                            size: 11
                            tint: "white"
                        }
                    }
                }
                SymbolIcon {
                    Layout.preferredWidth: 16
                    symbol: row.modelData.icon
                    size: Theme.calloutSize + 2
                    tint: Theme.secondaryText
                }
                Text {
                    text: row.modelData.name
                    font: Theme.callout
                    color: Theme.primaryText
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                Text { text: row.modelData.sizeText; font: Theme.callout; color: Theme.secondaryText }
                MapSymbolButton {
                    id: revealButton
                    objectName: "systemReveal"
                    visible: row.modelData.hasFiles
                    symbol: "eye"
                    tip: DesktopWords.showFilesIn
                    failure: section.opener === revealButton ? p.openFailure : ""
                    onClicked: {
                        section.opener = revealButton
                        p.revealFiles(row.modelData.id)
                    }
                }
            }
        }

        Button {
            id: cleanButton
            objectName: "systemClean"
            visible: !section.confirm && p.hasItems
            Layout.fillWidth: true
            enabled: p.cleanEnabled
            text: p.cleanTitle
            onClicked: section.confirm = true
            contentItem: Text {
                text: cleanButton.text
                font.pixelSize: Theme.bodySize
                color: Theme.primaryText
                opacity: cleanButton.enabled ? 1 : 0.45
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                implicitHeight: 28
                radius: 6
                color: Qt.rgba(Theme.primaryText.r, Theme.primaryText.g, Theme.primaryText.b, cleanButton.down ? 0.18 : 0.08)
                border.width: 1
                border.color: Qt.rgba(Theme.primaryText.r, Theme.primaryText.g, Theme.primaryText.b, 0.14)
            }
        }

        ColumnLayout {
            objectName: "systemConfirm"
            visible: section.confirm
            Layout.fillWidth: true
            spacing: 3
            Text {
                text: "You're about to clean:"
                font.pixelSize: Theme.calloutSize
                font.weight: Font.DemiBold
                color: Theme.primaryText
            }
            Repeater {
                model: p.confirmLines
                Text {
                    required property string modelData
                    Layout.fillWidth: true
                    text: modelData
                    font: Theme.caption
                    color: Theme.primaryText
                    wrapMode: Text.Wrap
                }
            }
            Text {
                Layout.fillWidth: true
                text: "Check them with the eye buttons first if you're not sure. macOS will ask for your password."
                font: Theme.caption
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
        }
        RowLayout {
            visible: section.confirm
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            SmallButton {
                objectName: "systemConfirmCancel"
                text: "Cancel"
                onClicked: section.confirm = false
            }
            Button {
                id: confirmClean
                objectName: "systemConfirmClean"
                text: "Clean"
                font: Theme.caption
                padding: 3
                leftPadding: 12
                rightPadding: 12
                onClicked: {
                    section.confirm = false
                    p.clean()
                }
                contentItem: TintedText {
                    text: confirmClean.text
                    font: confirmClean.font
                    tint: Theme.filledLabel(Ground.colour)
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitHeight: 20
                    radius: 5
                    color: Theme.accentOrange
                    opacity: confirmClean.down ? 0.8 : 1
                }
            }
        }

        Text {
            objectName: "systemMessage"
            visible: p.message.length > 0
            Layout.fillWidth: true
            text: p.message
            font: Theme.caption
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
    }
}
