import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQml.Models
import Tavimo

// The app a boost would go to: whether it works, its kind and workload, its CPU and
// memory use. In Geek mode two menus pick the app and where it runs.
Rectangle {
    id: card
    required property QtObject model
    property bool geek: AppStorage.geekMode

    TargetCardPresenter { id: p; model: card.model }

    implicitWidth: 360
    implicitHeight: row.implicitHeight + 24
    Layout.fillWidth: true
    radius: 12
    color: Theme.cardFill

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10

        AppIcon {
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
            pid: p.iconPid
        }

        // No target sample: the two lines and nothing else.
        ColumnLayout {
            visible: !p.hasTarget
            Layout.fillWidth: true
            spacing: 2
            Text { text: p.emptyTitle; font: Theme.headline; color: Theme.primaryText }
            Text {
                Layout.fillWidth: true
                text: p.emptyDetail
                font: Theme.caption
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
        }

        // The name column.
        ColumnLayout {
            visible: p.hasTarget
            Layout.fillWidth: true
            spacing: 3
            // The dot, the name (up to two lines) and, in Geek mode, the app menu right after it.
            Item {
                id: nameRow
                Layout.fillWidth: true
                implicitHeight: Math.max(nameText.height, appMenu.visible ? appMenu.implicitHeight : 0)
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 7
                    height: 7
                    radius: 3.5
                    color: p.busy ? Theme.green : Qt.rgba(Theme.secondaryText.r, Theme.secondaryText.g, Theme.secondaryText.b, Theme.secondaryText.a * 0.5)
                    HoverHandler { id: dotHover }
                    ToolTip.visible: dotHover.hovered
                    ToolTip.text: p.busyTip
                    ToolTip.delay: 600
                }
                Text {
                    id: nameText
                    x: 13
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, Math.max(0, nameRow.width - x - (appMenu.visible ? appMenu.implicitWidth + 6 : 0)))
                    text: p.name
                    font.pixelSize: Theme.calloutSize
                    font.weight: Font.DemiBold
                    color: Theme.primaryText
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    HoverHandler { id: nameHover }
                    ToolTip.visible: nameHover.hovered
                    ToolTip.text: p.name
                    ToolTip.delay: 600
                }
                ChevronMenuButton {
                    id: appMenu
                    objectName: "appMenuButton"
                    x: nameText.x + nameText.width + 6
                    anchors.verticalCenter: parent.verticalCenter
                    visible: card.geek
                    enabled: p.menusEnabled
                    tip: "Pick which app to boost"
                    menu: Menu {
                        id: appMenuPopup
                        MenuItem {
                            text: p.pickAutomaticallyTitle
                            onTriggered: p.pickAutomatically()
                        }
                        MenuSeparator {}
                        Instantiator {
                            model: p.choices
                            delegate: MenuItem {
                                required property var modelData
                                text: modelData.name
                                checkable: true
                                checked: modelData.selected
                                onTriggered: p.choose(modelData.pid)
                            }
                            onObjectAdded: (index, object) => appMenuPopup.insertItem(index + 2, object)
                            onObjectRemoved: (index, object) => appMenuPopup.removeItem(object)
                        }
                    }
                }
            }
            // The workload line and, in Geek mode, the workload menu right after it.
            Item {
                id: workloadRow
                Layout.fillWidth: true
                implicitHeight: Math.max(workloadText.implicitHeight, workloadMenu.visible ? workloadMenu.implicitHeight : 0)
                Text {
                    id: workloadText
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, Math.max(0, workloadRow.width - (workloadMenu.visible ? workloadMenu.implicitWidth + 4 : 0)))
                    text: p.workloadLine
                    font: Theme.caption
                    color: Theme.secondaryText
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    HoverHandler { id: workloadHover }
                    ToolTip.visible: workloadHover.hovered
                    ToolTip.text: p.workloadTip
                    ToolTip.delay: 600
                }
                ChevronMenuButton {
                    id: workloadMenu
                    objectName: "workloadMenuButton"
                    x: workloadText.width + 4
                    anchors.verticalCenter: parent.verticalCenter
                    visible: card.geek
                    enabled: p.menusEnabled
                    tip: "Set whether it runs on the CPU or the GPU"
                    menu: Menu {
                        id: workloadMenuPopup
                        Instantiator {
                            model: p.workloadTitles
                            delegate: MenuItem {
                                required property int index
                                required property string modelData
                                text: modelData
                                checkable: true
                                checked: index === p.workloadIndex
                                onTriggered: p.chooseWorkload(index)
                            }
                            onObjectAdded: (index, object) => workloadMenuPopup.insertItem(index, object)
                            onObjectRemoved: (index, object) => workloadMenuPopup.removeItem(object)
                        }
                    }
                }
            }
        }

        // The use column.
        ColumnLayout {
            visible: p.hasTarget
            Layout.preferredWidth: 62
            Layout.maximumWidth: 62
            spacing: 1
            HoverHandler { id: useHover }
            ToolTip.visible: useHover.hovered
            ToolTip.text: p.useTip
            ToolTip.delay: 600
            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignRight
                text: p.cpuText
                font.pixelSize: Theme.title3Size
                font.weight: Font.DemiBold
                color: Theme.primaryText
                maximumLineCount: 1
                elide: Text.ElideRight
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: Math.floor(Theme.title3Size * 0.7)
            }
            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignRight
                text: p.memoryText
                font: Theme.caption
                color: Theme.secondaryText
                maximumLineCount: 1
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: Math.floor(Theme.captionSize * 0.7)
            }
        }
    }
}
