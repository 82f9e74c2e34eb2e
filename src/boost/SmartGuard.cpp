#include "boost/SmartGuard.h"

#include "platform/Defaults.h"

namespace tavimo {

namespace {
const QString performanceKey = QStringLiteral("performanceMode");
}

SmartGuard::SmartGuard(Defaults* defaults, QObject* parent)
    : QObject(parent), defaults_(defaults), performanceEnabled_(this->defaults().boolValue(performanceKey, true)) {}

Defaults& SmartGuard::defaults() const { return defaults_ ? *defaults_ : Defaults::shared(); }

SmartGuard& SmartGuard::shared() {
    static SmartGuard* instance = new SmartGuard;
    return *instance;
}

void SmartGuard::setPerformanceEnabled(bool on) {
    if (on == performanceEnabled_) return;
    performanceEnabled_ = on;
    defaults().setBool(performanceKey, on);
    emit changed();
}

} // namespace tavimo
