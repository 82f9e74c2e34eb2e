import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavimo

// The panel that drops from the menu-bar item.
Rectangle {
    id: panel
    implicitWidth: 400
    implicitHeight: 560
    color: Theme.panelBackground

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 14
        spacing: 10

        // The title opens the About view.
        RowLayout {
            spacing: 6
            SymbolIcon { symbol: "bolt.fill"; size: 18; color: Theme.accent }
            Text { text: "Tavimo+"; font: Theme.headline; color: Theme.primaryText }
            TapHandler { onTapped: about.open() }
        }

        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: cards.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            ColumnLayout {
                id: cards
                width: parent.width
                spacing: 10
                TargetAppCard { model: appModel }
                AutopilotCard { model: appModel }
                BoostSettingsGroup {
                    visible: AppStorage.geekMode
                    model: appModel
                }
                BoostStepList {
                    visible: AppStorage.geekMode && appModel.aiLog.length > 0
                    model: appModel
                }
                BoostTipsGroup {
                    visible: AppStorage.geekMode
                    model: appModel
                }
            }
        }

        BoostControl { model: appModel }

        Text {
            visible: appModel.message.length > 0
            Layout.fillWidth: true
            text: appModel.message
            font: Theme.caption
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
    }

    Popup {
        id: about
        x: 14
        y: 40
        padding: 0
        background: Rectangle {
            color: Theme.windowBackground
            radius: 10
            border.color: Theme.separator
        }
        contentItem: AboutView {}
    }
}
