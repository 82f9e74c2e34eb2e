import QtQuick
import QtQuick.Layouts

// The place of the suggestions, growth and file-kind sections below the top group;
// their contents arrive with those sections.
ColumnLayout {
    property QtObject scanner: null
    property bool geek: false
    spacing: 10
}
