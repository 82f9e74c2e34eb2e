#include "app/BoostHub.h"

#include <gtest/gtest.h>

using namespace tavimo;
using namespace tavimo::test;

namespace {

const QString kRender = QStringLiteral("Render");

// Away mode started for "Render" (pid 300, the last app the user brought to the
// front), busy on 4 of the 8 cores. `held`: the boost lane's work waits there, and has
// run up to the start.
struct AwayHub : BoostHub {
    explicit AwayHub(HeldQueues* held = nullptr) : BoostHub(8, held) {
        if (held) held->drain();
        run(300, kRender, 50, true);
        apps.activate(RunningApp{300, true, std::nullopt, std::nullopt});
        model->startAwayMode();
        if (held) held->drain();
    }
    void busy() { setCPU(300, 50); }
    // 0.2 cores: quiet.
    void quiet() { setCPU(300, 2.5); }
};

} // namespace

TEST(AwayMode, StartBoostsTheLastUserApp) {
    AwayHub h;
    EXPECT_TRUE(h.hub().awayMode());
    EXPECT_EQ(h.hub().awayStarted(), h.clock.now());
    EXPECT_EQ(h.hub().aiTargetPID(), 300);
    EXPECT_TRUE(h.hub().aiActive());
    EXPECT_TRUE(h.hub().isBusy());
    // Nothing else runs, so nothing was held back for it.
    EXPECT_EQ(h.logTexts().first(), "Away mode: Render runs until it's done – nothing else was held back");
    EXPECT_EQ(h.hub().activity().front().kind, ActivityEvent::Kind::boost);
}

TEST(AwayMode, WithoutAnyAppNothingHappens) {
    BoostHub h;
    h.hub().startAwayMode();
    EXPECT_FALSE(h.hub().awayMode());
    EXPECT_TRUE(h.hub().activity().empty());
}

TEST(AwayMode, KeepsARunningManualBoostsSwitches) {
    BoostHub h;
    h.run(300, kRender, 50, true);
    h.hub().tick();
    h.hub().chooseTarget(300);
    AIOptions options;
    options.topPriority = false;
    h.hub().startFullBoost(options, AIWorkload::cpu);
    const std::size_t prompts = h.runner.adminCalls.size();
    h.hub().startAwayMode();
    EXPECT_TRUE(h.hub().awayMode());
    EXPECT_EQ(h.runner.adminCalls.size(), prompts) << "no second boost";
    EXPECT_TRUE(h.hub().boostedPIDs().empty());
}

// Quiet ticks before the job has started never count.
TEST(AwayMode, NeverBusyAppKeepsItOn) {
    AwayHub h;
    h.quiet();
    for (int i = 0; i < 10; ++i) h.tickAfter(60);
    EXPECT_TRUE(h.hub().awayMode());
}

TEST(AwayMode, BusyThenQuietForAMinuteEndsIt) {
    AwayHub h;
    h.hub().tick();
    h.quiet();
    h.tickAfter(1);
    h.tickAfter(59.9);
    EXPECT_TRUE(h.hub().awayMode());
    EXPECT_TRUE(h.sound.played.isEmpty());
    h.tickAfter(0.1);
    EXPECT_FALSE(h.hub().awayMode());
    EXPECT_FALSE(h.hub().awayStarted());
    EXPECT_EQ(h.logTexts().first(), "Render finished – away mode ended, back to normal");
    EXPECT_EQ(h.hub().activity().front().kind, ActivityEvent::Kind::done);
    EXPECT_EQ(h.hub().aiLog().value(0), "Away mode ended: Render finished.");
    EXPECT_FALSE(h.hub().aiActive());
    EXPECT_EQ(h.sound.played, QStringList{"Glass"});
    ASSERT_EQ(h.notices.posted.size(), 1u);
    EXPECT_EQ(h.notices.posted[0].title, "Render is done");
    EXPECT_EQ(h.notices.posted[0].body, "Tavimo put your Mac back to normal.");
    EXPECT_EQ(h.notices.posted[0].sound, NoticeSound::standard);
    EXPECT_TRUE(h.later.empty()) << "no sleep unless asked for";
}

TEST(AwayMode, GPUWorkIsNotQuiet) {
    AwayHub h;
    h.hub().tick();
    h.quiet();
    h.hub().nextGPUClients = {{300, kRender, 10}};
    for (int i = 0; i < 3; ++i) h.tickAfter(60);
    EXPECT_TRUE(h.hub().awayMode());
    // No share of its own: the whole GPU's use decides.
    h.hub().nextGPUClients = {{300, kRender, std::nullopt}};
    h.hub().wholeGPU = 10;
    for (int i = 0; i < 3; ++i) h.tickAfter(60);
    EXPECT_TRUE(h.hub().awayMode());
    h.hub().wholeGPU = 9.9;
    h.tickAfter(1);
    h.tickAfter(60);
    EXPECT_FALSE(h.hub().awayMode());
}

TEST(AwayMode, BusyTickRestartsTheMinute) {
    AwayHub h;
    h.hub().tick();
    h.quiet();
    h.tickAfter(1);
    h.tickAfter(50);
    h.busy();
    h.tickAfter(1);
    h.quiet();
    h.tickAfter(1);
    h.tickAfter(59);
    EXPECT_TRUE(h.hub().awayMode());
    h.tickAfter(1);
    EXPECT_FALSE(h.hub().awayMode());
}

TEST(AwayMode, TargetQuittingEndsItAsFinished) {
    AwayHub h;
    h.quit(300);
    h.hub().tick();
    EXPECT_FALSE(h.hub().awayMode());
    EXPECT_EQ(h.logCount("Render finished – away mode ended, back to normal"), 1);
    EXPECT_EQ(h.sound.played, QStringList{"Glass"});
}

TEST(AwayMode, UserStopEndsTheBoostWithThePassword) {
    AwayHub h;
    h.hub().setAwaySleepWhenDone(true);
    h.hub().turnBoostOff();
    EXPECT_FALSE(h.hub().awayMode());
    EXPECT_FALSE(h.hub().aiActive());
    EXPECT_EQ(h.logTexts().mid(0, 2), (QStringList{"Away mode stopped – back to normal", "Boost off – back to normal"}))
        << "the away line is written once the boost is undone";
    EXPECT_TRUE(h.sound.played.isEmpty());
    EXPECT_TRUE(h.notices.posted.empty());
    EXPECT_TRUE(h.later.empty()) << "a stopped away mode never puts the machine to sleep";
}

TEST(AwayMode, SleepsFifteenSecondsAfterAFinishedEnd) {
    AwayHub h;
    h.hub().setAwaySleepWhenDone(true);
    h.hub().setAwayNotifyWhenDone(false);
    h.quit(300);
    h.hub().tick();
    EXPECT_TRUE(h.sound.played.isEmpty());
    EXPECT_TRUE(h.notices.posted.empty());
    ASSERT_EQ(h.later.size(), 1u);
    EXPECT_EQ(h.later[0].first, 15);
    EXPECT_EQ(h.sleep.requests, 0);
    h.later[0].second();
    EXPECT_EQ(h.sleep.requests, 1);
}

// Every other process from 0.5 % of the machine goes to the background, and back at the end.
TEST(AwayMode, BackgroundsTheOthers) {
    BoostHub h;
    h.run(300, kRender, 50, true);
    h.run(301, QStringLiteral("Render Worker"), 30, false, 300);
    h.run(310, QStringLiteral("Mail"), 0.5);
    h.run(311, QStringLiteral("Clock"), 0.49);
    h.run(312, QStringLiteral("Finder"), 20);
    h.run(313, QStringLiteral("Blender"), 40);
    h.run(314, QStringLiteral("Stubborn"), 5);
    // Root's busy service is not the user's to hold.
    h.run(316, QStringLiteral("unattended-upgrade"), 60);
    h.ownedByAnother(316);
    h.control.refuseBackground = {314};
    h.apps.activate(RunningApp{300, true, std::nullopt, std::nullopt});
    h.hub().startAwayMode();
    const std::set<int> expected{310, 313};
    EXPECT_EQ(h.control.background, expected);

    // A newly busy process is caught on the next tick; one that refused is tried again.
    h.run(315, QStringLiteral("Chat"), 3);
    h.control.refuseBackground.clear();
    h.hub().tick();
    EXPECT_EQ(h.control.background, (std::set<int>{310, 313, 314, 315}));

    h.hub().turnBoostOff();
    EXPECT_TRUE(h.control.background.empty());
}

// Its start claims a share of the Mac for the app only where something else was held for it:
// by away mode's background priority, or by the boost's nice 10 where no group can be written.
TEST(AwayMode, StartLineClaimsAShareOnlyWhereSomethingWasHeld) {
    const QString share = QStringLiteral("Away mode: Render gets about 90% of the Mac, everything else waits");
    const QString none = QStringLiteral("Away mode: Render runs until it's done – nothing else was held back");
    struct Case {
        const char* what;
        double mailCPU;
        bool groupWritable;
        bool held;
    };
    for (const Case& c : {Case{"Mail held in the background", 10, true, true},
                          Case{"Mail held with nice 10 by the boost", 10, false, true},
                          Case{"Mail too quiet for the boost, refused by away mode", 1, false, false}}) {
        SCOPED_TRACE(c.what);
        BoostHub h;
        h.runner.adminHandler = [](const QStringList&) { return AdminOutcome::noPrompt(); };
        h.run(300, kRender, 50, true);
        h.run(310, QStringLiteral("Mail"), c.mailCPU);
        if (!c.groupWritable) h.control.refuseBackground = {310};
        h.apps.activate(RunningApp{300, true, std::nullopt, std::nullopt});
        h.hub().startAwayMode();
        ASSERT_TRUE(h.hub().awayMode());
        ASSERT_EQ(h.control.background.count(310) || h.control.nice[310] == 10, c.held);
        EXPECT_EQ(h.logCount(share), c.held ? 1 : 0) << h.logTexts().join(" | ").toStdString();
        EXPECT_EQ(h.logCount(none), c.held ? 0 : 1) << h.logTexts().join(" | ").toStdString();
        // The Autopilot card's line says the same for as long as away mode runs.
        const std::vector<NowItem> items = h.hub().nowItems();
        const auto away = std::find_if(items.begin(), items.end(), [](const NowItem& i) { return i.id == "away"; });
        ASSERT_NE(away, items.end());
        EXPECT_EQ(away->text, c.held ? QStringLiteral("Away mode: Render gets about 90% of the Mac")
                                     : QStringLiteral("Away mode: Render runs until it's done"));
    }
}

TEST(AwayMode, QuitPutsTheBackgroundedBack) {
    AwayHub h;
    h.run(310, QStringLiteral("Mail"), 5);
    h.hub().tick();
    ASSERT_TRUE(h.control.background.count(310));
    h.hub().restoreAll();
    EXPECT_FALSE(h.control.background.count(310));
}

// A backgrounded process that ended, its id now another process's: the quit leaves
// that one alone.
TEST(AwayMode, QuitLeavesAReusedIdAlone) {
    AwayHub h;
    h.run(310, QStringLiteral("Mail"), 5);
    h.hub().tick();
    ASSERT_TRUE(h.control.background.count(310));
    h.processes.entries[310].info->startTime = 2;
    h.hub().restoreAll();
    EXPECT_TRUE(h.control.undone.empty());
}

// Away mode's own holds and releases return before any process is moved: they wait on the
// background queue, and the lines come once they have run.
TEST(AwayMode, HoldsAndReleasesWaitOnTheBackgroundQueue) {
    HeldQueues queues;
    AwayHub h(&queues);
    ASSERT_TRUE(h.hub().awayMode());

    h.run(310, QStringLiteral("Chat"), 1);
    std::size_t changes = h.control.changes.size();
    h.hub().tick();
    EXPECT_EQ(h.control.changes.size(), changes) << "no process held on the main thread";
    EXPECT_TRUE(h.hub().boostWorking());
    queues.drain();
    EXPECT_TRUE(h.control.background.count(310));

    h.hub().setActivity({});
    changes = h.control.changes.size();
    h.hub().turnBoostOff();
    EXPECT_EQ(h.control.changes.size(), changes) << "no process released on the main thread";
    EXPECT_TRUE(h.hub().activity().empty());
    queues.drain();
    EXPECT_FALSE(h.control.background.count(310));
    EXPECT_EQ(h.logCount("Away mode stopped – back to normal"), 1);
}

// A process away mode held that an end cannot give back is named by that end, which then
// never says back to normal; the next ending tries it again.
TEST(AwayMode, AProcessAnEndCouldNotGiveBackIsNamedAndTriedAgain) {
    const QString held = QStringLiteral("Some settings weren't restored: Chat is still held back.");
    for (const bool finished : {false, true}) {
        SCOPED_TRACE(finished ? "the app finished" : "the user stopped it");
        AwayHub h;
        h.run(310, QStringLiteral("Chat"), 1);
        h.hub().tick();
        ASSERT_TRUE(h.control.background.count(310));
        h.control.refuseUndo = {310};
        h.hub().setActivity({});
        if (finished) {
            h.quit(300);
            h.hub().tick();
        } else {
            h.hub().turnBoostOff();
        }
        EXPECT_FALSE(h.hub().awayMode());
        EXPECT_TRUE(h.control.background.count(310));
        EXPECT_GE(h.logCount(held), 1) << h.logTexts().join(" | ").toStdString();
        for (const QString& line : h.logTexts()) EXPECT_FALSE(line.contains("back to normal")) << line.toStdString();
        EXPECT_FALSE(h.hub().aiLog().contains("✓ Back to normal")) << h.hub().aiLog().join(" | ").toStdString();
        EXPECT_TRUE(h.hub().aiLog().contains("⚠︎ " + held)) << h.hub().aiLog().join(" | ").toStdString();
        if (finished) {
            ASSERT_EQ(h.notices.posted.size(), 1u);
            EXPECT_EQ(h.notices.posted[0].body, held);
        }

        // The next away mode leaves it alone, and its end gives it back.
        h.control.refuseUndo.clear();
        h.run(300, kRender, 50, true);
        h.apps.activate(RunningApp{300, true, std::nullopt, std::nullopt});
        h.hub().startAwayMode();
        h.hub().setActivity({});
        h.hub().turnBoostOff();
        EXPECT_FALSE(h.control.background.count(310));
        EXPECT_EQ(h.logCount("Away mode stopped – back to normal"), 1) << h.logTexts().join(" | ").toStdString();
        EXPECT_EQ(h.logCount(held), 0);
    }
}

// The quiet minute ends away mode in the very watch that hands a newly busy process to the lane:
// the end gives that process back too, and only then says all is back.
TEST(AwayMode, AnEndInTheTickOfAHoldGivesBackWhatTheHoldTakes) {
    HeldQueues queues;
    AwayHub h(&queues);
    h.tickAfter(1);
    queues.drain();
    h.quiet();
    h.tickAfter(1);
    queues.drain();
    ASSERT_TRUE(h.hub().awayMode());

    h.run(310, QStringLiteral("Chat"), 1);
    h.tickAfter(60);
    EXPECT_FALSE(h.hub().awayMode()) << "the end came in the tick that holds Chat";
    queues.drain();
    EXPECT_FALSE(h.control.background.count(310)) << "Chat given back";
    EXPECT_EQ(h.logCount("Render finished – away mode ended, back to normal"), 1) << h.logTexts().join(" | ").toStdString();
}
