import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// The rules window's content: the sidebar of filters, groups and blocklists; the rule
// column with its search bar, header, list and apply bar; the detail pane of the
// selected rule or blocklist; and the two sheets. Every edit goes to the rule book.
Rectangle {
    id: view
    // None: the shared ones.
    property QtObject book: null
    property QtObject net: null
    readonly property alias presenter: p

    implicitWidth: 1000
    implicitHeight: 600
    color: Theme.windowBackground

    RulesViewPresenter {
        id: p
        book: view.book
        net: view.net
    }
    Component.onCompleted: p.refresh()

    // Without a title bar (a session with no window manager) this is the way to close
    // the window. An open sheet, being modal, takes the keys first.
    Shortcut {
        sequence: "Ctrl+W"
        onActivated: view.Window.window.close()
    }

    readonly property color selectedFill: Qt.rgba(Theme.accentOrange.r, Theme.accentOrange.g, Theme.accentOrange.b, 0.22)
    function primaryAt(alpha) { return Qt.rgba(Theme.primaryText.r, Theme.primaryText.g, Theme.primaryText.b, alpha) }

    // --- pieces ---

    component Divider: Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Theme.separator
    }
    component VDivider: Rectangle {
        Layout.fillHeight: true
        implicitWidth: 1
        color: Theme.separator
    }
    component SectionTitle: Text {
        font: Theme.headline
        color: Theme.primaryText
        leftPadding: 12
        rightPadding: 12
        topPadding: 14
        bottomPadding: 4
    }
    // A button at the regular size; `prominent` fills it with the accent colour.
    component PushButton: Button {
        id: push
        property bool prominent: false
        property string tip
        font: Theme.callout
        padding: 4
        leftPadding: 12
        rightPadding: 12
        hoverEnabled: true
        ToolTip.visible: tip !== "" && hovered
        ToolTip.delay: 600
        ToolTip.text: tip
        contentItem: TintedText {
            text: push.text
            font: push.font
            tint: Theme.buttonLabel(push.prominent ? Theme.filledLabel(Ground.colour) : Theme.primaryText, push.enabled)
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            implicitHeight: 24
            radius: 6
            color: push.prominent ? (push.down ? Qt.darker(Theme.accent, 1.15) : Theme.accent)
                                  : view.primaryAt(push.down ? 0.18 : 0.08)
            border.width: push.prominent ? 0 : 1
            border.color: view.primaryAt(0.14)
            opacity: push.enabled ? 1 : 0.5
        }
    }
    // A borderless button showing one symbol.
    component SymbolButton: AbstractButton {
        id: symbolButton
        property string symbol
        property color tint: Theme.secondaryText
        property real size: 14
        property string tip
        padding: 2
        hoverEnabled: true
        ToolTip.visible: tip !== "" && hovered
        ToolTip.delay: 600
        ToolTip.text: tip
        contentItem: SymbolIcon {
            symbol: symbolButton.symbol
            size: symbolButton.size
            tint: symbolButton.tint
            opacity: symbolButton.down ? 0.6 : 1
        }
        background: Item {}
    }
    // A checkbox without a title, with a tooltip when one is given.
    component Box: SmallCheckBox {
        id: box
        property string tip
        hoverEnabled: true
        ToolTip.visible: tip !== "" && hovered
        ToolTip.delay: 600
        ToolTip.text: tip
    }
    component Field: TextField {
        font: Theme.body
        color: Theme.primaryText
        placeholderTextColor: Theme.secondaryText
        selectByMouse: true
        leftPadding: 6
        rightPadding: 6
        topPadding: 4
        bottomPadding: 4
        background: Rectangle {
            radius: 5
            color: Theme.palette.base
            border.width: 1
            border.color: view.primaryAt(0.2)
        }
    }
    component DetailRow: RowLayout {
        property string label
        property string value
        Layout.fillWidth: true
        spacing: 8
        Text {
            Layout.preferredWidth: 60
            Layout.alignment: Qt.AlignTop
            text: parent.label
            font: Theme.caption
            color: Theme.secondaryText
        }
        Text {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            text: parent.value
            font: Theme.caption
            color: Theme.primaryText
            wrapMode: Text.Wrap
        }
    }
    component SymbolLabel: RowLayout {
        property string symbol
        property string title
        spacing: 6
        SymbolIcon {
            symbol: parent.symbol
            size: Theme.title3Size
        }
        Text {
            Layout.fillWidth: true
            text: parent.title
            font.pixelSize: Theme.title3Size
            font.bold: true
            color: Theme.primaryText
            wrapMode: Text.Wrap
        }
    }

    // --- body ---

    RowLayout {
        anchors.fill: parent
        spacing: 0

        // Sidebar: filters, groups, blocklists.
        Rectangle {
            objectName: "sidebar"
            Layout.preferredWidth: 210
            Layout.fillHeight: true
            color: view.primaryAt(0.03)
            clip: true

            ColumnLayout {
                anchors.fill: parent
                spacing: 2

                Text {
                    text: "Rules"
                    font: Theme.headline
                    color: Theme.primaryText
                    leftPadding: 12
                    rightPadding: 12
                    topPadding: 14
                    bottomPadding: 6
                }
                Repeater {
                    model: p.filterRows
                    AbstractButton {
                        id: filterRow
                        required property int index
                        required property var modelData
                        objectName: "filterRow"
                        Layout.fillWidth: true
                        Layout.leftMargin: 6
                        Layout.rightMargin: 6
                        leftPadding: 10
                        rightPadding: 10
                        topPadding: 6
                        bottomPadding: 6
                        contentItem: RowLayout {
                            spacing: 8
                            SymbolIcon {
                                Layout.preferredWidth: 18
                                symbol: filterRow.modelData.symbol
                                size: 14
                                tint: Theme.named(filterRow.modelData.colour)
                            }
                            Text {
                                text: filterRow.modelData.title
                                font: Theme.body
                                color: Theme.primaryText
                            }
                            Item { Layout.fillWidth: true }
                            Text {
                                text: filterRow.modelData.count
                                font: Theme.caption
                                color: Theme.secondaryText
                            }
                        }
                        background: Rectangle {
                            radius: 7
                            color: filterRow.modelData.selected ? view.selectedFill : "transparent"
                        }
                        onClicked: p.chooseFilter(index)
                    }
                }

                SectionTitle {
                    visible: p.groupRows.length > 0
                    text: "Groups"
                }
                Repeater {
                    model: p.groupRows
                    Rectangle {
                        id: groupRow
                        required property var modelData
                        objectName: "groupRow"
                        Layout.fillWidth: true
                        Layout.leftMargin: 6
                        Layout.rightMargin: 6
                        implicitHeight: groupLine.implicitHeight + 8
                        radius: 7
                        color: modelData.selected ? view.selectedFill : "transparent"
                        RowLayout {
                            id: groupLine
                            anchors.fill: parent
                            anchors.leftMargin: 10
                            anchors.rightMargin: 10
                            spacing: 6
                            Box {
                                isOn: groupRow.modelData.on
                                tip: "Turn every rule in this group on or off together"
                                onSwitched: on => p.switchGroup(groupRow.modelData.name, on)
                            }
                            AbstractButton {
                                Layout.fillWidth: true
                                contentItem: RowLayout {
                                    spacing: 6
                                    SymbolIcon { symbol: "folder.fill"; size: 13; tint: Theme.blue }
                                    Text {
                                        Layout.fillWidth: true
                                        text: groupRow.modelData.name
                                        font: Theme.body
                                        color: Theme.primaryText
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                    }
                                    Text {
                                        text: groupRow.modelData.count
                                        font: Theme.caption
                                        color: Theme.secondaryText
                                    }
                                }
                                background: Item {}
                                onClicked: p.chooseGroup(groupRow.modelData.name)
                            }
                        }
                    }
                }

                SectionTitle { text: "Blocklists" }
                Repeater {
                    model: p.listRows
                    Rectangle {
                        id: listRow
                        required property var modelData
                        objectName: "listRow"
                        Layout.fillWidth: true
                        Layout.leftMargin: 6
                        Layout.rightMargin: 6
                        implicitHeight: listLine.implicitHeight + 8
                        radius: 7
                        color: modelData.selected ? view.selectedFill : "transparent"
                        RowLayout {
                            id: listLine
                            anchors.fill: parent
                            anchors.leftMargin: 10
                            anchors.rightMargin: 10
                            spacing: 6
                            Box {
                                isOn: listRow.modelData.enabled
                                onSwitched: on => p.switchList(listRow.modelData.id, on)
                            }
                            AbstractButton {
                                Layout.fillWidth: true
                                contentItem: RowLayout {
                                    spacing: 6
                                    SymbolIcon { symbol: "shield.lefthalf.filled"; size: 13; tint: Theme.orange }
                                    Text {
                                        Layout.fillWidth: true
                                        text: listRow.modelData.name
                                        font: Theme.body
                                        color: Theme.primaryText
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                    }
                                    BusyIndicator {
                                        objectName: "listSpinner"
                                        visible: listRow.modelData.downloading
                                        running: visible
                                        Layout.preferredWidth: 12
                                        Layout.preferredHeight: 12
                                        padding: 0
                                    }
                                    Text {
                                        visible: !listRow.modelData.downloading
                                        text: listRow.modelData.countText
                                        font: Theme.caption
                                        color: Theme.secondaryText
                                    }
                                }
                                background: Item {}
                                onClicked: p.chooseList(listRow.modelData.id)
                            }
                        }
                    }
                }
                SmallButton {
                    Layout.leftMargin: 12
                    Layout.topMargin: 4
                    text: "Add Blocklists…"
                    onClicked: p.openAddLists()
                }
                Item { Layout.fillHeight: true }
            }
        }

        VDivider {}

        // The rule column.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumWidth: 420
            spacing: 0

            // Search bar.
            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 10
                spacing: 8
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: searchLine.implicitHeight + 12
                    radius: 7
                    color: view.primaryAt(0.06)
                    RowLayout {
                        id: searchLine
                        anchors.fill: parent
                        anchors.margins: 6
                        spacing: 6
                        SymbolIcon { symbol: "magnifyingglass"; size: 13; tint: Theme.secondaryText }
                        TextField {
                            id: searchField
                            objectName: "searchField"
                            Layout.fillWidth: true
                            placeholderText: "Search rules"
                            placeholderTextColor: Theme.secondaryText
                            font: Theme.body
                            color: Theme.primaryText
                            padding: 0
                            selectByMouse: true
                            background: Item {}
                            text: p.search
                            onTextEdited: p.search = text
                        }
                        SymbolButton {
                            visible: p.search !== ""
                            symbol: "xmark.circle.fill"
                            Accessible.name: "Clear search"
                            onClicked: p.search = ""
                        }
                    }
                }
                PushButton {
                    objectName: "addRuleButton"
                    text: SymbolMap.glyph("plus")
                    font.family: SymbolMap.fontFamily()
                    font.pixelSize: 14
                    tip: "Add a rule: block a domain or a server address"
                    onClicked: p.openAddRule()
                }
            }
            Divider {}

            // List header.
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 14
                Layout.rightMargin: 14
                Layout.topMargin: 10
                Layout.bottomMargin: 10
                spacing: 12
                Rectangle {
                    implicitWidth: 40
                    implicitHeight: 40
                    radius: 10
                    color: { const c = Theme.named(p.headerColour); return Qt.rgba(c.r, c.g, c.b, 0.9) }
                    SymbolIcon {
                        anchors.centerIn: parent
                        symbol: p.headerSymbol
                        size: 20
                        tint: "white"
                    }
                }
                ColumnLayout {
                    spacing: 1
                    Text {
                        objectName: "headerTitle"
                        text: p.headerTitle
                        font.pixelSize: Theme.title3Size
                        font.bold: true
                        color: Theme.primaryText
                    }
                    Text {
                        objectName: "headerCount"
                        text: p.headerCount
                        font: Theme.caption
                        color: Theme.secondaryText
                    }
                }
                Item { Layout.fillWidth: true }
            }

            // Rule list.
            ListView {
                id: ruleList
                objectName: "ruleList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                spacing: 2
                leftMargin: 8
                rightMargin: 8
                bottomMargin: 8
                model: p.rules
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                delegate: Rectangle {
                    id: ruleRow
                    required property string ruleId
                    required property string line
                    required property string note
                    required property bool enabled
                    required property string actionSymbol
                    required property string actionColour
                    required property string kindSymbol
                    required property string group
                    required property string usage
                    required property bool pending
                    required property bool selected
                    objectName: "ruleRow"
                    width: ListView.view.width - 16
                    implicitHeight: ruleLine.implicitHeight + 12
                    radius: 7
                    color: selected ? view.selectedFill : view.primaryAt(0.03)
                    TapHandler { onTapped: p.chooseRule(ruleRow.ruleId) }
                    RowLayout {
                        id: ruleLine
                        anchors.fill: parent
                        anchors.leftMargin: 10
                        anchors.rightMargin: 10
                        spacing: 10
                        opacity: ruleRow.enabled ? 1 : 0.6
                        Box {
                            objectName: "ruleSwitch"
                            isOn: ruleRow.enabled
                            tip: ruleRow.enabled ? "On – click to turn this rule off" : "Off – click to turn it on"
                            onSwitched: on => p.switchRule(ruleRow.ruleId, on)
                        }
                        SymbolIcon {
                            symbol: ruleRow.actionSymbol
                            size: 15
                            tint: Theme.named(ruleRow.actionColour)
                        }
                        SymbolIcon {
                            Layout.preferredWidth: 14
                            symbol: ruleRow.kindSymbol
                            size: 13
                            tint: Theme.secondaryText
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            // The rule's name keeps its room (up to half the row); the
                            // texts after it give way first.
                            Layout.minimumWidth: Math.min(ruleName.implicitWidth, ruleLine.width / 2)
                            spacing: 1
                            Text {
                                id: ruleName
                                objectName: "ruleName"
                                Layout.fillWidth: true
                                text: ruleRow.line
                                font: Theme.body
                                color: Theme.primaryText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                            Text {
                                Layout.fillWidth: true
                                text: ruleRow.note
                                font: Theme.caption
                                color: Theme.secondaryText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                // An empty note keeps its line.
                                Layout.preferredHeight: Math.max(implicitHeight, fontMetrics.height)
                                FontMetrics { id: fontMetrics; font: Theme.caption }
                            }
                        }
                        Rectangle {
                            visible: ruleRow.group !== ""
                            implicitWidth: badge.implicitWidth + 12
                            implicitHeight: badge.implicitHeight + 4
                            radius: height / 2
                            color: Qt.rgba(Theme.blue.r, Theme.blue.g, Theme.blue.b, 0.15)
                            Text {
                                id: badge
                                anchors.centerIn: parent
                                text: ruleRow.group
                                font: Theme.caption2
                                color: Theme.primaryText
                            }
                        }
                        Text {
                            objectName: "ruleUsage"
                            Layout.fillWidth: true
                            Layout.maximumWidth: implicitWidth
                            text: ruleRow.usage
                            font: Theme.caption2
                            color: Theme.secondaryText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            HoverHandler { id: usageHover }
                            ToolTip.visible: usageHover.hovered
                            ToolTip.delay: 600
                            ToolTip.text: "How often apps on this Mac talked to servers this rule covers, since Tavimo started counting"
                        }
                        TintedText {
                            visible: ruleRow.pending
                            text: "not on yet"
                            font.pixelSize: Theme.caption2Size
                            font.weight: Font.DemiBold
                            tint: Theme.orange
                        }
                        SymbolButton {
                            objectName: "deleteRule"
                            symbol: "trash"
                            size: 13
                            tip: "Delete this rule"
                            onClicked: p.deleteRule(ruleRow.ruleId)
                        }
                    }
                }
                Text {
                    objectName: "emptyText"
                    visible: p.emptyText !== ""
                    width: ruleList.width - 16
                    padding: 20
                    text: p.emptyText
                    font: Theme.callout
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                }
            }

            // Apply bar.
            Divider { visible: p.applyCase !== "none" }
            RowLayout {
                objectName: "applyBar"
                visible: p.applyCase !== "none"
                Layout.fillWidth: true
                Layout.margins: 10
                spacing: 10
                BusyIndicator {
                    visible: p.applyCase === "applying"
                    running: visible
                    Layout.preferredWidth: 16
                    Layout.preferredHeight: 16
                    padding: 0
                }
                SymbolIcon {
                    visible: p.applySymbol !== ""
                    size: 16
                    symbol: p.applySymbol
                    tint: Theme.named(p.applyColour)
                }
                Text {
                    objectName: "applyText"
                    Layout.fillWidth: true
                    text: p.applyText
                    font: Theme.callout
                    color: Theme.primaryText
                    wrapMode: Text.Wrap
                }
                PushButton {
                    visible: p.applyCase === "pending"
                    text: "Undo changes"
                    onClicked: p.undoChanges()
                }
                PushButton {
                    objectName: "turnOn"
                    visible: p.applyCase === "pending"
                    prominent: true
                    text: "Turn on"
                    tip: "Asks for your password once, for all the changes"
                    onClicked: p.turnOn()
                }
                PushButton {
                    visible: p.applyCase === "reapply"
                    text: "Turn on again"
                    onClicked: p.turnOnAgain()
                }
                PushButton {
                    visible: p.applyCase === "message"
                    text: "OK"
                    onClicked: p.dismissMessage()
                }
            }
        }

        VDivider {}

        // Detail pane.
        Rectangle {
            Layout.preferredWidth: 280
            Layout.fillHeight: true
            color: view.primaryAt(0.03)
            VerticalScrollView {
                id: detailScroll
                anchors.fill: parent
                ColumnLayout {
                    width: detailScroll.availableWidth
                    spacing: 12

                    // Information.
                    ColumnLayout {
                        objectName: "informationPane"
                        visible: p.pane === "information"
                        Layout.fillWidth: true
                        Layout.margins: 16
                        spacing: 12
                        SymbolLabel { symbol: "info.circle"; title: "Information" }
                        Text {
                            Layout.fillWidth: true
                            text: "These rules decide which servers this Mac may not talk to. Click + to add one, or use Block in the Network Inspector. Changes are collected and turned on together, so your password is asked once."
                            font: Theme.callout
                            color: Theme.primaryText
                            wrapMode: Text.Wrap
                        }
                        Text {
                            Layout.fillWidth: true
                            objectName: "blockingNote"
                            text: p.blockingNote
                            font: Theme.caption
                            color: Theme.secondaryText
                            wrapMode: Text.Wrap
                        }
                    }

                    // Rule detail.
                    ColumnLayout {
                        objectName: "rulePane"
                        visible: p.pane === "rule"
                        Layout.fillWidth: true
                        Layout.margins: 16
                        spacing: 12
                        SymbolLabel {
                            Layout.fillWidth: true
                            symbol: p.ruleDetail.kindSymbol ?? ""
                            title: p.ruleDetail.target ?? ""
                        }
                        Text {
                            Layout.fillWidth: true
                            text: p.ruleDetail.explanation ?? ""
                            font: Theme.callout
                            color: Theme.primaryText
                            wrapMode: Text.Wrap
                        }
                        DetailRow { label: "Status"; value: p.ruleDetail.status ?? "" }
                        DetailRow { label: "Added"; value: p.ruleDetail.added ?? "" }
                        DetailRow { label: "Why"; value: p.ruleDetail.why ?? "" }
                        DetailRow { label: "Seen"; value: p.ruleDetail.seen ?? "" }

                        // Group editor.
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 4
                            Text {
                                text: "Group"
                                font.pixelSize: Theme.captionSize
                                font.weight: Font.DemiBold
                                color: Theme.secondaryText
                            }
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 6
                                Field {
                                    objectName: "groupField"
                                    Layout.fillWidth: true
                                    placeholderText: "No group"
                                    text: p.groupDraft
                                    onTextEdited: p.groupDraft = text
                                    onAccepted: p.submitGroup()
                                }
                                SymbolButton {
                                    objectName: "groupMenuButton"
                                    visible: p.groups.length > 0
                                    Layout.preferredWidth: 30
                                    symbol: "folder"
                                    size: 15
                                    onClicked: groupMenu.popup(this, 0, height)
                                    Menu {
                                        id: groupMenu
                                        Instantiator {
                                            model: p.groups
                                            delegate: MenuItem {
                                                required property string modelData
                                                text: modelData
                                                onTriggered: p.pickGroup(modelData)
                                            }
                                            onObjectAdded: (index, object) => groupMenu.insertItem(index, object)
                                            onObjectRemoved: (index, object) => groupMenu.removeItem(object)
                                        }
                                        MenuSeparator {}
                                        MenuItem {
                                            text: "No group"
                                            onTriggered: p.pickGroup("")
                                        }
                                    }
                                }
                            }
                            Text {
                                Layout.fillWidth: true
                                text: "Type a name and press Return. Rules in a group can be turned on or off together from the sidebar."
                                font: Theme.caption2
                                color: Theme.secondaryText
                                wrapMode: Text.Wrap
                            }
                        }

                        // Addresses.
                        ColumnLayout {
                            visible: (p.ruleDetail.addresses ?? []).length > 0
                            Layout.fillWidth: true
                            spacing: 3
                            Text {
                                text: "Its addresses (blocked too)"
                                font.pixelSize: Theme.captionSize
                                font.weight: Font.DemiBold
                                color: Theme.secondaryText
                            }
                            Repeater {
                                model: p.ruleDetail.addresses ?? []
                                TextEdit {
                                    required property string modelData
                                    text: modelData
                                    readOnly: true
                                    selectByMouse: true
                                    font.family: "monospace"
                                    font.pixelSize: Theme.captionSize
                                    color: Theme.primaryText
                                    selectionColor: Theme.accent
                                }
                            }
                        }

                        // Apps.
                        ColumnLayout {
                            visible: (p.ruleDetail.apps ?? []).length > 0
                            Layout.fillWidth: true
                            spacing: 3
                            Text {
                                text: "Apps that connected to it"
                                font.pixelSize: Theme.captionSize
                                font.weight: Font.DemiBold
                                color: Theme.secondaryText
                            }
                            Repeater {
                                model: p.ruleDetail.apps ?? []
                                Text {
                                    required property string modelData
                                    text: modelData
                                    font: Theme.caption
                                    color: Theme.primaryText
                                }
                            }
                        }
                    }

                    // Blocklist detail.
                    ColumnLayout {
                        objectName: "listPane"
                        visible: p.pane === "list"
                        Layout.fillWidth: true
                        Layout.margins: 16
                        spacing: 12
                        SymbolLabel {
                            Layout.fillWidth: true
                            symbol: "shield.lefthalf.filled"
                            title: p.listDetail.name ?? ""
                        }
                        Text {
                            Layout.fillWidth: true
                            text: p.listDetail.detail ?? ""
                            font: Theme.callout
                            color: Theme.primaryText
                            wrapMode: Text.Wrap
                        }
                        DetailRow { label: "Status"; value: p.listDetail.status ?? "" }
                        DetailRow { label: "Domains"; value: p.listDetail.domains ?? "" }
                        DetailRow {
                            visible: (p.listDetail.updated ?? "") !== ""
                            label: "Updated"
                            value: p.listDetail.updated ?? ""
                        }
                        DetailRow { label: "From"; value: p.listDetail.from ?? "" }
                        RowLayout {
                            spacing: 8
                            SmallButton {
                                objectName: "updateNow"
                                text: "Update now"
                                enabled: !(p.listDetail.downloading ?? false)
                                onClicked: p.updateList(p.listDetail.id)
                            }
                            SmallButton {
                                text: "Remove"
                                onClicked: p.removeList(p.listDetail.id)
                            }
                        }
                        Text {
                            Layout.fillWidth: true
                            text: "Blocked for every app through /etc/hosts. An Allow rule for a domain wins over the list."
                            font: Theme.caption
                            color: Theme.secondaryText
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
        }
    }

    // --- sheets ---

    // Escape closes a sheet as its Cancel or Done button would: the sheet's `onClosed`
    // tells the presenter.
    component Sheet: Popup {
        anchors.centerIn: parent
        modal: true
        focus: true
        closePolicy: Popup.CloseOnEscape
        padding: 20
        background: Rectangle {
            radius: 10
            color: Theme.windowBackground
            border.width: 1
            border.color: Theme.separator
        }
    }

    Sheet {
        id: addRuleSheet
        objectName: "addRuleSheet"
        parent: view
        width: 380
        readonly property bool wanted: p.adding
        onWantedChanged: wanted ? open() : close()
        onOpened: targetField.forceActiveFocus()
        onClosed: if (p.adding) p.cancelAddRule()
        contentItem: ColumnLayout {
            spacing: 12
            Text {
                text: "New rule"
                font.pixelSize: Theme.title3Size
                font.bold: true
                color: Theme.primaryText
            }
            SegmentedPicker {
                objectName: "actionPicker"
                titles: ["Deny", "Allow"]
                currentIndex: p.newAllow ? 1 : 0
                onActivated: index => p.newAllow = index === 1
            }
            Text {
                Layout.fillWidth: true
                text: p.newAllow ? "Always allow every app to reach this, even if a deny rule or blocklist covers it:"
                                 : "Deny every app on this Mac access to:"
                font: Theme.callout
                color: Theme.primaryText
                wrapMode: Text.Wrap
            }
            Field {
                id: targetField
                objectName: "targetField"
                Layout.fillWidth: true
                placeholderText: "Domain (example.com) or address (1.2.3.4)"
                text: p.newTarget
                onTextEdited: p.newTarget = text
                onAccepted: p.addRule()
            }
            Field {
                objectName: "noteField"
                Layout.fillWidth: true
                placeholderText: "Note (optional)"
                text: p.newNote
                onTextEdited: p.newNote = text
                onAccepted: p.addRule()
            }
            TintedText {
                objectName: "addError"
                visible: p.addError !== ""
                text: p.addError
                font: Theme.caption
                tint: Theme.red
            }
            RowLayout {
                Layout.fillWidth: true
                Item { Layout.fillWidth: true }
                PushButton {
                    text: "Cancel"
                    onClicked: p.cancelAddRule()
                }
                PushButton {
                    objectName: "addRuleConfirm"
                    prominent: true
                    text: "Add rule"
                    onClicked: p.addRule()
                }
            }
        }
    }

    Sheet {
        id: addListsSheet
        objectName: "addListsSheet"
        parent: view
        width: 440
        readonly property bool wanted: p.addingLists
        onWantedChanged: wanted ? open() : close()
        onClosed: if (p.addingLists) p.doneAddingLists()
        contentItem: ColumnLayout {
            spacing: 12
            Keys.onReturnPressed: p.doneAddingLists()
            Keys.onEnterPressed: p.doneAddingLists()
            Text {
                text: "Add Blocklists"
                font.pixelSize: Theme.title3Size
                font.bold: true
                color: Theme.primaryText
            }
            Text {
                Layout.fillWidth: true
                text: "Lists of known ad, tracking and malware sites, kept up to date. Pick the ones to block:"
                font: Theme.callout
                color: Theme.primaryText
                wrapMode: Text.Wrap
            }
            Repeater {
                model: p.catalogRows
                RowLayout {
                    id: catalogRow
                    required property var modelData
                    objectName: "catalogRow"
                    Layout.fillWidth: true
                    spacing: 8
                    Box {
                        Layout.alignment: Qt.AlignTop
                        Layout.topMargin: 2
                        isOn: catalogRow.modelData.on
                        Accessible.name: catalogRow.modelData.name
                        onSwitched: on => p.switchCatalogList(catalogRow.modelData.id, on)
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            text: catalogRow.modelData.name
                            font.pixelSize: Theme.bodySize
                            font.weight: Font.DemiBold
                            color: Theme.primaryText
                        }
                        Text {
                            Layout.fillWidth: true
                            text: catalogRow.modelData.detail
                            font: Theme.caption
                            color: Theme.secondaryText
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
            Divider {}
            Text {
                Layout.fillWidth: true
                text: "Or add a list from a web address (a hosts file or a list of domains):"
                font: Theme.caption
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
            Field {
                objectName: "urlField"
                Layout.fillWidth: true
                placeholderText: "https://…"
                text: p.customURL
                onTextEdited: p.customURL = text
                onAccepted: p.doneAddingLists()
            }
            Field {
                objectName: "nameField"
                Layout.fillWidth: true
                placeholderText: "Name (optional)"
                text: p.customName
                onTextEdited: p.customName = text
                onAccepted: p.doneAddingLists()
            }
            RowLayout {
                Layout.fillWidth: true
                Item { Layout.fillWidth: true }
                PushButton {
                    objectName: "addListButton"
                    text: "Add list"
                    enabled: p.customURL !== ""
                    onClicked: p.addList()
                }
                PushButton {
                    prominent: true
                    text: "Done"
                    onClicked: p.doneAddingLists()
                }
            }
        }
    }
}
