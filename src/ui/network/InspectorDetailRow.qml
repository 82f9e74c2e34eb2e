import QtQuick
import QtQuick.Layouts
import Tavimo

// One label-and-value line of the inspector's detail pane: the label in the secondary
// colour, right-aligned in a 78-point column so a block's labels end on one line, and
// the value beside it on the first baseline, wrapping as far as it needs and
// selectable so it can be copied. The caller gives the font.
RowLayout {
    id: row
    property string label
    property string value
    property font font: Theme.callout

    spacing: 10
    Layout.fillWidth: true

    Text {
        Layout.preferredWidth: 78
        Layout.alignment: Qt.AlignBaseline
        horizontalAlignment: Text.AlignRight
        text: row.label
        font: row.font
        color: Theme.secondaryText
    }
    TextEdit {
        objectName: "detailValue"
        Layout.fillWidth: true
        Layout.minimumWidth: 0
        Layout.alignment: Qt.AlignBaseline
        text: row.value
        font: row.font
        color: Theme.primaryText
        selectionColor: Theme.accent
        selectedTextColor: "white"
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
    }
}
