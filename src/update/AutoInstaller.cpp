#include "update/AutoInstaller.h"

namespace tavimo {

AutoInstaller::AutoInstaller(QObject* parent) : QObject(parent) {}

AutoInstaller& AutoInstaller::shared() {
    static AutoInstaller* instance = new AutoInstaller;
    return *instance;
}

void AutoInstaller::start() {}

} // namespace tavimo
