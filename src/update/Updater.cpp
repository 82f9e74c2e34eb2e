#include "update/Updater.h"

namespace tavimo {

Updater::Updater(QObject* parent) : QObject(parent) {}

Updater& Updater::shared() {
    static Updater* instance = new Updater;
    return *instance;
}

void Updater::start(BusyCheck isBusy) { isBusy_ = std::move(isBusy); }

} // namespace tavimo
