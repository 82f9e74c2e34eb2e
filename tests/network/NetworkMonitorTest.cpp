/*
 * Tests the monitor's state right after construction, how it reads its stored settings, and how
 * its setters save and announce. The tests share one pattern: fill the defaults if needed, build a
 * monitor on them, then compare its getters, the stored values or the number of changed signals.
 * Settings have to be stored before the monitor is built. No test here starts sampling or looks up
 * a server.
 */
#include "network/NetworkMonitor.h"
#include "network/TrafficHistory.h"
#include "platform/Defaults.h"
#include "support/FakeClock.h"
#include "support/TempDir.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tavimo;

namespace {

// The defaults live in a file of a temporary folder, so each test starts without stored settings.
// dir must stay above defaults, which asks it for the path while being built.
struct MonitorTest : ::testing::Test {
    test::TempDir dir;
    Defaults defaults{dir.file(QStringLiteral("defaults.ini"))};
    test::FakeClock clock;
};

} // namespace

TEST_F(MonitorTest, StartsFromTheSettingsAndTheStartValues) {
    NetworkMonitor monitor(defaults, clock);
    // Of the four switches only this one starts on.
    EXPECT_TRUE(monitor.alertNewApps());
    EXPECT_FALSE(monitor.soundNewApp());
    EXPECT_FALSE(monitor.soundBlocked());
    EXPECT_FALSE(monitor.soundNewServer());
    EXPECT_TRUE(monitor.blocked().isEmpty());
    EXPECT_TRUE(monitor.knownApps().empty());

    // The clock moves only when a test advances it, so the start time can be compared exactly.
    EXPECT_EQ(monitor.watchingSince(), clock.now());
    EXPECT_LT(monitor.lastSound(), clock.now().addYears(-1000));  // the distant past: the first sound plays
    EXPECT_TRUE(monitor.firstSample());
    EXPECT_EQ(monitor.tickCount(), 0);
    // Building a monitor starts no timer; until then the tests can read its state without a tick
    // changing it.
    EXPECT_EQ(monitor.timer(), nullptr);
    EXPECT_FALSE(monitor.lastSampleTime());
    EXPECT_FALSE(monitor.message());
    EXPECT_FALSE(monitor.homeInfo());
    EXPECT_FALSE(monitor.inspectedAppID());
    // Joined with or, so a single true value fails the check.
    EXPECT_FALSE(monitor.blocksLoaded() || monitor.flowsPrimed() || monitor.visible() || monitor.working() ||
                 monitor.panelVisible() || monitor.inspectorOpen());
    EXPECT_TRUE(monitor.apps().empty() && monitor.history().empty() && monitor.serverInfo().empty() &&
                monitor.processDetails().empty() && monitor.serverBytes().empty() && monitor.lastFlows().empty() &&
                monitor.lastBytes().empty() && monitor.totals().empty() && monitor.connections().empty() &&
                monitor.hostNames().empty() && monitor.lookingUp().empty() && monitor.newSince().empty() &&
                monitor.infoPending().empty());
    EXPECT_EQ(monitor.totalDownPerSec(), 0);
    EXPECT_EQ(monitor.totalUpPerSec(), 0);
}

TEST_F(MonitorTest, ReadsStoredSettings) {
    defaults.setStringList(QStringLiteral("netBlockedServers"), {"203.0.113.9", "2001:db8::1"});
    // The repeated entry is stored on purpose. Known apps are kept as a set, so three stored
    // strings give two apps.
    defaults.setStringList(QStringLiteral("netKnownApps"), {"org.mozilla.firefox", "proc:curl", "proc:curl"});
    // Each switch is stored as the opposite of its start value, so a monitor that ignored the
    // stored value would fail.
    defaults.setBool(QStringLiteral("netAlertNewApps"), false);
    defaults.setBool(QStringLiteral("netSoundNewApp"), true);
    defaults.setBool(QStringLiteral("netSoundBlocked"), true);
    defaults.setBool(QStringLiteral("netSoundNewServer"), true);

    NetworkMonitor monitor(defaults, clock);
    EXPECT_EQ(monitor.blocked(), (QStringList{"203.0.113.9", "2001:db8::1"}));
    EXPECT_EQ(monitor.knownApps(), (std::set<QString>{"org.mozilla.firefox", "proc:curl"}));
    EXPECT_FALSE(monitor.alertNewApps());
    EXPECT_TRUE(monitor.soundNewApp() && monitor.soundBlocked() && monitor.soundNewServer());
}

TEST_F(MonitorTest, ASwitchThatIsNoBooleanReadsAsItsDefault) {
    // Both values are chosen so that taking them loosely, "no" as off and 1 as on, would give the
    // opposite of the start value. The type has to match, or the default holds.
    defaults.setString(QStringLiteral("netAlertNewApps"), QStringLiteral("no"));
    defaults.setNumber(QStringLiteral("netSoundNewApp"), 1);
    NetworkMonitor monitor(defaults, clock);
    EXPECT_TRUE(monitor.alertNewApps());
    EXPECT_FALSE(monitor.soundNewApp());
}

TEST_F(MonitorTest, EverySwitchAssignmentIsSavedAndAnnounced) {
    NetworkMonitor monitor(defaults, clock);
    // The spy is made after the monitor, so it counts only signals from the assignments below.
    QSignalSpy changed(&monitor, &NetworkMonitor::changed);
    const struct {
        const char* key;
        // Pointers to members let one loop drive the four setter and getter pairs. startValue must
        // match what a monitor without stored settings returns.
        void (NetworkMonitor::*set)(bool);
        bool (NetworkMonitor::*get)() const;
        bool startValue;
    } switches[] = {
        {"netAlertNewApps", &NetworkMonitor::setAlertNewApps, &NetworkMonitor::alertNewApps, true},
        {"netSoundNewApp", &NetworkMonitor::setSoundNewApp, &NetworkMonitor::soundNewApp, false},
        {"netSoundBlocked", &NetworkMonitor::setSoundBlocked, &NetworkMonitor::soundBlocked, false},
        {"netSoundNewServer", &NetworkMonitor::setSoundNewServer, &NetworkMonitor::soundNewServer, false},
    };
    for (const auto& s : switches) {
        const QString key = QString::fromLatin1(s.key);
        // The value it already has is written all the same.
        (monitor.*s.set)(s.startValue);
        // optionalBool is compared as an optional: a key that was never written is empty and
        // differs even from false. That is how the write of an unchanged value is seen.
        EXPECT_EQ(defaults.optionalBool(key), s.startValue) << s.key;
        (monitor.*s.set)(!s.startValue);
        EXPECT_EQ(defaults.optionalBool(key), !s.startValue) << s.key;
        EXPECT_EQ((monitor.*s.get)(), !s.startValue) << s.key;
    }
    // Four switches with two assignments each give 8 signals, although the first assignment of
    // each changes nothing.
    EXPECT_EQ(changed.count(), 8);
    // A new monitor reads what was saved.
    NetworkMonitor later(defaults, clock);
    EXPECT_FALSE(later.alertNewApps());
    EXPECT_TRUE(later.soundNewApp() && later.soundBlocked() && later.soundNewServer());
}

TEST_F(MonitorTest, PublishedFieldsAnnounceEveryAssignment) {
    NetworkMonitor monitor(defaults, clock);
    QSignalSpy changed(&monitor, &NetworkMonitor::changed);
    monitor.setMessage(QStringLiteral("Blocked 3 servers."));
    monitor.setMessage(QStringLiteral("Blocked 3 servers."));
    monitor.setServerBytes({{"org.mozilla.firefox", {{"93.184.216.34", TrafficHistory::Bucket{500, 20}}}}});
    // Two equal messages and one table of bytes make three signals, so a setter does not compare
    // with the old value first.
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(monitor.serverBytes().at("org.mozilla.firefox").at("93.184.216.34"), (TrafficHistory::Bucket{500, 20}));
}
