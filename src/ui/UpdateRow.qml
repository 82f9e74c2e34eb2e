import QtQuick
import QtQuick.Layouts

// The About view's web-update row. The web updater is not built yet, so the row has
// nothing to offer and takes no space.
ColumnLayout {
    spacing: 0
    visible: false
}
