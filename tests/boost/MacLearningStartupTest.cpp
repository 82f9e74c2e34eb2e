/*
 * Plays Mac start-ups against MacLearning with a fake clock, boot time, process control and
 * process source. A test prepares the stored history, begins a watch of a boot, then ticks: each
 * tick moves the clock and hands over the process list. Results are read from the watch, from the
 * set of processes the fake control holds in the background, and from the store. What one learner
 * leaves for the next goes through the store in the shared defaults, so making a second learner
 * over them plays a relaunch.
 */
#include "boost/MacLearning.h"
#include "platform/Defaults.h"
#include "support/FakeBootTime.h"
#include "support/FakeClock.h"
#include "support/FakeProcessControl.h"
#include "support/FakeProcessSource.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <memory>

using namespace tavimo;
using namespace tavimo::test;

namespace {

using Change = FakeProcessControl::Change;
// Handed to the learner as its own process ID; a process with this ID is left out of the CPU
// totals.
constexpr std::int32_t kOwn = 4242;

struct Fixture {
    TempDir dir;
    Defaults defaults{dir.file(QStringLiteral("defaults.ini"))};
    FakeClock clock;
    FakeBootTime boot;
    FakeProcessControl control;
    FakeProcessSource source;
    // Declared after the defaults and the fakes because make() hands them to the learner. They are
    // built before it and destroyed after it.
    std::unique_ptr<MacLearning> learning = make();
    std::vector<ProcessSample> processes;

    // Each call gives a new learner over the same defaults and fakes; it knows only what an
    // earlier one saved.
    std::unique_ptr<MacLearning> make() {
        return std::make_unique<MacLearning>(&defaults, clock, MacLearning::StartupServices{&boot, &control, kOwn, &source});
    }
    double now1970() const { return clock.now().toMSecsSinceEpoch() / 1000.0; }
    // The machine started `seconds` ago.
    void bootedAgo(double seconds) { boot.boot = now1970() - seconds; }
    // Login apps seen heavy in `seen` start-ups, stored before the learner is made.
    void seenHeavy(const QStringList& names, qint64 seen = 2) {
        // Starts from the current learner's store, so apps from earlier calls stay. The learner is
        // replaced at the end, which would drop a running watch, so call this before begin().
        MacLearningStore store = learning->store();
        for (const QString& name : names) store.startupApps.insert(name.toLower(), StartupAppRecord{name, seen, 90});
        defaults.setData(QString::fromLatin1(MacLearning::storeKey), store.encoded());
        learning = make();
    }
    // A watch of a boot `seconds` ago; its note.
    std::optional<QString> begin(double seconds = 10) {
        bootedAgo(seconds);
        return learning->beginStartupWatch();
    }
    std::optional<QString> tick(double after, double macCPU = 50, std::optional<std::int32_t> front = std::nullopt,
                                const std::set<std::int32_t>& protectedPIDs = {}, bool allow = true) {
        // A process must be known to the source before the tick that may look it up; those already
        // added are left alone.
        for (const ProcessSample& s : processes)
            if (!source.info(s.pid)) source.add(s.pid, "/x/" + s.name.toUtf8());
        // The clock moves first, so `after` is the time since the previous tick that this tick
        // sees.
        clock.advance(after);
        return learning->startupTick(processes, front, protectedPIDs, allow, macCPU);
    }
    // Needs a watch: without a successful begin() there is nothing to dereference.
    double sinceBoot() const { return learning->watch()->boot.msecsTo(clock.now()) / 1000.0; }
};

} // namespace

TEST(MacLearningStartup, WatchesOnlyAFreshBootAndEachBootOnce) {
    {
        Fixture f;
        // The last second that still counts as fresh; at 660 s the boot is refused, as the table
        // below shows.
        EXPECT_EQ(f.begin(659), QStringLiteral("macOS just started – learning what slows your Mac down at startup"));
        EXPECT_EQ(f.learning->store().lastBoot, f.boot.boot);
        EXPECT_EQ(f.make()->store().lastBoot, f.boot.boot) << "the boot is marked as handled at once";
        EXPECT_FALSE(f.learning->beginStartupWatch()) << "once per launch";
    }
    // A refusal must also leave the boot unmarked, hence the check that lastBoot stays 0.
    const std::pair<const char*, std::function<void(Fixture&)>> refused[] = {
        {"660 s after the boot", [](Fixture& f) { f.bootedAgo(660); }},
        {"boot time in the future", [](Fixture& f) { f.bootedAgo(-5); }},
        {"boot time unknown", [](Fixture& f) { f.boot.boot.reset(); }},
        {"learning off", [](Fixture& f) {
             f.bootedAgo(10);
             f.learning->setLearnRestarts(false);
         }},
    };
    for (const auto& [what, arrange] : refused) {
        Fixture f;
        arrange(f);
        EXPECT_FALSE(f.learning->beginStartupWatch()) << what;
        EXPECT_FALSE(f.learning->watch()) << what;
        EXPECT_EQ(f.learning->store().lastBoot, 0) << what;
    }

    Fixture f;
    f.defaults.setString(QStringLiteral("learnRestarts"), QStringLiteral("no"));
    EXPECT_TRUE(f.learning->learnRestarts()) << "a stored value that is no Boolean counts as on";
    ASSERT_TRUE(f.begin(30));
    // A relaunch a minute later, within the same boot (the kernel's figure may wander).
    f.clock.advance(60);
    // The old learner would refuse anyway, having begun its watch; a new one has only the saved
    // boot to go by.
    f.learning = f.make();
    // The boot now looks 190 s old, well under the 660 s limit, so the refusal comes from the
    // marked boot: 100 s away still counts as the same one.
    f.boot.boot = *f.boot.boot - 100;
    EXPECT_FALSE(f.learning->beginStartupWatch());
    f.boot.boot = *f.boot.boot - 20;  // 120 s from the marked boot: another boot
    EXPECT_TRUE(f.learning->beginStartupWatch());
}

TEST(MacLearningStartup, NoteCountsTheLoginAppsItWillCalm) {
    const std::pair<QStringList, const char*> cases[] = {
        {{"Dropbox"}, "macOS just started – running 1 login app in the background until your Mac is ready"},
        {{"Dropbox", "Teams"}, "macOS just started – running 2 login apps in the background until your Mac is ready"},
    };
    for (const auto& [apps, note] : cases) {
        Fixture f;
        f.seenHeavy(apps);
        EXPECT_EQ(f.begin(), QString::fromUtf8(note));
    }

    Fixture f;
    f.seenHeavy({"Dropbox", "Teams", "Zoom", "Slack"});
    // Seen in one start-up only, so it is no candidate. The four apps above survive this call.
    f.seenHeavy({"Once"}, 1);
    f.learning->noteBoost(QStringLiteral("Teams"));
    // Written in lower case on purpose: apps are matched by lower-case name, so this rules out
    // Zoom.
    f.learning->notePicked(QStringLiteral("zoom"));
    EXPECT_EQ(f.learning->calmCandidates(),
              (std::map<QString, QString>{{"dropbox", "Dropbox"}, {"slack", "Slack"}}))
        << "seen twice, never boosted or picked";
}

TEST(MacLearningStartup, CountsCPUOverTheTickIntervalFromTwoPercent) {
    Fixture f;
    ASSERT_TRUE(f.begin());
    // Counted sits exactly on the 2 % limit and Below just under it. The last three are heavy but
    // skipped for what they are.
    f.processes = {{10, "Counted", 2.0, 1}, {11, "Below", 1.9, 1}, {kOwn, "Mine", 50, 1},
                   {12, "WindowServer", 40, 1}, {13, "Sophos Agent", 40, 1}};
    // −1 stands for no entry at all, which a total of 0 could not show.
    const auto cpu = [&](const QString& key) {
        const auto& m = f.learning->watch()->cpu;
        return m.count(key) ? m.at(key) : -1.0;
    };
    f.tick(0);  // the first tick counts 1 s
    EXPECT_DOUBLE_EQ(cpu("counted"), 2.0);
    // 2 % over 3 s adds 6 to the 2 already there.
    f.tick(3);
    EXPECT_DOUBLE_EQ(cpu("counted"), 8.0);
    f.tick(8);  // the timer slept: 1 s
    EXPECT_DOUBLE_EQ(cpu("counted"), 10.0);
    // A gap of 5 s still counts in full and adds 10, unlike the 8 s gap before it.
    f.tick(5);
    EXPECT_DOUBLE_EQ(cpu("counted"), 20.0);
    f.tick(0);  // no time passed: 1 s
    EXPECT_DOUBLE_EQ(cpu("counted"), 22.0);
    EXPECT_EQ(f.learning->watch()->names.at("counted"), "Counted");
    for (const char* skipped : {"below", "mine", "windowserver", "sophos agent"}) EXPECT_EQ(cpu(skipped), -1.0) << skipped;
}

TEST(MacLearningStartup, CalmsCandidatesAndLetsThemGo) {
    Fixture f;
    f.seenHeavy({"Dropbox", "Teams", "Zoom", "Slack"});
    ASSERT_TRUE(f.begin());
    f.control.refuseBackground = {14};
    // Dropbox uses no CPU now and is still calmed: the stored history decides. Other is busy but
    // has no history, so it is never put in the background.
    f.processes = {{10, "Dropbox", 0, 1}, {11, "Teams", 30, 1}, {12, "zoom", 5, 1},
                   {13, "Other", 30, 1},  {14, "Slack", 5, 1}};
    // Zoom is in front, Teams is the target's: neither is calmed; Slack refuses.
    f.tick(1, 50, 12, {11});
    EXPECT_EQ(f.control.background, (std::set<std::int32_t>{10}));
    EXPECT_EQ(f.learning->watch()->calmed, (std::map<std::int32_t, QString>{{10, "Dropbox"}}));

    f.control.refuseBackground.clear();
    f.tick(1, 50, 13);
    EXPECT_EQ(f.control.background, (std::set<std::int32_t>{10, 11, 12, 14})) << "Slack is tried again";
    // Sorted by name, not by process ID, and spelled as the running process is.
    EXPECT_EQ(f.learning->restartSummary().calmingNow, (QStringList{"Dropbox", "Slack", "Teams", "zoom"}));

    // The user turns to Dropbox: released that tick, and not calmed while in front.
    f.tick(1, 50, 10);
    EXPECT_FALSE(f.control.background.count(10));
    f.tick(1, 50, 10);
    EXPECT_FALSE(f.control.background.count(10));
    f.tick(1, 50, 13);
    EXPECT_TRUE(f.control.background.count(10)) << "calmed again once another app is in front";

    // A boost: everything goes back, and nothing is calmed for the rest of the start-up.
    f.tick(1, 50, 13, {}, false);
    EXPECT_TRUE(f.control.background.empty());
    // Allowing it again changes nothing: one disallowed tick turns calming off for good in this
    // watch.
    f.tick(1, 50, 13, {}, true);
    EXPECT_TRUE(f.control.background.empty());
    EXPECT_TRUE(f.learning->watch()->calmOff);
}

TEST(MacLearningStartup, ReadyAtTheStartOfThirtyCalmSecondsOrAtTheLatestAfterTwelveMinutes) {
    struct Case {
        const char* what;
        double bootAgo;
        double calmFrom;       // seconds after the boot the machine is calm; < 0: never
        double readyAtTick;    // seconds after the boot of the tick that finds readiness
        // The figure recorded, which is the start of the calm stretch and not the tick that found
        // it. Calm from 20 s is found at 50 s and recorded as 20; without calm the time limit
        // itself is recorded.
        double readySeconds;
    };
    const Case cases[] = {
        {"calm from 20 s", 10, 20, 50, 20},
        {"calm for 30 s by 40 s: not before 45 s", 5, 10, 46, 10},
        {"never calm", 600, -1, 720, 720},
    };
    for (const Case& c : cases) {
        Fixture f;
        ASSERT_TRUE(f.begin(c.bootAgo)) << c.what;
        std::optional<QString> line;
        // The 800 s bound lies past the latest readiness at 720 s, so a learner that never gets
        // ready fails the test and does not hang it.
        while (!line && f.sinceBoot() < 800) {
            // The tick moves the clock by 1 s before the learner looks, so calm is judged for that
            // later second.
            const bool calm = c.calmFrom >= 0 && f.sinceBoot() + 1 >= c.calmFrom;
            line = f.tick(1, calm ? 10 : 60);
        }
        ASSERT_TRUE(line) << c.what;
        EXPECT_DOUBLE_EQ(f.sinceBoot(), c.readyAtTick) << c.what;
        EXPECT_DOUBLE_EQ(f.learning->store().restarts.last().readySeconds, c.readySeconds) << c.what;
        EXPECT_TRUE(f.learning->watchDone());
        EXPECT_FALSE(f.tick(1)) << "the watch does nothing more in this run";
    }
}

TEST(MacLearningStartup, FinishRecordsTheHeaviestEightAndKeepsTwelveStartups) {
    Fixture f;
    f.seenHeavy({"App1"}, 1);
    MacLearningStore store = f.learning->store();
    store.restartCount = 20;
    for (int i = 0; i < 12; ++i) store.restarts << RestartRecord{f.clock.now(), double(100 + i), {}};
    // Differs from the running App1, to show which spelling survives.
    store.startupApps["app1"].name = QStringLiteral("First Name");
    f.defaults.setData(QString::fromLatin1(MacLearning::storeKey), store.encoded());
    // seenHeavy() builds on the current learner's store, so the edited one must be loaded first or
    // it would be overwritten.
    f.learning = f.make();
    f.seenHeavy({"Calmed B", "Calmed A"});
    ASSERT_TRUE(f.begin(5));

    // Eleven heavy processes, App1 the heaviest (19 % for 10 s = 190), App11 the lightest
    // (90); one below the 60 that makes a login app heavy.
    for (int i = 1; i <= 11; ++i) f.processes.push_back({100 + i, QStringLiteral("App%1").arg(i), double(20 - i), 1});
    // 5.9 % over 10 s gives 59, just short of 60.
    f.processes.push_back({150, "Light", 5.9, 1});
    f.processes.push_back({200, "Calmed B", 0, 1});
    f.processes.push_back({201, "Calmed A", 0, 1});
    f.processes.push_back({202, "Calmed A", 0, 1});
    for (int t = 0; t < 10; ++t) f.tick(1);
    // Only 15 s after the boot, too early for a tick to find readiness, so the watch is ended by
    // hand with a chosen figure.
    const QString line = f.learning->finishRestart(42.4);

    // Calmed A runs as two processes but is named once, and the names are sorted. The text rounds
    // 42.4; the record below keeps it.
    EXPECT_EQ(line, "Your Mac was ready 42 s after macOS started – calmed Calmed A, Calmed B while it started");
    EXPECT_TRUE(f.control.background.empty()) << "released at readiness";
    const auto& apps = f.learning->store().startupApps;
    // App9 to App11 pass 60 as well, with 110, 100 and 90, but fall outside the heaviest eight.
    for (int i = 1; i <= 11; ++i) EXPECT_EQ(apps.contains(QStringLiteral("app%1").arg(i)), i <= 8) << i;
    EXPECT_FALSE(apps.contains("light"));
    EXPECT_EQ(apps["app1"].name, "First Name");
    EXPECT_EQ(apps["app1"].seen, 2);
    // A sum with the stored 90 would give 280.
    EXPECT_NEAR(apps["app1"].cpuSeconds, 190, 1e-9) << "this start-up's figure, not a sum";
    EXPECT_EQ(apps["app8"].name, "App8");
    EXPECT_EQ(apps["app8"].seen, 1);

    const MacLearningStore saved = f.make()->store();
    // The count goes on past the twelve records kept.
    EXPECT_EQ(saved.restartCount, 21);
    ASSERT_EQ(saved.restarts.size(), 12);
    EXPECT_EQ(saved.restarts.first().readySeconds, 101) << "the oldest went";
    EXPECT_EQ(saved.restarts.last(), (RestartRecord{f.clock.now(), 42.4, {"Calmed A", "Calmed B"}}));
}

TEST(MacLearningStartup, SummaryWhileWatchingAndQuitReleasesTheCalmed) {
    Fixture f;
    f.seenHeavy({"Teams", "Dropbox"});
    RestartSummary s = f.learning->restartSummary();
    EXPECT_EQ(s.calms, (QStringList{"Dropbox", "Teams"}));
    EXPECT_FALSE(s.watching);
    EXPECT_FALSE(s.since);

    ASSERT_TRUE(f.begin(50));
    f.processes = {{10, "Teams", 0, 1}, {11, "Teams", 0, 1}};
    // 50 s at the start plus 45 s makes the 95 s shown as since.
    f.tick(45);
    s = f.learning->restartSummary();
    EXPECT_TRUE(s.watching);
    EXPECT_EQ(s.calmingNow, QStringList{"Teams"});
    EXPECT_EQ(s.since, QStringLiteral("1 min 35 s"));

    // Releases the apps and bars further calming, but leaves the watch running.
    f.learning->stopCalming();
    EXPECT_TRUE(f.control.background.empty());
    EXPECT_TRUE(f.learning->watch()->calmOff);
    EXPECT_FALSE(f.learning->watchDone()) << "the watch still learns the start-up";
}
