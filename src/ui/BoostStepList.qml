import QtQuick
import QtQuick.Layouts
import Tavimo

// What the last boost or restore did, line by line, under a one-line summary.
DisclosureGroup {
    id: group
    required property QtObject model
    BoostStepsPresenter { id: p; model: group.model }

    title: p.labelText
    icon: p.labelIcon
    titleColour: Theme.named(p.labelColour)
    contentSpacing: 4

    Repeater {
        model: p.lines
        delegate: TintedText {
            required property var modelData
            Layout.fillWidth: true
            text: modelData.text
            font: Theme.caption
            tint: modelData.warning ? Theme.orange : Theme.secondaryText
            wrapMode: Text.Wrap
        }
    }
}
