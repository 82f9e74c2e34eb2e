#include "boost/SmartGuard.h"

#include "platform/Defaults.h"

namespace tavimo {

namespace {
const QString performanceKey = QStringLiteral("performanceMode");
}

SmartGuard::SmartGuard(Defaults& defaults, QObject* parent)
    : QObject(parent), defaults_(defaults), performanceEnabled_(defaults.boolValue(performanceKey, true)) {}

SmartGuard& SmartGuard::shared() {
    static SmartGuard* instance = new SmartGuard(Defaults::shared());
    return *instance;
}

void SmartGuard::setPerformanceEnabled(bool on) {
    if (on == performanceEnabled_) return;
    performanceEnabled_ = on;
    defaults_.setBool(performanceKey, on);
    emit changed();
}

} // namespace tavimo
