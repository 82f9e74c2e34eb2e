import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// The right-hand pane of the Network Inspector: the inspected app's icon and name, what
// it sent and received, who it is (path, code identity, signer, user), then one section:
// the selected server, the selected domain, or the app's connections. Without an app,
// only a sentence saying where to start.
Item {
    id: root
    property QtObject inspector

    implicitWidth: 340
    implicitHeight: p.hasApp ? content.implicitHeight + 36 : empty.implicitHeight + 48

    InspectorDetailPresenter {
        id: p
        inspector: root.inspector
    }

    // A block of the pane: its title, a rule, then its rows and whatever follows them.
    // What an instance declares inside it comes after the rows.
    component Block: ColumnLayout {
        id: block
        property string title
        property var rows: []
        Layout.fillWidth: true
        spacing: 8
        Text {
            text: block.title
            font: Theme.headline
            color: Theme.primaryText
            Layout.fillWidth: true
            wrapMode: Text.Wrap
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.separator
        }
        Repeater {
            model: block.rows
            InspectorDetailRow {
                required property var modelData
                label: modelData.label
                value: modelData.value
            }
        }
    }

    // Bytes one way: the arrow and the count in the chip's colour, on a tint of it.
    component Chip: Rectangle {
        id: chip
        property string symbol
        property string word
        property string bytes
        property color tint
        implicitWidth: chipRow.implicitWidth + 24
        implicitHeight: chipRow.implicitHeight + 16
        radius: 8
        color: Qt.rgba(tint.r, tint.g, tint.b, 0.15)
        Accessible.role: Accessible.StaticText
        Accessible.name: word + " " + bytes
        RowLayout {
            id: chipRow
            anchors.centerIn: parent
            spacing: 6
            SymbolIcon {
                symbol: chip.symbol
                size: Theme.headlineSize + 2
                tint: chip.tint
            }
            Item { implicitWidth: 2 }
            TintedText {
                text: chip.bytes
                font.pixelSize: Theme.title3Size
                font.weight: Font.DemiBold
                tint: chip.tint
            }
        }
    }

    // A view of another part placed by name; it takes no room while it hides itself.
    component Slot: Loader {
        property string view
        property string address
        Layout.fillWidth: true
        // The item goes before the status leaves Ready when the slot is switched off.
        visible: status === Loader.Ready && item !== null && item.shown !== false
        Layout.preferredHeight: status === Loader.Ready && item !== null && item.visible ? item.implicitHeight : 0
        source: PanelKit.viewSource(view)
        onLoaded: {
            if (item.hasOwnProperty("inspector")) item.inspector = Qt.binding(() => root.inspector)
            if (item.hasOwnProperty("address")) item.address = Qt.binding(() => address)
        }
    }

    component HelpButton: SmallButton {
        property string help
        hoverEnabled: true
        ToolTip.visible: hovered && help !== ""
        ToolTip.delay: 600
        ToolTip.text: help
    }

    Text {
        id: empty
        objectName: "emptyText"
        visible: !p.hasApp
        x: 24
        y: 24
        width: root.width - 48
        text: p.emptyText
        font: Theme.body
        color: Theme.secondaryText
        wrapMode: Text.Wrap
    }

    ColumnLayout {
        id: content
        visible: p.hasApp
        x: 18
        y: 18
        width: root.width - 36
        spacing: 16

        RowLayout {
            objectName: "appHeader"
            Layout.fillWidth: true
            spacing: 12
            Item {
                implicitWidth: 44
                implicitHeight: 44
                Image {
                    anchors.fill: parent
                    visible: p.iconSource !== ""
                    source: p.iconSource
                    sourceSize: Qt.size(88, 88)
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                }
                SymbolIcon {
                    objectName: "gearIcon"
                    anchors.centerIn: parent
                    visible: p.iconSource === ""
                    symbol: "gearshape.2"
                    size: 36
                    tint: Theme.secondaryText
                }
            }
            Text {
                Layout.fillWidth: true
                Layout.fillHeight: true
                verticalAlignment: Text.AlignVCenter
                text: p.appName
                font.pixelSize: Theme.title2Size
                font.bold: true
                color: Theme.primaryText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }

        RowLayout {
            objectName: "trafficChips"
            spacing: 8
            Chip {
                objectName: "sentChip"
                symbol: "arrow.up"
                word: "Sent"
                bytes: p.sentText
                tint: ChartKit.paletteColor(Theme.dark, 1)
            }
            Chip {
                objectName: "receivedChip"
                symbol: "arrow.down"
                word: "Received"
                bytes: p.receivedText
                tint: ChartKit.paletteColor(Theme.dark, 0)
            }
        }

        Block {
            objectName: "processBlock"
            title: "Process"
            rows: p.processRows
            HelpButton {
                objectName: "showInFinder"
                visible: p.canShowInFinder
                text: DesktopWords.showIn
                onClicked: p.showInFinder()
            }
            Text {
                objectName: "showInFailure"
                visible: p.canShowInFinder && p.openFailure.length > 0
                Layout.fillWidth: true
                text: p.openFailure
                font: Theme.caption
                color: Theme.primaryText
                wrapMode: Text.Wrap
            }
        }

        Block {
            objectName: "sectionBlock"
            title: p.sectionTitle
            rows: p.sectionRows

            Slot {
                objectName: "singleRouteSlot"
                active: p.section === "server" && p.serverIsPublic
                view: "SingleRouteControl"
                address: p.serverAddress
            }
            HelpButton {
                objectName: "blockServer"
                visible: p.section === "server"
                text: p.blockLabel
                help: p.blockHelp
                onClicked: p.toggleServerBlock()
            }
            HelpButton {
                objectName: "blockDomain"
                visible: p.section === "server" && p.domainBlockLabel !== ""
                text: p.domainBlockLabel
                help: p.domainBlockHelp
                onClicked: p.blockDomain()
            }
            Text {
                objectName: "sectionNote"
                Layout.fillWidth: true
                visible: p.sectionNote !== ""
                text: p.sectionNote
                font: Theme.caption
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
            Slot {
                objectName: "traceAllSlot"
                active: p.section === "connections"
                view: "TraceAllControl"
            }
        }
    }
}
