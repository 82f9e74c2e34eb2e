#include "app/AppDelegate.h"
#include "app/AppModel.h"
#include "app/DemoLoad.h"
#include "app/SettingsMigration.h"
#include "app/SingleInstance.h"
#include "boost/ChangeJournal.h"
#include "boost/LeftChanges.h"
#include "platform/ProcessControl.h"
#include "platform/ProcessSource.h"
#include "platform/QuitSignals.h"
#include "platform/ToolErrors.h"
#include "ui/AppShell.h"

#include <QApplication>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(TavimoPlugin)

int main(int argc, char** argv) {
    // The test load child: nothing of the app starts in it.
    if (tavimo::hasDemoLoadSwitch(argc, argv)) tavimo::runDemoLoad();

    tavimo::migrateSettings();

    // The panels need no GPU: the software scene graph spares the GL driver's memory
    // (about half of what the app holds at rest). QT_QUICK_BACKEND still chooses.
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavimo+"));
    // Closing the last window never quits: the app lives in the menu bar.
    QApplication::setQuitOnLastWindowClosed(false);
    // What the tools the app starts complain about is for the system log, not the terminal.
    tavimo::sendToolLinesToSystemLog();

    // Quitting from the panel, a logout or a signal all put back what the app changed.
    bool quitWorkDone = false;
    auto quitWork = [&quitWorkDone] {
        if (quitWorkDone) return;
        quitWorkDone = true;
        tavimo::AppDelegate::applicationWillTerminate(tavimo::AppModel::shared());
    };
    QObject::connect(&app, &QCoreApplication::aboutToQuit, quitWork);
    tavimo::QuitSignals::install([quitWork] {
        quitWork();
        QCoreApplication::quit();
    });

    // Starting the app again while it runs reopens the running copy.
    tavimo::SingleInstance instance;
    if (instance.handOverToRunningCopy()) return 0;
    instance.listen();

    // Before anything else changes a process: what a run that crashed or was killed left changed.
    const tavimo::LeftChanges left = tavimo::LeftChanges::undo(
        tavimo::ChangeJournal::shared(), tavimo::ProcessControl::system(), tavimo::ProcessSource::system());
    tavimo::AppModel& model = tavimo::AppModel::shared();
    model.takeLeftChanges(left);
    tavimo::AppDelegate::startHub(model);
    tavimo::AppShell shell(model);
    QObject::connect(&instance, &tavimo::SingleInstance::reopenRequested, &shell,
                     &tavimo::AppShell::applicationShouldHandleReopen);
    shell.start();
    return QApplication::exec();
}
