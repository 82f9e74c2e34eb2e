#include "update/WebUpdater.h"

namespace tavimo {

WebUpdater::WebUpdater(QObject* parent) : QObject(parent) {}

WebUpdater& WebUpdater::shared() {
    static WebUpdater* instance = new WebUpdater;
    return *instance;
}

void WebUpdater::start(BusyCheck isBusy) { isBusy_ = std::move(isBusy); }

} // namespace tavimo
