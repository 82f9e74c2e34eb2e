#include "app/AppDelegate.h"

#include "app/AppModel.h"
#include "network/TrafficHistory.h"
#include "platform/Defaults.h"

namespace tavimo::AppDelegate {

bool showInDock(const Defaults& defaults) {
    return defaults.optionalBool(QStringLiteral("showInDock")) != false;
}

void applicationWillTerminate(AppModel& model) {
    model.restoreAll();
    TrafficHistory::shared().save(true);
}

} // namespace tavimo::AppDelegate
