import QtQuick
import Tavimo

// A view of another part of the app, placed by its type's name once it exists. The
// view gets whichever of the slot's hub, network monitor, Ollama client, section, mode
// and presenter it declares, bound to the slot, not copied: a tab is often handed its
// hub only after its slots made their views (Geek mode on before the tab opens), and
// a copy taken then would stay empty for good.
Loader {
    id: slot
    property string view
    property string section
    property QtObject model
    property QtObject net
    property QtObject ollama: typeof ollamaClient !== "undefined" ? ollamaClient : null
    property QtObject presenter
    property bool geek: AppStorage.geekMode

    source: active ? PanelKit.viewSource(view) : ""
    onLoaded: {
        hand("model", () => slot.model)
        hand("geek", () => slot.geek)
        // What the slot leaves unset, the view finds itself (the shared client, its own
        // presenter), so these go only to a view whose slot has them.
        if (slot.net) hand("net", () => slot.net)
        if (slot.ollama) hand("ollama", () => slot.ollama)
        if (slot.section.length > 0) hand("section", () => slot.section)
        if (slot.presenter) hand("presenter", () => slot.presenter)
    }
    function hand(name, value) {
        if (item.hasOwnProperty(name)) item[name] = Qt.binding(value)
    }
}
