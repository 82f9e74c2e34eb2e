/*
 * Drives a boost that the user starts and stops by hand, on a hub built over fakes for the
 * processes, the password prompt and the clock. A test usually brings an app to the front, calls
 * boostNow, moves time with ticks and calls turnBoostOff. It then reads the target, the step list,
 * the activity log and the admin calls. Prompt outcomes must be queued before the call that uses
 * them. The log is read newest first, so first() and index 0 are the latest line. Tests that pass
 * HeldQueues run background and main-thread work as separate steps; the others expect the result
 * as soon as the call returns.
 */
#include "app/BoostHub.h"
#include "boost/LeftChanges.h"

#include <gtest/gtest.h>

using namespace tavimo;
using namespace tavimo::test;

namespace {

const QString kManualEditor = QStringLiteral("Editor");

// The last app the user brought to the front, running with a window.
void frontApp(BoostHub& h, AppModel::PID pid, const QString& name, double cpu) {
    // Running alone does not make it the last user app; the activation below does, so boostNow has
    // an app to adopt without an earlier tick.
    h.run(pid, name, cpu, true);
    h.apps.activate(RunningApp{pid, true, std::nullopt, std::nullopt});
}

// Editor (300) in front, Mail (301) busy, on a hub whose start-up work has run.
void editorAndBusyMail(BoostHub& h, HeldQueues& queues) {
    // Start-up work has to leave the queues first, or it would be counted with the boost work that
    // the callers look for there.
    queues.drain();
    frontApp(h, 300, kManualEditor, 1);
    h.run(301, QStringLiteral("Mail"), 10);
    // One tick lets the hub sample both apps before the test asks for a boost.
    h.hub().tick();
}

} // namespace

TEST(ManualBoost, BoostAdoptsTheRunningLastUserApp) {
    BoostHub h;
    frontApp(h, 300, kManualEditor, 1);
    h.run(301, QStringLiteral("Mail"), 10);
    h.run(302, QStringLiteral("Chat"), 5);
    // Set beforehand so that the check below proves boostNow itself lifts the pause.
    h.hub().setAutoBoostPaused(true);
    h.hub().boostNow();

    EXPECT_EQ(h.hub().aiTargetPID(), 300);
    EXPECT_TRUE(h.hub().aiTargetIsManual());
    EXPECT_TRUE(h.hub().aiActive());
    EXPECT_FALSE(h.hub().autoBoostPaused());
    EXPECT_EQ(h.hub().boostedPIDs(), (std::set<int>{300}));
    EXPECT_EQ(h.runner.adminCalls.size(), 1u) << "one password prompt";
    // Read from the bottom up this is the order of events: the target is taken, the boost is
    // announced, then its steps follow. Chat is named before Mail although Mail started first and
    // uses more CPU, 10 against 5.
    EXPECT_EQ(h.logTexts(), (QStringList{"Keeping the Mac awake while Editor runs", "Held back Chat, Mail so Editor gets more",
                                         "Freed cached memory", "Editor gets the CPU first (top priority)",
                                         "Full boost on for Editor", "Watching Editor (Busy app)"}))
        << "the tick that took the target announced it";
    // Chat and Mail count as held back; Editor, the target, does not.
    EXPECT_EQ(h.hub().stats().appsHeldBack, 2);
    // The log's last entry is the oldest, "Watching Editor", so the one before it is "Full boost
    // on for Editor", which must carry the boost kind.
    EXPECT_EQ(h.hub().activity().end()[-2].kind, ActivityEvent::Kind::boost);
    EXPECT_TRUE(h.hub().aiLog().contains("✓ App set to top CPU priority"));
}

TEST(ManualBoost, BoostDoesNothingWhenTheLastUserAppQuit) {
    BoostHub h;
    frontApp(h, 300, kManualEditor, 1);
    // Editor was activated before it quit, so the hub may still remember it. boostNow must notice
    // that it no longer runs and leave no target, log line or prompt behind.
    h.quit(300);
    h.hub().boostNow();
    EXPECT_FALSE(h.hub().aiTargetPID());
    EXPECT_FALSE(h.hub().aiActive());
    EXPECT_TRUE(h.hub().activity().empty());
    EXPECT_TRUE(h.runner.adminCalls.empty());
}

TEST(ManualBoost, PasswordSkippedLogsNoTopPriority) {
    BoostHub h;
    frontApp(h, 300, kManualEditor, 1);
    // The queued outcome answers the prompt of the next boostNow. A cancelled prompt costs the
    // boost its top priority but does not end it: it stays active with no boosted process.
    h.runner.adminResults.push_back(AdminOutcome::cancelled());
    h.hub().boostNow();
    EXPECT_TRUE(h.hub().aiActive());
    EXPECT_TRUE(h.hub().boostedPIDs().empty());
    EXPECT_EQ(h.logCount("Editor gets the CPU first (top priority)"), 0);
    // value(0) gives an empty string on an empty list, so a missing step fails the comparison
    // instead of reading out of range.
    EXPECT_EQ(h.hub().aiLog().value(0), "⚠︎ Password steps skipped: Cancelled.");
}

TEST(ManualBoost, BoostEndsAnAutopilotBoostSilently) {
    BoostHub h;
    frontApp(h, 300, kManualEditor, 60);
    h.hub().tick();
    // The Autopilot boost is put in place through setters rather than earned by ticks, so the test
    // does not depend on when Autopilot would start one.
    h.hub().setAutoBoostPID(300);
    h.hub().setAutoBoostStarted(h.clock.now());
    h.hub().boostNow();
    EXPECT_FALSE(h.hub().autoBoostPID());
    EXPECT_TRUE(h.hub().aiActive());
    // Handing the same app from Autopilot to a manual boost is no return to normal, so no log line
    // may claim one.
    for (const QString& line : h.logTexts()) EXPECT_FALSE(line.contains("back to normal")) << line.toStdString();
}

// Turn off Boost whose password undo is cancelled keeps the boost; the next one finishes it.
TEST(ManualBoost, TurnOffWithCancelledPrompt) {
    BoostHub h;
    // With Low Power Mode on at the start, the boost leaves a change that needs the password to
    // undo. Without it, turning off would not prompt and the cancelled outcome would stay unused.
    h.lowPowerOn = true;
    frontApp(h, 300, kManualEditor, 1);
    h.hub().boostNow();
    ASSERT_TRUE(h.hub().aiActive());

    // One outcome is queued, so it answers the first turn-off. The second finds the queue empty
    // and goes through.
    h.runner.adminResults.push_back(AdminOutcome::cancelled());
    h.hub().turnBoostOff();
    EXPECT_TRUE(h.hub().aiActive());
    EXPECT_EQ(h.hub().aiLog().last(), "Click Turn off Boost again and enter your password to finish.");
    EXPECT_EQ(h.logCount("Boost off – back to normal"), 0);
    // Autopilot is paused by the click itself, even though the undo did not finish.
    EXPECT_TRUE(h.hub().autoBoostPaused());

    h.hub().turnBoostOff();
    EXPECT_FALSE(h.hub().aiActive());
    EXPECT_EQ(h.logTexts().first(), "Boost off – back to normal");
    // The hub also keeps the app that was just released as the one Autopilot is suppressed for.
    EXPECT_EQ(h.hub().autoSuppressedPID(), 300);
    EXPECT_TRUE(h.hub().boostedPIDs().empty());
}

TEST(ManualBoost, TurnOffWhileOnlyAutopilotBoosts) {
    BoostHub h;
    h.run(300, kManualEditor, 60, true);
    h.hub().tick();
    AppModelAccess::autoBoostName(h.hub()) = kManualEditor;
    h.hub().setAutoBoostPID(300);
    // The start lies 42 s before the fake clock's present and the clock does not move afterwards,
    // so the log line must say exactly "boosted 42 s".
    h.hub().setAutoBoostStarted(h.clock.now().addSecs(-42));
    h.hub().turnBoostOff();
    EXPECT_FALSE(h.hub().autoBoostPID());
    EXPECT_EQ(h.logTexts().first(), "You turned Boost off – back to normal (boosted 42 s)");
    // No manual boost was active, so the step list holds this one entry and not the "Back to
    // normal" of a manual undo.
    EXPECT_EQ(h.hub().aiLog(), QStringList{"✓ Automatic boost turned off"});
    EXPECT_TRUE(h.hub().autoBoostPaused());
}

TEST(ManualBoost, TurnOffWithAutopilotOffLeavesItUnpaused) {
    BoostHub h;
    // A pause means something only while Autopilot is enabled. With it disabled and nothing
    // boosted, the click changes no state and logs nothing.
    h.hub().setAutoBoostEnabled(false);
    h.hub().turnBoostOff();
    EXPECT_FALSE(h.hub().autoBoostPaused());
    EXPECT_TRUE(h.hub().activity().empty());
}

TEST(ManualBoost, BoostedAppQuitting) {
    // The same quit is played twice: once with all changes restorable without a password, once
    // with Low Power Mode left to undo.
    for (const bool passwordChangeLeft : {false, true}) {
        BoostHub h;
        h.lowPowerOn = passwordChangeLeft;
        frontApp(h, 300, kManualEditor, 1);
        h.hub().boostNow();
        // Taken after the boost, whose own prompt must not count; any later growth would come from
        // the quit.
        const std::size_t prompts = h.runner.adminCalls.size();

        h.quit(300);
        h.hub().tick();
        // A second tick shows that the quit is handled once: a repeat would make the log counts
        // below 2 instead of 1.
        h.hub().tick();
        // Low Power Mode stays off until the password undoes it: not back to normal.
        EXPECT_EQ(h.logCount("The boosted app quit – back to normal"), passwordChangeLeft ? 0 : 1);
        EXPECT_EQ(h.logCount("Some settings need your password to undo."), passwordChangeLeft ? 1 : 0);
        EXPECT_EQ(h.runner.adminCalls.size(), prompts) << "restored without a prompt";
        EXPECT_EQ(h.hub().aiLog().value(0), "The AI app quit.");
        // The boost stays active while a password change is left, so Turn off Boost can still
        // finish it, though the target and the boosted processes are already gone.
        EXPECT_EQ(h.hub().aiActive(), passwordChangeLeft);
        EXPECT_FALSE(h.hub().aiTargetPID());
        EXPECT_TRUE(h.hub().boostedPIDs().empty());
    }
}

TEST(ManualBoost, ManualBoostPinsItsTarget) {
    BoostHub h;
    h.run(300, kManualEditor, 30, true);
    h.hub().tick();
    h.hub().boostNow();
    // Game runs at 90% against Editor's 30%, and would be the better pick by load. The manual
    // choice must outlast the tick that sees it.
    h.run(301, QStringLiteral("Game"), 90, true);
    h.hub().tick();
    EXPECT_EQ(h.hub().aiTargetPID(), 300);
}

// Automatic Boost-off after 120 s without heavy work; one heavy tick restarts the count.
TEST(ManualBoost, AutomaticBoostOffCountdown) {
    BoostHub h;
    frontApp(h, 300, kManualEditor, 1);
    h.hub().boostNow();
    // The count does not start with the boost but with the first tick that finds the app quiet,
    // which is why it is still empty here.
    EXPECT_FALSE(h.hub().autoOffSecondsLeft());
    h.hub().tick();
    EXPECT_EQ(h.hub().autoOffSecondsLeft(), 120);
    // 120 - 1.5 leaves 118.5 s, shown as 118.
    h.clock.advance(1.5);
    EXPECT_EQ(h.hub().autoOffSecondsLeft(), 118) << "rounded toward zero";

    // The profile's busy cores, as a share of the 8 cores.
    const double busy = h.hub().effectiveProfile().busyCores * 100 / 8;
    // Exactly the profile's limit already counts as heavy. For a profile of 2 busy cores, say,
    // this would be 2 * 100 / 8 = 25%.
    h.setCPU(300, busy);
    h.tickAfter(1);
    EXPECT_FALSE(h.hub().autoOffSecondsLeft());
    // Just below the limit the app is quiet again, and the count starts over at the full 120 s
    // instead of going on from where it stood.
    h.setCPU(300, busy - 0.05);
    h.tickAfter(1);
    EXPECT_EQ(h.hub().autoOffSecondsLeft(), 120);
    // 119 s after the quiet tick 1 s is left and the boost holds; the next second reaches 120 and
    // ends it.
    h.tickAfter(119);
    EXPECT_TRUE(h.hub().aiActive());
    EXPECT_EQ(h.hub().autoOffSecondsLeft(), 1);
    h.tickAfter(1);
    EXPECT_FALSE(h.hub().aiActive());
    EXPECT_FALSE(h.hub().autoOffSecondsLeft());
    EXPECT_EQ(h.logTexts().first(), "Editor did nothing heavy for 2 minutes – Boost turned off, back to normal");
    EXPECT_EQ(h.hub().aiLog().value(0), "Turned off: nothing heavy ran for 2 minutes.");
    // Low Power Mode was off from the start, so the automatic end could put everything back
    // without a password.
    EXPECT_FALSE(h.hub().pendingPasswordUndo());
    EXPECT_TRUE(h.hub().boostedPIDs().empty());
}

TEST(ManualBoost, GPUWorkIsHeavy) {
    BoostHub h;
    frontApp(h, 300, kManualEditor, 1);
    h.hub().boostNow();
    // Editor's CPU share stays at 1, so the GPU share alone decides: 30 is heavy and stops the
    // count, 29.9 is not and starts it at 120.
    h.hub().nextGPUClients = {{300, kManualEditor, 30}};
    h.hub().tick();
    EXPECT_FALSE(h.hub().autoOffSecondsLeft());
    h.hub().nextGPUClients = {{300, kManualEditor, 29.9}};
    h.hub().tick();
    EXPECT_EQ(h.hub().autoOffSecondsLeft(), 120);
}

TEST(ManualBoost, AutomaticBoostOffOnlyWhenSwitchedOnAndNoAwayMode) {
    for (const bool away : {false, true}) {
        BoostHub h;
        frontApp(h, 300, kManualEditor, 1);
        // Away mode starts its own boost, so this branch does not call boostNow; the other branch
        // boosts with the automatic end switched off.
        if (away) h.hub().startAwayMode();
        else {
            h.hub().setAutoOffEnabled(false);
            h.hub().boostNow();
        }
        // Five ticks of 60 s make 300 s of quiet, well past the 120 s that would end an ordinary
        // boost.
        for (int i = 0; i < 5; ++i) h.tickAfter(60);
        EXPECT_TRUE(h.hub().aiActive()) << away;
        EXPECT_FALSE(h.hub().autoOffSecondsLeft()) << away;
    }
}

// Automatic Boost-off never prompts; a password change left is offered to Turn off Boost.
TEST(ManualBoost, AutomaticBoostOffLeavesThePasswordUndo) {
    BoostHub h;
    h.lowPowerOn = true;
    frontApp(h, 300, kManualEditor, 1);
    h.hub().boostNow();
    const std::size_t prompts = h.runner.adminCalls.size();
    h.hub().tick();
    // The tick above began the count, so 120 s later the boost ends. Low Power Mode stays
    // unrestored, which leaves the boost inactive but a password undo pending.
    h.tickAfter(120);
    EXPECT_EQ(h.runner.adminCalls.size(), prompts);
    EXPECT_FALSE(h.hub().aiActive());
    EXPECT_TRUE(h.hub().pendingPasswordUndo());
    EXPECT_EQ(h.logTexts().first(),
              "Editor did nothing heavy for 2 minutes – Boost turned off. Some settings need your password to undo.");

    // Undo logs only once nothing is pending any more.
    h.runner.adminResults.push_back(AdminOutcome::cancelled());
    // turnBoostOff must also work with no active boost, as it is then the way to finish the
    // pending undo.
    h.hub().turnBoostOff();
    EXPECT_TRUE(h.hub().pendingPasswordUndo());
    EXPECT_EQ(h.logCount("All Boost settings undone"), 0);
    h.hub().turnBoostOff();
    EXPECT_FALSE(h.hub().pendingPasswordUndo());
    EXPECT_EQ(h.logTexts().first(), "All Boost settings undone");
    // The cancelled attempt and the successful one each prompted once; the automatic end added
    // none.
    EXPECT_EQ(h.runner.adminCalls.size(), prompts + 2);
}

// The upkeep runs at most every 5 s; apps that got busy meanwhile share one line.
TEST(ManualBoost, UpkeepHoldsBackNewlyBusyApps) {
    BoostHub h;
    frontApp(h, 300, kManualEditor, 30);
    h.hub().boostNow();
    h.hub().tick();
    // Boosting may already have counted apps, so the test compares the rise and not the total.
    const std::int64_t heldBefore = h.hub().stats().appsHeldBack;

    h.run(310, QStringLiteral("Mail"), 10);
    h.run(311, QStringLiteral("Chat"), 10);
    // At 4.9 s after the last tick Mail is busy but must not be held back yet. Another 0.1 s
    // completes the 5 s, and both apps are then taken in a single pass.
    h.tickAfter(4.9);
    EXPECT_EQ(h.control.background.count(310), 0u);
    h.tickAfter(0.1);
    EXPECT_EQ(h.control.background.count(310) + h.control.background.count(311), 2u);
    EXPECT_EQ(h.logCount("Mail, Chat got busy – held back"), 1);
    EXPECT_EQ(h.hub().stats().appsHeldBack, heldBefore + 2);
}

// A launch after a crash: it says what it put back, and the top priority another user's
// process keeps until the password is given waits for Turn off Boost.
TEST(ManualBoost, ChangesLeftByACrashedRun) {
    BoostHub h;
    h.run(22, QStringLiteral("ollama"), 0);
    // The fake refuses to change this process's priority directly, as a system does for another
    // user's process, so the undo has to go through an admin command.
    h.control.refuseNice = {22};
    LeftChanges left;
    // The log line for restored changes gives no number: 2 here and 1 in the next test produce the
    // same text.
    left.undone = 2;
    ProcessChange boosted;
    boosted.pid = 22;
    boosted.startTime = 1;
    left.needPassword = {boosted};
    h.hub().takeLeftChanges(left);

    const std::vector<ActivityEvent>& log = h.hub().activity();
    ASSERT_GE(log.size(), 2u);
    // The warning is logged after the restored line and so stands above it, where the open task is
    // seen first.
    EXPECT_EQ(log[0].text, "Some changes from before the app last quit unexpectedly still need your password – click "
                           "Undo");
    EXPECT_EQ(log[0].icon, "exclamationmark.triangle");
    EXPECT_EQ(log[0].kind, ActivityEvent::Kind::warn);
    EXPECT_EQ(log[1].text, "Put back what was left changed when the app last quit unexpectedly");
    EXPECT_EQ(log[1].icon, "arrow.uturn.backward");
    EXPECT_EQ(log[1].kind, ActivityEvent::Kind::done);
    EXPECT_TRUE(h.hub().pendingPasswordUndo());

    // No boost is active in this run. The pending change alone makes turnBoostOff issue one admin
    // command that sets process 22 back to nice 0, and its success clears the pending state.
    h.hub().turnBoostOff();
    ASSERT_EQ(h.runner.adminCalls.size(), 1u);
    EXPECT_TRUE(h.runner.adminCalls[0].contains(QStringLiteral("/usr/bin/renice -n 0 -p 22")));
    EXPECT_FALSE(h.hub().pendingPasswordUndo());
}

// A launch after a crash that could not put every held-back app back says so beside
// what it did put back.
TEST(ManualBoost, HeldBackAppsLeftByACrashedRunThatStayHeldAreNamedAsSuch) {
    BoostHub h;
    LeftChanges left;
    left.undone = 1;
    ProcessChange held;
    held.pid = 23;
    held.kind = ProcessChange::Kind::background;
    left.stillHeld = {held};
    h.hub().takeLeftChanges(left);

    const std::vector<ActivityEvent>& log = h.hub().activity();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0].text, "Some apps held back before the app last quit unexpectedly are still held back");
    EXPECT_EQ(log[0].kind, ActivityEvent::Kind::warn);
    EXPECT_EQ(log[1].text, "Put back what was left changed when the app last quit unexpectedly");
    // An app that stays held back is reported but is not a password matter, so Turn off Boost gets
    // nothing to finish.
    EXPECT_FALSE(h.hub().pendingPasswordUndo());
}

TEST(ManualBoost, NothingLeftByTheLastRunLogsNothing) {
    BoostHub h;
    // Compared with the size before the call, so entries the hub may have logged on its own do not
    // matter.
    const auto before = h.hub().activity().size();
    h.hub().takeLeftChanges(LeftChanges{});
    EXPECT_EQ(h.hub().activity().size(), before);
    EXPECT_FALSE(h.hub().pendingPasswordUndo());
}

// Boost and Turn off Boost return before any process is moved or the prompt runs: that
// work waits on the background queue, and the step list and log lines come once it has run.
// Meanwhile another click or a tick starts nothing over it.
TEST(ManualBoost, ApplyAndUndoRunOffTheMainThread) {
    HeldQueues queues;
    BoostHub h(8, &queues);
    editorAndBusyMail(h, queues);
    h.hub().chooseTarget(300);
    // Emptied so that any line found later belongs to the boost or the undo under test.
    h.hub().setActivity({});

    // The order matters: both passes share one hub, and the undo pass takes back what the boost
    // pass applied.
    for (const bool undo : {false, true}) {
        SCOPED_TRACE(undo ? "Turn off Boost" : "Boost");
        const std::size_t changes = h.control.changes.size();
        const std::size_t prompts = h.runner.adminCalls.size();
        const QStringList stepsBefore = h.hub().aiLog();
        undo ? h.hub().turnBoostOff() : h.hub().boostNow();
        EXPECT_EQ(h.control.changes.size(), changes) << "no process changed on the main thread";
        EXPECT_EQ(h.runner.adminCalls.size(), prompts) << "no prompt on the main thread";
        EXPECT_EQ(h.hub().aiLog(), stepsBefore);
        EXPECT_TRUE(h.hub().activity().empty()) << h.logTexts().join(" | ").toStdString();

        // With one job waiting, both kinds of click are tried, then a tick 10 s later, which is
        // past the 5 s upkeep interval. The background queue must still hold that one job.
        h.hub().boostNow();
        h.hub().turnBoostOff();
        h.tickAfter(10);
        EXPECT_EQ(queues.background.size(), 1u) << "one apply or undo at a time";
        EXPECT_EQ(h.control.changes.size(), changes) << "the tick left the boost alone";
        // What the extra clicks or the tick may have logged is dropped, so the next check sees
        // just the lines of the background step.
        h.hub().setActivity({});

        // Processes change and the prompt runs here, but the log stays empty: the outcome is
        // handed to the main queue as one job, and running that job updates the state, steps and
        // log.
        queues.runBackground();
        EXPECT_GT(h.control.changes.size(), changes);
        // The boost's password steps; its undo needs none.
        EXPECT_EQ(h.runner.adminCalls.size(), prompts + (undo ? 0 : 1));
        EXPECT_TRUE(h.hub().activity().empty()) << h.logTexts().join(" | ").toStdString();
        ASSERT_EQ(queues.main.size(), 1u);
        queues.runMain();
        if (undo) {
            EXPECT_FALSE(h.hub().aiActive());
            EXPECT_FALSE(h.control.background.count(301));
            EXPECT_EQ(h.hub().aiLog(), QStringList{"✓ Back to normal"});
            EXPECT_EQ(h.logTexts(), QStringList{"Boost off – back to normal"});
        } else {
            EXPECT_TRUE(h.hub().aiActive());
            EXPECT_TRUE(h.control.background.count(301));
            EXPECT_TRUE(h.hub().aiLog().contains("✓ App set to top CPU priority"));
            EXPECT_EQ(h.logCount("Full boost on for Editor"), 1);
        }
        // Neither the finished job nor the clicks refused earlier may have left follow-up work.
        EXPECT_TRUE(queues.background.empty() && queues.main.empty());
        h.hub().setActivity({});
    }
}

// A quit while a boost waits to be applied or undone: what waits never runs, and the quit's
// own restore puts back all that was changed.
TEST(ManualBoost, QuitWhileBoostWorkWaitsLeavesNothingChanged) {
    for (const bool undo : {false, true}) {
        SCOPED_TRACE(undo ? "undo waiting" : "apply waiting");
        HeldQueues queues;
        BoostHub h(8, &queues);
        editorAndBusyMail(h, queues);
        h.hub().boostNow();
        if (undo) {
            // In the undo case the boost must first be really applied, which the assertion
            // confirms through Mail; in the other case it is still queued when the quit comes.
            queues.drain();
            ASSERT_TRUE(h.control.background.count(301));
            h.hub().turnBoostOff();
        }
        // The restore runs first and the old jobs get their chance in the drain after it. If a
        // waiting apply still took effect, Mail would end up held back with nobody left to release
        // it.
        h.hub().restoreAll();
        queues.drain();
        EXPECT_FALSE(h.control.background.count(301));
        EXPECT_EQ(h.control.nice[300], 0);
    }
}

// Boost samples the app it adopts before boosting it; work that tick hands on (Autopilot
// letting go of another app) runs first, and the boost follows behind it, not refused.
TEST(ManualBoost, BoostFollowsTheWorkOfItsOwnSamplingTick) {
    HeldQueues queues;
    BoostHub h(8, &queues);
    queues.drain();
    h.run(200, QStringLiteral("Game"), 30, true);
    // Autopilot holds Game while Editor is in front, so the tick inside boostNow has to let go of
    // Game and queues that work ahead of the boost.
    h.hub().setAutoBoostPID(200);
    frontApp(h, 300, kManualEditor, 1);
    h.hub().boostNow();
    // The boost is accepted but not yet active. If the queued release counted as a job in
    // progress, the click would be refused and the drain would end without a boost.
    EXPECT_TRUE(h.hub().boostWorking());
    EXPECT_FALSE(h.hub().aiActive());
    queues.drain();
    EXPECT_FALSE(h.hub().autoBoostPID());
    EXPECT_TRUE(h.hub().aiActive());
    EXPECT_EQ(h.hub().aiTargetPID(), 300);
    EXPECT_EQ(h.logCount("Full boost on for Editor"), 1);
}
