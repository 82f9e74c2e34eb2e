import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// The left column of the Network Inspector: search, the "Show" and "Group by" pickers,
// the list of apps with their domains and servers (or of domain and country groups),
// the traffic chart and the whole machine's rates. The list is one flat model built
// lazily; every row's text and highlight come from the presenter.
ColumnLayout {
    id: column
    property QtObject inspector

    implicitWidth: 310
    implicitHeight: 520
    spacing: 0

    InspectorListPresenter {
        id: p
        inspector: column.inspector
    }

    readonly property color selectedFill: Qt.rgba(Theme.primaryText.r, Theme.primaryText.g, Theme.primaryText.b, 0.1)

    component Chevron: DisclosureChevron {
        Layout.preferredWidth: 10
    }
    component Divider: Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Theme.separator
    }
    component Secondary: Text {
        color: Theme.secondaryText
        font.pixelSize: Theme.captionSize
        maximumLineCount: 1
    }

    // 1. Search.
    RowLayout {
        Layout.fillWidth: true
        Layout.margins: 10
        spacing: 6
        SymbolIcon {
            symbol: "magnifyingglass"
            size: 14
            tint: Theme.secondaryText
        }
        TextField {
            id: searchField
            objectName: "searchField"
            Layout.fillWidth: true
            placeholderText: "Search apps, domains, addresses"
            placeholderTextColor: Theme.secondaryText
            font: Theme.body
            color: Theme.primaryText
            padding: 0
            selectByMouse: true
            background: Item {}
            text: column.inspector ? column.inspector.search : ""
            onTextEdited: if (column.inspector) column.inspector.search = text
        }
        AbstractButton {
            objectName: "clearSearch"
            visible: searchField.text !== ""
            padding: 2
            Accessible.name: "Clear search"
            contentItem: SymbolIcon {
                symbol: "xmark.circle.fill"
                size: 14
                tint: Theme.secondaryText
            }
            background: Item {}
            onClicked: column.inspector.search = ""
        }
    }

    // 2. "Show": the activity window.
    SegmentedPicker {
        objectName: "showPicker"
        Layout.fillWidth: true
        Layout.leftMargin: 10
        Layout.rightMargin: 10
        Layout.bottomMargin: 8
        titles: ["Now", "1 hour", "All"]
        currentIndex: column.inspector ? column.inspector.activity : 2
        onActivated: index => column.inspector.activity = index
        HoverHandler { id: showHover }
        ToolTip.visible: showHover.hovered
        ToolTip.delay: 600
        ToolTip.text: "Now: connections in the last 30 seconds · 1 hour · All: since Tavimo started watching"
    }

    // 3. "Group by".
    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 10
        Layout.rightMargin: 10
        Layout.bottomMargin: 8
        spacing: 8
        HoverHandler { id: groupHover }
        ToolTip.visible: groupHover.hovered
        ToolTip.delay: 600
        ToolTip.text: "Group the list by app, by domain, or by the country the servers are in"
        Text {
            text: "Group by"
            font: Theme.body
            color: Theme.primaryText
        }
        SegmentedPicker {
            objectName: "groupPicker"
            Layout.fillWidth: true
            titles: ["App", "Domain", "Country"]
            currentIndex: column.inspector ? column.inspector.grouping : 0
            onActivated: index => column.inspector.grouping = index
        }
    }

    Divider {}

    // 5. The list.
    ListView {
        id: list
        objectName: "inspectorList"
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        spacing: 2
        topMargin: 6
        bottomMargin: 6
        boundsBehavior: Flickable.StopAtBounds
        model: p.rows
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }

        delegate: Loader {
            id: rowLoader
            required property string kind
            required property int indent
            required property string itemId
            required property string title
            required property string subtitle
            required property string symbol
            required property string iconSource
            required property bool selected
            required property bool expanded
            required property string bytes
            required property string count
            width: ListView.view.width - 12
            x: 6
            sourceComponent: kind === "app" ? appRow
                           : kind === "domain" ? domainRow
                           : kind === "server" ? serverRow
                           : kind === "group" ? groupRow : emptyRow
        }
    }

    Component {
        id: appRow
        AbstractButton {
            id: b
            readonly property Item r: parent
            objectName: "appRow-" + r.itemId
            leftPadding: 10 + r.indent
            rightPadding: 10
            topPadding: 6
            bottomPadding: 6
            background: Rectangle {
                x: b.r.indent
                width: b.width - b.r.indent
                radius: 6
                color: b.r.selected ? Qt.rgba(Theme.accentOrange.r, Theme.accentOrange.g, Theme.accentOrange.b, 0.22)
                                    : "transparent"
            }
            contentItem: RowLayout {
                spacing: 8
                Chevron { open: b.r.expanded }
                Item {
                    implicitWidth: 22
                    implicitHeight: 22
                    Image {
                        anchors.fill: parent
                        visible: b.r.iconSource !== ""
                        source: b.r.iconSource
                        sourceSize: Qt.size(44, 44)
                        fillMode: Image.PreserveAspectFit
                        smooth: true
                    }
                    SymbolIcon {
                        anchors.centerIn: parent
                        visible: b.r.iconSource === ""
                        symbol: b.r.symbol
                        size: 18
                        tint: Theme.secondaryText
                    }
                }
                Text {
                    Layout.fillWidth: true
                    text: b.r.title
                    font.pixelSize: Theme.bodySize
                    font.weight: b.r.selected ? Font.DemiBold : Font.Normal
                    color: Theme.primaryText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Secondary { text: b.r.count }
            }
            onClicked: p.clickApp(r.itemId)
        }
    }

    Component {
        id: domainRow
        AbstractButton {
            id: b
            readonly property Item r: parent
            objectName: "domainRow-" + r.itemId
            leftPadding: 34
            rightPadding: 10
            topPadding: 4
            bottomPadding: 4
            background: Rectangle {
                radius: 6
                color: b.r.selected ? column.selectedFill : "transparent"
            }
            contentItem: RowLayout {
                spacing: 6
                Chevron { open: b.r.expanded }
                SymbolIcon {
                    objectName: "domainSymbol"
                    symbol: b.r.symbol
                    size: 14
                    tint: Theme.secondaryText
                }
                Text {
                    Layout.fillWidth: true
                    text: b.r.title
                    font: Theme.body
                    color: Theme.primaryText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Secondary {
                    visible: b.r.bytes !== ""
                    text: b.r.bytes
                    font.pixelSize: Theme.caption2Size
                }
                Secondary { text: b.r.count }
            }
            onClicked: p.clickDomain(r.itemId)
            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: {
                    domainMenu.domain = b.r.itemId
                    domainMenu.popup()
                }
            }
        }
    }

    Component {
        id: serverRow
        AbstractButton {
            id: b
            readonly property Item r: parent
            objectName: "serverRow-" + r.itemId
            leftPadding: 62
            rightPadding: 10
            topPadding: 3
            bottomPadding: 3
            background: Rectangle {
                radius: 6
                color: b.r.selected ? column.selectedFill : "transparent"
            }
            contentItem: RowLayout {
                spacing: 6
                SymbolIcon {
                    objectName: "serverStatus"
                    Layout.preferredWidth: 12
                    symbol: b.r.symbol
                    size: b.r.symbol === "nosign" ? 11 : 5
                    tint: b.r.symbol === "nosign" ? Theme.red : Theme.secondaryText
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Text {
                        Layout.fillWidth: true
                        text: b.r.title
                        font: Theme.callout
                        color: Theme.primaryText
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                    }
                    Secondary {
                        Layout.fillWidth: true
                        visible: b.r.subtitle !== ""
                        text: b.r.subtitle
                        font.pixelSize: Theme.caption2Size
                        elide: Text.ElideRight
                    }
                }
                Secondary {
                    visible: b.r.bytes !== ""
                    text: b.r.bytes
                    font.pixelSize: Theme.caption2Size
                }
            }
            onClicked: p.clickServer(r.itemId)
        }
    }

    Component {
        id: groupRow
        AbstractButton {
            id: b
            readonly property Item r: parent
            objectName: "groupRow-" + r.itemId
            leftPadding: 10
            rightPadding: 10
            topPadding: 6
            bottomPadding: 6
            background: Item {}
            contentItem: RowLayout {
                spacing: 8
                Chevron { open: b.r.expanded }
                SymbolIcon {
                    Layout.preferredWidth: 22
                    symbol: b.r.symbol
                    size: 15
                    tint: Theme.secondaryText
                }
                Text {
                    Layout.fillWidth: true
                    text: b.r.title
                    font: Theme.body
                    color: Theme.primaryText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Secondary { text: b.r.count }
            }
            onClicked: p.clickGroup(r.itemId)
        }
    }

    Component {
        id: emptyRow
        Text {
            readonly property Item r: parent
            objectName: "emptyText"
            leftPadding: 6
            rightPadding: 6
            topPadding: 12
            bottomPadding: 12
            text: r.title
            font: Theme.callout
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
    }

    Menu {
        id: domainMenu
        property string domain
        Instantiator {
            model: p.domainMenu(domainMenu.domain)
            delegate: MenuItem {
                required property int index
                required property string modelData
                text: modelData
                onTriggered: p.domainMenuChosen(domainMenu.domain, index)
            }
            onObjectAdded: (index, object) => domainMenu.insertItem(index, object)
            onObjectRemoved: (index, object) => domainMenu.removeItem(object)
        }
    }

    Divider {}

    // 7. The traffic chart of the inspected app, else of the whole machine.
    TrafficChart {
        objectName: "trafficChart"
        Layout.fillWidth: true
        Layout.leftMargin: 10
        Layout.rightMargin: 10
        Layout.topMargin: 8
        inspector: column.inspector
        key: p.chartKey
    }

    // 8. The whole machine's rates and the rules.
    RowLayout {
        objectName: "statusLine"
        Layout.fillWidth: true
        Layout.margins: 10
        spacing: 14
        RowLayout {
            spacing: 3
            SymbolIcon { symbol: "arrow.up"; size: 11; tint: ChartKit.paletteColor(Theme.dark, 1) }
            TintedText {
                objectName: "upRate"
                text: p.upText
                font.pixelSize: Theme.captionSize
                tint: ChartKit.paletteColor(Theme.dark, 1)
            }
        }
        RowLayout {
            spacing: 3
            SymbolIcon { symbol: "arrow.down"; size: 11; tint: ChartKit.paletteColor(Theme.dark, 0) }
            TintedText {
                objectName: "downRate"
                text: p.downText
                font.pixelSize: Theme.captionSize
                tint: ChartKit.paletteColor(Theme.dark, 0)
            }
        }
        Item { Layout.fillWidth: true }
        SmallButton {
            objectName: "rulesButton"
            text: "Rules…"
            hoverEnabled: true
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: "Every block rule"
            onClicked: p.showRules()
        }
        Secondary { text: "Whole Mac" }
    }
}
