import QtQuick
import QtQuick.Layouts
import Tavimo

// The panel of the selected tab, the same in the menu-bar panel and the main window:
// the Boost tab here, the VRAM, Disk and Network tabs by their view's name
// ("VRAMPanel", "DiskPanel", "NetworkPanel") once the app holds them, else an empty
// panel with the tab's status line. A view that declares `model` or `net` is bound to
// the hub or the network monitor (bound, as the host may set them after the view is
// made). Choosing another tab makes its panel anew.
Loader {
    id: content
    property QtObject model
    property QtObject net
    property int tab: 0
    readonly property var viewNames: ["", "VRAMPanel", "DiskPanel", "NetworkPanel"]
    // How far a host short of room may shrink the shown panel below its height: its
    // fitted part gives way down to the floor.
    readonly property real give: item && typeof item.give === "number" ? item.give : 0

    function load() {
        const external = tab > 0 ? PanelKit.viewSource(viewNames[tab]) : ""
        sourceComponent = undefined
        source = ""
        if (external !== "") source = external
        else sourceComponent = tab === 0 ? boostTab : placeholder
    }
    onTabChanged: load()
    Component.onCompleted: load()
    onLoaded: {
        if (item.hasOwnProperty("model")) item.model = Qt.binding(() => content.model)
        // Without a monitor of the host's, the view keeps the shared one.
        if (item.hasOwnProperty("net") && content.net) item.net = Qt.binding(() => content.net)
    }

    Layout.fillWidth: true

    Component {
        id: boostTab
        AIPanel { model: content.model }
    }
    Component {
        id: placeholder
        TabPlaceholder { model: content.model; net: content.net; tab: content.tab }
    }
}
