#include "app/BoostHub.h"
#include "support/LaneMoment.h"

#include <gtest/gtest.h>

using namespace tavimo;
using namespace tavimo::test;

namespace {

const QString kEditor = QStringLiteral("Editor");
const QString kGame = QStringLiteral("Game");
// Shares of the 8-core machine: 2 cores, and just under the profile's 1.6 busy cores.
constexpr double kBusy = 25;
constexpr double kDip = 19.9;
constexpr double kQuiet = 1;

// An 8-core laptop of a modern generation: busy at 1.6 cores for 5 s, quiet after 30 s.
// The Ollama watch notes each new target ("Watching …") and the first sign of heat; these tests
// follow Autopilot's own lines.
std::vector<ActivityEvent> ownEvents(BoostHub& h) {
    std::vector<ActivityEvent> events;
    for (const ActivityEvent& e : h.hub().activity())
        if (!e.text.startsWith(QStringLiteral("Watching ")) &&
            e.text != QStringLiteral("macOS is slowing the Mac down to cool it"))
            events.push_back(e);
    return events;
}
QStringList ownLines(BoostHub& h) {
    QStringList lines;
    for (const ActivityEvent& e : ownEvents(h)) lines << e.text;
    return lines;
}

struct AutopilotHub : BoostHub {
    // `held`: background work and hand-offs wait there until the test runs them.
    explicit AutopilotHub(bool battery = false, HeldQueues* held = nullptr) : BoostHub(8, held) {
        if (held) held->drain();
        MacProfile profile;
        profile.isLaptop = true;
        profile.busyCores = 1.6;
        profile.busySeconds = 5;
        profile.quietSeconds = 30;
        hub().setMacProfile(profile);
        power.battery = battery;
        hub().setOnBatteryField(battery);
        hub().setActivity({});
    }
    // Ticks once a second for `seconds` seconds.
    void ticksFor(int seconds) {
        for (int i = 0; i < seconds; ++i) tickAfter(1);
    }
    // Editor busy on 2 cores, boosted 5 s after its first busy tick.
    void boostEditor() {
        run(300, kEditor, kBusy, true);
        ticksFor(6);
    }
    bool keepAwakeRuns() const {
        for (PID pid = control.nextPID - 1; pid >= 9000; --pid)
            if (control.alive.count(pid)) return true;
        return false;
    }
};

} // namespace

// On battery the laptop waits 5 s longer; a quiet app is let go after the profile's 30 s.
TEST(Autopilot, BoostsAfterTheDelayAndLetsGoWhenQuiet) {
    AutopilotHub h(true);
    h.run(300, kEditor, kBusy, true);
    h.tickAfter(1);
    ASSERT_EQ(h.hub().aiTargetPID(), 300);
    EXPECT_EQ(h.hub().boostDelay(), 10);
    h.ticksFor(9);
    EXPECT_FALSE(h.hub().autoBoostPID());
    h.tickAfter(1);
    EXPECT_EQ(h.hub().autoBoostPID(), 300);
    EXPECT_EQ(h.hub().autoBoostedAppName(), kEditor);
    EXPECT_EQ(ownLines(h).last(), "Editor is working hard – Autopilot boosted it");
    EXPECT_EQ(ownEvents(h).back().kind, ActivityEvent::Kind::boost);
    EXPECT_EQ(h.logCount("Keeping the Mac awake while Editor runs"), 1);
    EXPECT_TRUE(h.runner.adminCalls.empty()) << "never a password prompt";
    EXPECT_EQ(h.learning.store().apps.value("editor").boosts, 1);
    EXPECT_TRUE(h.routines.store().boostDays.contains("editor"));

    // Quiet from the next tick on.
    h.setCPU(300, kQuiet);
    h.ticksFor(30);
    EXPECT_EQ(h.hub().autoBoostPID(), 300);
    h.tickAfter(1);
    EXPECT_FALSE(h.hub().autoBoostPID());
    EXPECT_FALSE(h.hub().autoBoostStarted());
    EXPECT_EQ(h.logTexts().first(), "Editor went quiet for 30 seconds – back to normal (boosted 31 s)");
    EXPECT_EQ(h.hub().activity().front().kind, ActivityEvent::Kind::done);
    EXPECT_FALSE(h.keepAwakeRuns());
    EXPECT_DOUBLE_EQ(h.learning.store().apps.value("editor").seconds, 31);
}

TEST(Autopilot, ADipStartsTheCountOver) {
    AutopilotHub h;
    h.run(300, kEditor, kBusy, true);
    h.ticksFor(4);
    h.setCPU(300, kDip);
    h.tickAfter(1);
    h.setCPU(300, kBusy);
    h.ticksFor(5);
    EXPECT_FALSE(h.hub().autoBoostPID()) << "9 s after the first busy tick, 4 s into the new count";
    h.tickAfter(1);
    EXPECT_EQ(h.hub().autoBoostPID(), 300);
}

TEST(Autopilot, ABusyGPUCounts) {
    AutopilotHub h;
    h.run(300, kEditor, kBusy, true);
    h.tickAfter(1);
    h.setCPU(300, kQuiet);
    h.hub().nextGPUClients = {{300, kEditor, 30}};
    h.ticksFor(5);
    EXPECT_EQ(h.hub().autoBoostPID(), 300);
}

TEST(Autopilot, InsideTheLearnedBoostWindowTheDelayIsHalfASecond) {
    AutopilotHub h;
    for (int day = 0; day < 4; ++day) {
        h.routines.noteBoost(kEditor);
        h.clock.advance(86400);
    }
    h.routines.accept(QStringLiteral("boost:editor"));
    h.run(300, kEditor, kBusy, true);
    h.tickAfter(1);
    EXPECT_DOUBLE_EQ(h.hub().boostDelay(), 0.5);
    EXPECT_FALSE(h.hub().autoBoostPID()) << "the first busy tick starts the count";
    h.tickAfter(0.5);
    EXPECT_EQ(h.hub().autoBoostPID(), 300);
}

// A busier app takes over the target: the boosted one is let go, and the new one waits its own delay.
TEST(Autopilot, ABusierTargetTakesOver) {
    AutopilotHub h;
    h.boostEditor();
    ASSERT_EQ(h.hub().autoBoostPID(), 300);
    h.run(301, kGame, 80, true);
    h.tickAfter(1);
    ASSERT_EQ(h.hub().aiTargetPID(), 301);
    EXPECT_FALSE(h.hub().autoBoostPID());
    EXPECT_EQ(ownLines(h).first(), "Game is busier now – Editor back to normal (boosted 1 s)");
    h.ticksFor(5);
    EXPECT_FALSE(h.hub().autoBoostPID());
    h.tickAfter(1);
    EXPECT_EQ(h.hub().autoBoostPID(), 301);
}

TEST(Autopilot, TheBoostedAppQuitting) {
    {
        AutopilotHub h;
        h.boostEditor();
        h.quit(300);
        h.tickAfter(1);
        EXPECT_FALSE(h.hub().autoBoostPID());
        EXPECT_EQ(h.logTexts().first(), "Editor quit – back to normal (boosted 1 s)");
    }
    {
        // Another candidate becomes the target in the same tick.
        AutopilotHub h;
        h.run(300, kEditor, kBusy + 5, true);
        h.run(301, kGame, kBusy, true);
        h.ticksFor(6);
        ASSERT_EQ(h.hub().autoBoostPID(), 300);
        h.quit(300);
        h.tickAfter(1);
        EXPECT_EQ(ownLines(h).first(), "Game is busier now – Editor back to normal (boosted 1 s)");
    }
}

TEST(Autopilot, AnIdleScreenBlocksOnlyNewBoosts) {
    AutopilotHub h;
    h.run(300, kEditor, kBusy, true);
    h.screen.screenSaverDidStart();
    h.ticksFor(10);
    EXPECT_FALSE(h.hub().autoBoostPID());
    h.screen.screenSaverDidStop();
    h.ticksFor(6);
    ASSERT_EQ(h.hub().autoBoostPID(), 300);
    h.screen.screensDidSleep();
    h.ticksFor(10);
    EXPECT_EQ(h.hub().autoBoostPID(), 300);
}

// Off, paused, a capping heat guard or the app the user just released: nothing starts,
// and a running boost ends without a line.
TEST(Autopilot, GatesStopAndBlockBoosts) {
    const std::vector<std::pair<const char*, std::function<void(AutopilotHub&)>>> gates{
        {"paused", [](AutopilotHub& h) { h.hub().setAutoBoostPaused(true); }},
        {"heat guard",
         [](AutopilotHub& h) {
             h.hub().thermal.state = ThermalState::critical;
             h.hub().setHeatGuardActive(true);
         }},
        {"suppressed", [](AutopilotHub& h) { h.hub().setAutoSuppressedPID(300); }},
    };
    for (const auto& [what, close] : gates) {
        AutopilotHub h;
        h.boostEditor();
        ASSERT_EQ(h.hub().autoBoostPID(), 300) << what;
        const std::size_t lines = ownEvents(h).size();
        close(h);
        h.tickAfter(1);
        EXPECT_FALSE(h.hub().autoBoostPID()) << what;
        EXPECT_EQ(ownEvents(h).size(), lines) << what << ": " << ownLines(h).join(" | ").toStdString();
        h.ticksFor(10);
        EXPECT_FALSE(h.hub().autoBoostPID()) << what;
    }
}

TEST(Autopilot, SwitchingOffAndOn) {
    AutopilotHub h;
    h.boostEditor();
    h.tickAfter(2);
    h.hub().setAutopilot(false);
    EXPECT_FALSE(h.hub().autoBoostEnabled());
    EXPECT_FALSE(h.hub().autoBoostPID());
    EXPECT_EQ(h.logTexts().mid(0, 2),
              (QStringList{"Autopilot off", "Autopilot turned off – back to normal (boosted 2 s)"}));
    h.ticksFor(10);
    EXPECT_FALSE(h.hub().autoBoostPID());
    h.hub().setAutopilot(true);
    EXPECT_EQ(h.logTexts().first(), "Autopilot on – watching for busy apps");
    h.ticksFor(6);
    EXPECT_EQ(h.hub().autoBoostPID(), 300);
}

TEST(Autopilot, AManualBoostEndsItSilentlyAndItStandsAside) {
    AutopilotHub h;
    h.boostEditor();
    ASSERT_EQ(h.hub().autoBoostPID(), 300);
    h.hub().boostNow();
    EXPECT_FALSE(h.hub().autoBoostPID());
    EXPECT_EQ(h.logCount("Full boost on for Editor"), 1);
    h.ticksFor(10);
    EXPECT_FALSE(h.hub().autoBoostPID());
    for (const QString& line : h.logTexts()) EXPECT_FALSE(line.contains("back to normal")) << line.toStdString();
}

// Performance mode: a playing music app becomes the manual target and stays boosted, busy or not.
TEST(Autopilot, KeepsAProtectedMusicAppBoosted) {
    AutopilotHub h;
    h.run(300, kGame, 80, true);
    h.run(310, QStringLiteral("Ableton Live 12"), kQuiet);
    // The smart guard, last in the tick, finds the music app; Autopilot acts on the next tick.
    h.tickAfter(1);
    EXPECT_EQ(h.logTexts().first(), "Ableton Live 12 open – Performance mode on");
    h.tickAfter(1);
    EXPECT_EQ(h.hub().aiTargetPID(), 310);
    EXPECT_TRUE(h.hub().aiTargetIsManual());
    EXPECT_EQ(h.hub().autoBoostPID(), 310) << "boosted at once, though quiet";
    h.ticksFor(60);
    EXPECT_EQ(h.hub().autoBoostPID(), 310);
    EXPECT_EQ(h.hub().aiTargetPID(), 310);

    // Switched off, the music app is an ordinary target again and is let go when quiet.
    h.guard.setPerformanceEnabled(false);
    h.ticksFor(31);
    EXPECT_FALSE(h.hub().autoBoostPID());
}

// A music app of another user (a system-wide player) is not the user's to boost.
TEST(Autopilot, LeavesAnotherUsersMusicAppAlone) {
    AutopilotHub h;
    h.run(310, QStringLiteral("Ableton Live 12"), kQuiet);
    h.ownedByAnother(310);
    h.ticksFor(10);
    EXPECT_FALSE(h.hub().aiTargetPID());
    EXPECT_FALSE(h.hub().autoBoostPID());
    EXPECT_TRUE(h.control.changes.empty());
}

// A change of the three switches or the heat limit while Autopilot boosts is remembered
// for the app, and the user's values come back when the boost ends.
TEST(Autopilot, PerAppSettings) {
    AutopilotHub h;
    h.boostEditor();
    ASSERT_EQ(h.hub().autoBoostPID(), 300);
    ASSERT_TRUE(h.keepAwakeRuns());

    AIOptions options = h.hub().aiOptions();
    options.keepAwake = false;
    h.hub().setAiOptions(options);
    EXPECT_EQ(h.logTexts().first(), "Saved for Editor: Stay awake off");
    EXPECT_FALSE(h.keepAwakeRuns()) << "the boost is redone without keep-awake";
    EXPECT_EQ(h.learning.learnedPrefs(kEditor)->keepAwake, false);

    // The heat limit is saved, the boost not redone.
    const std::size_t changes = h.control.changes.size();
    h.hub().setHeatLimitC(80);
    EXPECT_EQ(h.logTexts().first(), "Saved for Editor: Stay awake off · heat limit 80°");
    EXPECT_EQ(h.control.changes.size(), changes);

    // A switch Autopilot does not use saves nothing.
    const std::size_t lines = ownEvents(h).size();
    options = h.hub().aiOptions();
    options.topPriority = false;
    h.hub().setAiOptions(options);
    EXPECT_EQ(ownEvents(h).size(), lines);

    h.setCPU(300, kQuiet);
    h.ticksFor(31);
    ASSERT_FALSE(h.hub().autoBoostPID());
    EXPECT_TRUE(h.hub().aiOptions().keepAwake) << "the user's own value is back";
    EXPECT_FALSE(h.hub().aiOptions().topPriority) << "the other switches stay as they are";
    EXPECT_EQ(h.hub().heatLimitC(), 0);

    h.setCPU(300, kBusy);
    h.ticksFor(6);
    ASSERT_EQ(h.hub().autoBoostPID(), 300);
    EXPECT_TRUE(h.logTexts().contains("Using your settings for Editor: Stay awake off · heat limit 80°"));
    EXPECT_FALSE(h.hub().aiOptions().keepAwake);
    EXPECT_EQ(h.hub().heatLimitC(), 80);
    EXPECT_FALSE(h.keepAwakeRuns());

    // Forgetting puts the user's values back and redoes the boost at once.
    h.hub().forgetSettings(QStringLiteral("editor"), kEditor);
    EXPECT_EQ(h.logTexts().first(), "Back to your usual settings for Editor");
    EXPECT_FALSE(h.learning.learnedPrefs(kEditor));
    EXPECT_TRUE(h.hub().aiOptions().keepAwake);
    EXPECT_EQ(h.hub().heatLimitC(), 0);
    EXPECT_TRUE(h.keepAwakeRuns());
    EXPECT_EQ(h.hub().autoBoostPID(), 300);
}

TEST(Autopilot, SettingsChangedWithoutAnAutopilotBoostAreNotSaved) {
    AutopilotHub h;
    AIOptions options = h.hub().aiOptions();
    options.keepAwake = false;
    h.hub().setAiOptions(options);
    h.hub().setHeatLimitC(85);
    EXPECT_TRUE(h.hub().activity().empty());
    EXPECT_TRUE(h.learning.store().apps.isEmpty());
}

// Autopilot's boost and its undo return before any process is moved: that work waits on the
// background queue, and the hub's state and the lines come once it has run. Meanwhile the
// ticks leave the boost alone.
TEST(Autopilot, BoostAndUndoWaitOnTheBackgroundQueue) {
    HeldQueues queues;
    AutopilotHub h(false, &queues);
    h.run(301, QStringLiteral("Mail"), 10);
    h.run(300, kEditor, kBusy, true);
    h.ticksFor(5);
    // The samplers' own reads.
    queues.drain();
    ASSERT_FALSE(h.hub().autoBoostPID());
    ASSERT_FALSE(h.control.background.count(301));

    struct Step {
        const char* name;
        std::function<void()> act;
        bool boosted;  // after the work
        QString line;
    };
    const std::vector<Step> steps{
        {"start", [&] { h.tickAfter(1); }, true, "Editor is working hard – Autopilot boosted it"},
        {"stop", [&] { h.hub().setAutopilot(false); }, false, "Autopilot turned off – back to normal (boosted 1 s)"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const std::size_t changes = h.control.changes.size();
        const qsizetype lines = h.hub().activity().size();
        step.act();
        EXPECT_EQ(h.control.changes.size(), changes) << "no process changed on the main thread";
        EXPECT_EQ(h.hub().activity().size(), lines);
        EXPECT_EQ(h.hub().autoBoostPID().has_value(), !step.boosted);
        EXPECT_TRUE(h.hub().boostWorking());
        h.tickAfter(1);
        EXPECT_EQ(queues.background.size(), 1u) << "the tick starts nothing over it";

        queues.runBackground();
        EXPECT_EQ(h.control.background.count(301), step.boosted ? 1u : 0u);
        EXPECT_EQ(h.hub().activity().size(), lines);
        queues.drain();
        EXPECT_FALSE(h.hub().boostWorking());
        EXPECT_EQ(h.hub().autoBoostPID().has_value(), step.boosted);
        EXPECT_EQ(h.logCount(step.line), 1) << ownLines(h).join(" | ").toStdString();
    }
}

// A switch changed while Autopilot's stop waits on the lane boosts nothing again after it.
TEST(Autopilot, ASwitchChangedWhileTheStopWaitsBoostsNothingAgain) {
    HeldQueues queues;
    AutopilotHub h(false, &queues);
    h.run(301, QStringLiteral("Mail"), 10);
    h.run(300, kEditor, kBusy, true);
    for (int i = 0; i < 6; ++i) {
        h.tickAfter(1);
        queues.drain();
    }
    ASSERT_TRUE(h.hub().autoBoostPID());
    ASSERT_TRUE(h.control.background.count(301));

    h.hub().setAutopilot(false);
    ASSERT_TRUE(h.hub().autoBoostPID()) << "the stop waits on the lane";
    AIOptions options = h.hub().aiOptions();
    options.keepAwake = false;
    h.hub().setAiOptions(options);
    queues.drain();

    EXPECT_FALSE(h.hub().autoBoostPID());
    EXPECT_FALSE(h.control.background.count(301)) << "Mail is not held back again";
    EXPECT_EQ(h.logCount("Autopilot turned off – back to normal (boosted 0 s)"), 1) << ownLines(h).join(" | ").toStdString();
    // Turned after the boost's end: the user's own setting, which the end leaves as it is.
    EXPECT_FALSE(h.hub().aiOptions().keepAwake);
    EXPECT_FALSE(h.learning.learnedPrefs(kEditor));
}

namespace {

// A setting the boost reads, turned away from the user's own value.
struct Turned {
    const char* name;
    std::function<void(AutopilotHub&)> turn;
    // The boost runs with the new value.
    std::function<bool(AutopilotHub&)> inForce;
    std::function<bool(const AppPrefs&)> saved;
    // The user's own value.
    std::function<bool(AutopilotHub&)> usual;
};

void switchOff(AutopilotHub& h, bool AIOptions::*which) {
    AIOptions options = h.hub().aiOptions();
    options.*which = false;
    h.hub().setAiOptions(options);
}

constexpr AppModel::PID kMail = 301;
constexpr AppModel::PID kSync = 302;

void ticksDrained(AutopilotHub& h, HeldQueues& queues, int seconds) {
    for (int i = 0; i < seconds; ++i) {
        h.tickAfter(1);
        queues.drain();
    }
}

// Mail busy enough to be held back, an idle sync helper to pause, and Editor's boost handed
// in and waiting on the lane.
void handInEditorBoost(AutopilotHub& h, HeldQueues& queues) {
    h.run(kMail, QStringLiteral("Mail"), 10);
    h.run(kSync, QStringLiteral("cloudd"), 0);
    h.run(300, kEditor, kBusy, true);
    ticksDrained(h, queues, 5);
    h.tickAfter(1);
    ASSERT_EQ(queues.background.size(), 1u) << "the boost waits on the lane";
    ASSERT_FALSE(h.hub().autoBoostPID());
}

const Turned kTurned[] = {
    {"keepAwake", [](AutopilotHub& h) { switchOff(h, &AIOptions::keepAwake); },
     [](AutopilotHub& h) { return !h.keepAwakeRuns(); }, [](const AppPrefs& p) { return p.keepAwake == false; },
     [](AutopilotHub& h) { return h.hub().aiOptions().keepAwake; }},
    {"lowerOthers", [](AutopilotHub& h) { switchOff(h, &AIOptions::lowerOthers); },
     [](AutopilotHub& h) { return !h.control.background.count(kMail); },
     [](const AppPrefs& p) { return p.lowerOthers == false; },
     [](AutopilotHub& h) { return h.hub().aiOptions().lowerOthers; }},
    {"pauseHelpers", [](AutopilotHub& h) { switchOff(h, &AIOptions::pauseHelpers); },
     [](AutopilotHub& h) { return !h.control.background.count(kSync); },
     [](const AppPrefs& p) { return p.pauseHelpers == false; },
     [](AutopilotHub& h) { return h.hub().aiOptions().pauseHelpers; }},
    {"heatLimit", [](AutopilotHub& h) { h.hub().setHeatLimitC(80); },
     [](AutopilotHub& h) { return h.hub().heatLimitC() == 80; }, [](const AppPrefs& p) { return p.heatLimitC == 80.0; },
     [](AutopilotHub& h) { return h.hub().heatLimitC() == 0; }},
};

} // namespace

// A setting turned while Autopilot's boost waits on the lane, runs there, or is done with its
// answer not yet run is that boost's, as one turned once it is on record: the boost runs with
// it, it is saved for the app, the user's own value comes back at the end, and the app's next
// boost starts with it.
TEST(Autopilot, ASettingTurnedWhileTheBoostIsOnTheLaneIsThatBoosts) {
    for (const Turned& t : kTurned) {
        for (const LaneMoment moment : {LaneMoment::queued, LaneMoment::running, LaneMoment::done}) {
            SCOPED_TRACE(std::string(t.name) + " turned while the boost is " + laneMomentName(moment));
            HeldQueues queues;
            AutopilotHub h(false, &queues);
            ASSERT_NO_FATAL_FAILURE(handInEditorBoost(h, queues));
            ASSERT_NO_FATAL_FAILURE(actAt(moment, queues, h.control, [&] { t.turn(h); }));
            queues.drain();

            ASSERT_EQ(h.hub().autoBoostPID(), 300);
            EXPECT_TRUE(t.inForce(h)) << ownLines(h).join(" | ").toStdString();
            const std::optional<AppPrefs> prefs = h.learning.learnedPrefs(kEditor);
            EXPECT_TRUE(prefs && t.saved(*prefs));
            int savedLines = 0;
            for (const QString& line : ownLines(h)) savedLines += line.startsWith(QStringLiteral("Saved for Editor: "));
            EXPECT_EQ(savedLines, 1) << ownLines(h).join(" | ").toStdString();

            h.setCPU(300, kQuiet);
            ticksDrained(h, queues, 31);
            ASSERT_FALSE(h.hub().autoBoostPID());
            EXPECT_TRUE(t.usual(h)) << "the user's own value is back";

            h.setCPU(300, kBusy);
            ticksDrained(h, queues, 6);
            ASSERT_EQ(h.hub().autoBoostPID(), 300);
            EXPECT_TRUE(t.inForce(h)) << "the next boost starts with it";
        }
    }
}

// Forgetting the app's settings while its boost is on the lane puts the user's own back and
// redoes the boost with them, as it does once the boost is on record.
TEST(Autopilot, ForgettingWhileTheBoostIsOnTheLaneRedoesItWithTheUsersSettings) {
    for (const LaneMoment moment : {LaneMoment::queued, LaneMoment::running, LaneMoment::done}) {
        SCOPED_TRACE(std::string("forgotten while the boost is ") + laneMomentName(moment));
        HeldQueues queues;
        AutopilotHub h(false, &queues);
        AppPrefs remembered;
        remembered.keepAwake = false;
        h.learning.rememberPrefs(kEditor, remembered);
        ASSERT_NO_FATAL_FAILURE(handInEditorBoost(h, queues));
        ASSERT_NO_FATAL_FAILURE(
            actAt(moment, queues, h.control, [&] { h.hub().forgetSettings(QStringLiteral("editor"), kEditor); }));
        queues.drain();

        ASSERT_EQ(h.hub().autoBoostPID(), 300);
        EXPECT_FALSE(h.learning.learnedPrefs(kEditor));
        EXPECT_TRUE(h.hub().aiOptions().keepAwake);
        EXPECT_TRUE(h.keepAwakeRuns()) << ownLines(h).join(" | ").toStdString();
        EXPECT_EQ(h.logCount("Back to your usual settings for Editor"), 1);
    }
}
