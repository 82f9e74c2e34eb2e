#include "app/AppDelegate.h"

#include "app/AppModel.h"
#include "boost/Routines.h"
#include "disk/DiskCleaner.h"
#include "disk/DiskMapScanner.h"
#include "disk/SystemCleaner.h"
#include "disk/TrashMoves.h"
#include "models/Ollama.h"
#include "network/NetworkMonitor.h"
#include "network/RuleBook.h"
#include "network/TrafficHistory.h"
#include "platform/Defaults.h"
#include "platform/Dispatch.h"
#include "update/AutoInstaller.h"
#include "update/Updater.h"
#include "update/WebUpdater.h"

#include <QPointer>
#include <QTimer>

namespace tavimo::AppDelegate {

namespace {

// The hub as the auto-installer sees it, held weakly: a hub that is gone is idle and
// logs nothing.
AutoInstaller::Hub autoInstallerHub(AppModel& model) {
    const QPointer<AppModel> hub(&model);
    return {[hub] { return hub && hub->isBusy(); }, [hub] { return hub && hub->awayMode(); },
            [hub](const QString& icon, const QString& text, AutoInstaller::NoteKind kind) {
                if (!hub) return;
                const ActivityEvent::Kind shown = kind == AutoInstaller::NoteKind::done   ? ActivityEvent::Kind::done
                                                  : kind == AutoInstaller::NoteKind::warn ? ActivityEvent::Kind::warn
                                                                                          : ActivityEvent::Kind::info;
                hub->log(icon, text, shown);
            }};
}

} // namespace

void startHub(AppModel& model) {
    Ollama::shared();
    NetworkMonitor& network = NetworkMonitor::shared();
    if (!network.timer()) {
        network.startTimer(10);
        network.tick();
    }
    Updater::shared().start(model.busyCheck());
    WebUpdater::shared().start(model.busyCheck());
    dispatch::onMain(&model, [&model] { AutoInstaller::shared().start(autoInstallerHub(model)); });
    // The disk map lists a spinning startup disk one folder at a time.
    DiskMapScanner::shared().setSpinningDiskCheck([&model] { return model.hardware().hasSpinningDisk; });
    // What one list of the Disk tab moves to the Trash leaves the others too.
    shareTrashMoves(DiskCleaner::shared(), DiskMapScanner::shared(), SystemCleaner::shared());

    model.tick();
    dispatch::after(3.0, &model, [&model] { model.startupNote(); });
    // Parented to the hub, so it stops with it.
    auto* timer = new QTimer(&model);
    timer->setInterval(1000);
    QObject::connect(timer, &QTimer::timeout, &model, &AppModel::tickIfDue);
    timer->start();
}

bool showInDock(const Defaults& defaults) {
    return defaults.optionalBool(QStringLiteral("showInDock")) != false;
}

void applicationWillTerminate(AppModel& model) {
    model.restoreAll();
    TrafficHistory::shared().save(true);
    // Hit records are written at most once a minute while connections are counted.
    RuleBook::shared().saveUsage();
}

} // namespace tavimo::AppDelegate
