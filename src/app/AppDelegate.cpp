#include "app/AppDelegate.h"

#include "app/AppModel.h"
#include "boost/Routines.h"
#include "disk/DiskCleaner.h"
#include "disk/DiskMapScanner.h"
#include "models/Ollama.h"
#include "network/NetworkMonitor.h"
#include "network/RuleBook.h"
#include "network/TrafficHistory.h"
#include "platform/Defaults.h"
#include "platform/Dispatch.h"
#include "update/AutoInstaller.h"
#include "update/Updater.h"
#include "update/WebUpdater.h"

#include <QTimer>

namespace tavimo::AppDelegate {

void startHub(AppModel& model) {
    Ollama::shared();
    NetworkMonitor& network = NetworkMonitor::shared();
    if (!network.timer()) {
        network.startTimer(10);
        network.tick();
    }
    Updater::shared().start(model.busyCheck());
    WebUpdater::shared().start(model.busyCheck());
    dispatch::onMain(&model, [] { AutoInstaller::shared().start(); });
    // The disk map lists a spinning startup disk one folder at a time.
    DiskMapScanner::shared().setSpinningDiskCheck([&model] { return model.hardware().hasSpinningDisk; });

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
