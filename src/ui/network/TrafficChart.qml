import QtQuick
import QtQuick.Layouts
import Tavimo

// Sent and received bytes of one app (or of the whole machine, key "*") over the last
// hour, 24 hours or 7 days: two totals, the bars, and a line that names the range or,
// under the pointer, one slot's time and bytes. The range is the inspector's.
ColumnLayout {
    id: chart
    property QtObject inspector
    property string key: "*"
    // The slot under the pointer, -1 for none; kept across range changes.
    property int hovered: -1

    spacing: 6

    TrafficChartPresenter {
        id: p
        inspector: chart.inspector
        key: chart.key
        hovered: chart.hovered
    }

    component Pill: Rectangle {
        id: pill
        property string symbol
        property string word
        property string total
        property color tint
        // Both stretch and share the row; a total that needs more than half of it takes
        // its room from the other pill, never from its own text.
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.minimumWidth: pillRow.implicitWidth + 16
        implicitHeight: pillRow.implicitHeight + 10
        radius: 7
        color: Qt.rgba(tint.r, tint.g, tint.b, 0.16)
        RowLayout {
            id: pillRow
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            spacing: 4
            SymbolIcon { symbol: pill.symbol; size: 12; tint: pill.tint }
            TintedText { text: pill.word; font: Theme.caption; tint: pill.tint }
            Item { Layout.fillWidth: true; Layout.minimumWidth: 4 }
            TintedText {
                objectName: pill.word + "Total"
                text: pill.total
                font.pixelSize: Theme.calloutSize
                font.weight: Font.DemiBold
                tint: pill.tint
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        Pill { symbol: "arrow.up"; word: "sent"; total: p.sentText; tint: Qt.rgba(0.93, 0.42, 0.82, 1) }
        Pill { symbol: "arrow.down"; word: "received"; total: p.receivedText; tint: Qt.rgba(0.36, 0.62, 1.0, 1) }
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 70
        radius: 6
        color: Qt.rgba(Theme.primaryText.r, Theme.primaryText.g, Theme.primaryText.b, 0.04)
        TrafficChartBars {
            id: bars
            objectName: "trafficBars"
            anchors.fill: parent
            chart: p
            baselineColor: Qt.rgba(Theme.secondaryText.r, Theme.secondaryText.g, Theme.secondaryText.b,
                                   Theme.secondaryText.a * 0.3)
            HoverHandler {
                id: hover
                onPointChanged: if (hovered) chart.hovered = p.hoverIndex(point.position.x, bars.width)
                onHoveredChanged: if (!hovered) chart.hovered = -1
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Text {
            objectName: "chartFooter"
            Layout.fillWidth: true
            text: p.footerText
            font: Theme.caption
            color: Theme.secondaryText
            // A week's slot with its date takes two lines rather than losing its bytes.
            wrapMode: Text.Wrap
        }
        SegmentedPicker {
            objectName: "rangePicker"
            Layout.preferredWidth: 130
            titles: ["1h", "24h", "1w"]
            currentIndex: chart.inspector ? chart.inspector.chartRange : 0
            onActivated: index => chart.inspector.chartRange = index
        }
    }
}
