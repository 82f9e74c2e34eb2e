#include "update/Updater.h"

namespace tavimo {

Updater::Updater(QObject* parent, bool isPublisher) : QObject(parent), isPublisher_(isPublisher) {}

Updater& Updater::shared() {
    static Updater* instance = new Updater;
    return *instance;
}

void Updater::start(BusyCheck isBusy) { isBusy_ = std::move(isBusy); }

} // namespace tavimo
