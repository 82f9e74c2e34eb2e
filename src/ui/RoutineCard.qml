import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// The routines learned for one tab: each suggestion with its two answers, each routine
// Autopilot runs with Stop, or, in the Boost tab's first week, how far learning has come.
// Draws nothing and takes no room while there is nothing to show.
ColumnLayout {
    id: card
    property string section: "boost"
    property QtObject model
    // The routines to show; none: the shared ones.
    property QtObject routines: null
    property bool geek: AppStorage.geekMode

    RoutineCardPresenter {
        id: p
        model: card.model
        routines: card.routines
        section: card.section
        geek: card.geek
    }

    // Whether there is anything to show; a host's slot reads it to give no room
    // (nor spacing) to a card that hides itself.
    readonly property bool shown: p.shown
    visible: shown
    spacing: 8
    Layout.fillWidth: true

    // A small button filled with `fill`, its title white where that reads on the fill.
    component FilledButton: SmallButton {
        id: filled
        property color fill: Theme.accentOrange
        tint: Theme.filledLabel(filled.contentItem.Ground.colour)
        background: Rectangle {
            implicitHeight: 20
            radius: 5
            color: filled.fill
            opacity: filled.down ? 0.75 : 1
        }
    }

    component SuggestionRow: Rectangle {
        id: suggestion
        property var row
        implicitHeight: box.implicitHeight + 20
        radius: 10
        color: Qt.rgba(Theme.accentOrange.r, Theme.accentOrange.g, Theme.accentOrange.b, 0.12)
        ColumnLayout {
            id: box
            x: 10
            y: 10
            width: suggestion.width - 20
            spacing: 6
            RowLayout {
                spacing: 4
                SymbolIcon { symbol: "sparkles"; size: 11; tint: Theme.accentOrange }
                TintedText {
                    text: "Learned this week"
                    font.pixelSize: Theme.captionSize
                    font.weight: Font.DemiBold
                    tint: Theme.accentOrange
                }
            }
            Text {
                Layout.fillWidth: true
                text: suggestion.row.title
                font.pixelSize: Theme.calloutSize
                font.weight: Font.DemiBold
                color: Theme.primaryText
                wrapMode: Text.Wrap
            }
            Text {
                Layout.fillWidth: true
                text: suggestion.row.detail
                font: Theme.caption
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
            RowLayout {
                spacing: 8
                FilledButton {
                    objectName: "acceptRoutine"
                    text: "Yes, do it automatically"
                    onClicked: p.accept(suggestion.row.id)
                }
                SmallButton {
                    objectName: "declineRoutine"
                    text: "No thanks"
                    onClicked: p.turnOff(suggestion.row.id)
                }
            }
        }
    }

    component RunningRow: RowLayout {
        id: running
        property var row
        spacing: 6
        SymbolIcon {
            Layout.preferredWidth: 16
            Layout.alignment: Qt.AlignTop
            symbol: "clock.badge.checkmark"
            size: 12
            tint: Theme.accentOrange
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 1
            Text {
                Layout.fillWidth: true
                text: running.row.title
                font: Theme.caption
                color: Theme.primaryText
                wrapMode: Text.Wrap
            }
            Text {
                visible: running.row.detail.length > 0
                Layout.fillWidth: true
                text: running.row.detail
                font: Theme.caption
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
        }
        Item { Layout.minimumWidth: 4 }
        LinkButton {
            objectName: "stopRoutine"
            Layout.alignment: Qt.AlignTop
            text: "Stop"
            tip: "Autopilot stops doing this"
            onClicked: p.turnOff(running.row.id)
        }
    }

    Text {
        objectName: "learningLine"
        visible: p.learningLine.length > 0
        Layout.fillWidth: true
        text: p.learningLine
        font: Theme.caption
        color: Theme.secondaryText
        wrapMode: Text.Wrap
    }

    Repeater {
        model: p.rows
        delegate: Loader {
            id: rowLoader
            required property var modelData
            Layout.fillWidth: true
            sourceComponent: modelData.suggested ? suggestionRow : runningRow
            Component { id: suggestionRow; SuggestionRow { row: rowLoader.modelData } }
            Component { id: runningRow; RunningRow { row: rowLoader.modelData } }
        }
    }
}
