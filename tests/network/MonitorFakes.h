#pragma once

#include "network/NetworkMonitor.h"
#include "support/FakeAppLookup.h"
#include "support/FakeLocalNotifications.h"
#include "support/FakeProcessSource.h"
#include "support/FakeSystemSound.h"

namespace tavimo::test {

// What a monitor reaches while it merges samples, all fakes; the history and the rule
// book are the test's own.
struct MonitorFakes {
    FakeProcessSource processes;
    FakeAppLookup desktop;
    FakeSystemSound sound;
    FakeLocalNotifications notices;

    NetworkMonitor::Services services(TrafficHistory& history, RuleBook& rules) {
        NetworkMonitor::Services s;
        s.processes = &processes;
        s.desktop = &desktop;
        s.trafficHistory = &history;
        s.rules = &rules;
        s.sound = &sound;
        s.notifications = &notices;
        return s;
    }
};

} // namespace tavimo::test
