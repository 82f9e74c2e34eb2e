#pragma once

#include "boost/SmartGuard.h"
#include "platform/Defaults.h"
#include "support/FakeClock.h"
#include "support/FakeLocalNotifications.h"
#include "support/FakeProcessControl.h"
#include "support/FakeProcessSource.h"
#include "support/FakeResourceUsage.h"
#include "support/FakeRunningApps.h"
#include "support/ImmediateQueues.h"
#include "support/TempDir.h"

#include <memory>

namespace tavimo::test {

// A smart guard over fakes of everything it reads and changes, with its own store.
struct GuardFixture {
    TempDir dir;
    Defaults defaults{dir.file(QStringLiteral("defaults.ini"))};
    FakeClock clock;
    FakeProcessSource source;
    FakeLocalNotifications notices;
    FakeResourceUsage usage;
    FakeProcessControl control;
    FakeRunningApps apps;
    // Where the guard's calm runs: at once, unless a test hands in others.
    dispatch::Queues queues = immediateQueues();
    std::unique_ptr<SmartGuard> guard = make();
    std::vector<ProcessSample> processes;
    QStringList log;

    std::unique_ptr<SmartGuard> make() {
        return std::make_unique<SmartGuard>(
            SmartGuard::Services{&defaults, &clock, &source, &notices, &usage, &control, &apps, nullptr, queues});
    }
    // The guard's log callback, into `log` as "icon: text".
    SmartGuard::LogFn logger() {
        return [this](const QString& icon, const QString& text) { log << icon + QStringLiteral(": ") + text; };
    }
};

} // namespace tavimo::test
