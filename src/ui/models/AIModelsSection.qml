import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// Which local models fit this Mac, largest first, and what Ollama holds now.
Rectangle {
    id: card
    // The hub; a panel that loads the card by name sets it after creation.
    property QtObject model: null
    // The client and the library the app shows to its views; without them, the app's own.
    property QtObject ollama: typeof ollamaClient !== "undefined" ? ollamaClient : null
    property QtObject library: typeof modelLibrary !== "undefined" ? modelLibrary : null
    readonly property alias presenter: p

    AIModelsSectionPresenter {
        id: p
        model: card.model
        ollama: card.ollama
        library: card.library
    }

    // Each time the section comes on screen the model files are looked for again and
    // the server's settings in force are read back.
    Component.onCompleted: if (visible) p.appeared()
    onVisibleChanged: if (visible) p.appeared()

    implicitWidth: 360
    implicitHeight: column.implicitHeight + 24
    Layout.fillWidth: true
    radius: 12
    color: Theme.cardFill

    function tint(name) {
        return name === "green" ? Theme.green : name === "orange" ? Theme.orange : name === "blue" ? Theme.blue : Theme.red
    }

    ColumnLayout {
        id: column
        x: 12
        y: 12
        width: card.width - 24
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.alignment: Qt.AlignBaseline
                text: "AI models"
                font: Theme.headline
                color: Theme.primaryText
            }
            // The budget line takes the rest of the row, at its right end, so it is laid
            // out anew whatever its text becomes (it is empty until the hub is known).
            Text {
                objectName: "budgetLine"
                Layout.alignment: Qt.AlignBaseline
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                horizontalAlignment: Text.AlignRight
                elide: Text.ElideRight
                maximumLineCount: 1
                text: p.budgetLine
                font: Theme.caption
                color: Theme.secondaryText
            }
        }

        ColumnLayout {
            objectName: "tuningNote"
            Layout.fillWidth: true
            spacing: 3
            RowLayout {
                spacing: 4
                HoverHandler { id: tuningHover }
                ToolTip.visible: tuningHover.hovered
                ToolTip.delay: 600
                ToolTip.text: p.tuningHelp
                SymbolIcon {
                    symbol: "wand.and.stars"
                    size: 11
                    tint: tuningText.color
                }
                TintedText {
                    id: tuningText
                    text: p.tuningLabel
                    font.pixelSize: Theme.captionSize
                    font.weight: Font.DemiBold
                    tint: p.autopilotOn ? Theme.accentOrange : Theme.secondaryText
                }
            }
            RowLayout {
                objectName: "lastAction"
                visible: p.lastAction.length > 0
                Layout.fillWidth: true
                spacing: 4
                HoverHandler { id: actionHover }
                ToolTip.visible: actionHover.hovered
                ToolTip.delay: 600
                ToolTip.text: p.lastAction
                SymbolIcon { symbol: "checkmark.circle"; size: 11; tint: Theme.green }
                TintedText {
                    Layout.fillWidth: true
                    text: p.lastAction
                    font: Theme.caption
                    tint: Theme.green
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
        }

        ColumnLayout {
            objectName: "yourModels"
            Layout.fillWidth: true
            spacing: 6
            RowLayout {
                Layout.fillWidth: true
                Text {
                    text: "Your models"
                    font.pixelSize: Theme.calloutSize
                    font.weight: Font.DemiBold
                    color: Theme.primaryText
                }
                Item { Layout.fillWidth: true }
                BusyIndicator {
                    objectName: "scanning"
                    visible: p.scanning
                    running: p.scanning
                    Layout.preferredWidth: 14
                    Layout.preferredHeight: 14
                    padding: 0
                }
            }
            Text {
                visible: p.emptyText.length > 0
                Layout.fillWidth: true
                text: p.emptyText
                font: Theme.caption
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
            Repeater {
                objectName: "modelRows"
                model: p.rows
                RowLayout {
                    required property var modelData
                    objectName: "model-" + modelData.id
                    Layout.fillWidth: true
                    spacing: 6
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 1
                        Text {
                            Layout.fillWidth: true
                            text: modelData.name
                            font: Theme.caption
                            color: Theme.primaryText
                            elide: Text.ElideMiddle
                            maximumLineCount: 1
                        }
                        Text {
                            Layout.fillWidth: true
                            text: modelData.caption
                            font: Theme.caption2
                            color: Theme.secondaryText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                    }
                    Item { Layout.minimumWidth: 4 }
                    Rectangle {
                        id: capsule
                        readonly property color tone: card.tint(modelData.colour)
                        implicitWidth: badge.implicitWidth + 12
                        implicitHeight: badge.implicitHeight + 4
                        Layout.minimumWidth: implicitWidth
                        radius: height / 2
                        color: Qt.rgba(tone.r, tone.g, tone.b, 0.14)
                        HoverHandler { id: badgeHover }
                        ToolTip.visible: badgeHover.hovered
                        ToolTip.delay: 600
                        ToolTip.text: modelData.help
                        RowLayout {
                            id: badge
                            anchors.centerIn: parent
                            spacing: 3
                            SymbolIcon { symbol: modelData.symbol; size: 10; tint: capsule.tone }
                            TintedText {
                                text: modelData.badge
                                font.pixelSize: Theme.caption2Size
                                font.weight: Font.DemiBold
                                tint: capsule.tone
                            }
                        }
                    }
                }
            }
            LinkButton {
                objectName: "showAll"
                visible: p.showAllTitle.length > 0
                text: p.showAllTitle
                onClicked: p.toggleShowAll()
            }
        }

        ColumnLayout {
            objectName: "loaded"
            visible: p.running
            Layout.fillWidth: true
            spacing: 6
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.separator }
            Text {
                text: "Loaded"
                font.pixelSize: Theme.calloutSize
                font.weight: Font.DemiBold
                color: Theme.primaryText
            }
            Text {
                visible: p.loadedRows.length === 0
                text: p.noneLoadedText
                font: Theme.caption
                color: Theme.secondaryText
            }
            Repeater {
                model: p.loadedRows
                RowLayout {
                    required property var modelData
                    Layout.fillWidth: true
                    SymbolIcon { symbol: "brain.head.profile"; size: 14; tint: Theme.accentOrange }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 1
                        Text {
                            Layout.fillWidth: true
                            text: modelData.name
                            font: Theme.caption
                            color: Theme.primaryText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        Text { text: modelData.caption; font: Theme.caption2; color: Theme.secondaryText }
                    }
                }
            }
        }
    }
}
