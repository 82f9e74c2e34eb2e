import QtQuick
import QtQuick.Layouts
import Tavimo

// Hints for the boosted app's kind, its workload and this machine.
DisclosureGroup {
    id: group
    required property QtObject model
    BoostStepsPresenter { id: p; model: group.model }

    title: "Tips"
    contentSpacing: 8

    Repeater {
        model: p.tips
        delegate: Text {
            required property string modelData
            Layout.fillWidth: true
            text: modelData
            font: Theme.caption
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
    }
}
