#include "app/DemoLoad.h"
#include "app/SettingsMigration.h"
#include "ui/AppShell.h"

#include <QApplication>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(TavimoPlugin)

int main(int argc, char** argv) {
    // The test load child: nothing of the app starts in it.
    if (tavimo::hasDemoLoadSwitch(argc, argv)) tavimo::runDemoLoad();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavimo+"));
    QApplication::setQuitOnLastWindowClosed(false);
    tavimo::migrateSettings();

    tavimo::AppShell shell;
    shell.start();
    return QApplication::exec();
}
