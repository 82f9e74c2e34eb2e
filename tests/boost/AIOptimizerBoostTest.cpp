/*
 * Follows a boost from its options, workload and process samples to the commands it runs, the
 * lines it reports and the records it leaves for the undo. Steps that need the password reach the
 * fake runner as one admin batch, while holding back, pausing helpers and keeping awake go through
 * the fake process control and need no prompt. boost() also sets what maintain() may do later, so
 * the upkeep tests call it first. The id list starts with the app itself, followed by its helpers;
 * the samples are the other processes that may be held back.
 */
#include "boost/BoostFixture.h"

using namespace tavimo;
using tavimo::test::BoostFixture;
using tavimo::test::FakeProcessControl;
using tavimo::test::machine;

namespace {

// Every password step may run with these options. The backup step is off because it depends on
// which model folders exist and would add its own line.
AIOptions allOn() {
    AIOptions o;
    o.discreteGPU = true;
    o.gpuMemoryBoost = true;
    o.excludeFromBackup = false;
    return o;
}

// Autopilot's own switches: nothing that needs the password.
AIOptions autopilot() {
    // Holding back, pausing helpers and keeping awake are not touched here and stay on by default;
    // tests that want fewer lines turn them off themselves.
    AIOptions o;
    o.topPriority = o.discreteGPU = o.gpuMemoryBoost = o.freeMemory = o.excludeFromBackup = o.lowPowerOff = false;
    return o;
}

} // namespace

class BoostBatch : public BoostFixture {};

// The commands have a fixed order: renice, purge, Low Power Mode, GPU switch, GPU memory limit.
// The report lines follow the same order, then come hold-back and keep-awake. A step that does not
// apply leaves out both its command and its line: the Intel row has no memory limit, and Low Power
// Mode is only turned off where it was on.
TEST_F(BoostBatch, CommandsAndLinesTable) {
    struct Case {
        const char* what;
        AIOptions options;
        AIWorkload workload;
        std::vector<std::int32_t> pids;
        bool appleSilicon;
        bool gpuSwitch;
        bool lowPower;
        double memory;
        QStringList commands;
        QStringList lines;
    };
    // The table passes no samples, so a row that holds back at all reports this line; the gpu row
    // skips the step and so has no such line.
    const QString hold = QStringLiteral("✓ No other busy apps to hold back");
    const QString awake = QStringLiteral("✓ Mac and disk will stay awake while the app runs");
    const std::vector<Case> cases{
        {"Intel, switchable GPU, Low Power on, three ids", allOn(), AIWorkload::both, {101, 102, 103}, false, true, true,
         16,
         {"/usr/bin/renice -n -20 -p 101 102 103", "/usr/sbin/purge", "/usr/bin/pmset -a lowpowermode 0",
          "/usr/bin/pmset -a gpuswitch 1"},
         {"✓ App and its 2 helper processes set to top CPU priority", "✓ Freed cached memory",
          "✓ Turned off Low Power Mode (full CPU and GPU speed)", "✓ Switched to the discrete GPU", hold, awake}},
        {"Apple silicon 16 GB, two ids, Low Power off", allOn(), AIWorkload::unknown, {7, 8}, true, false, false,
         16,
         {"/usr/bin/renice -n -20 -p 7 8", "/usr/sbin/purge", "/usr/sbin/sysctl iogpu.wired_limit_mb=12288"},
         {"✓ App and its 1 helper process set to top CPU priority", "✓ Freed cached memory",
          "✓ GPU can now use up to 12 GB of memory", hold, awake}},
        {"Apple silicon 64 GB, one id", allOn(), AIWorkload::both, {7}, true, false, false, 64,
         {"/usr/bin/renice -n -20 -p 7", "/usr/sbin/purge", "/usr/sbin/sysctl iogpu.wired_limit_mb=57344"},
         {"✓ App set to top CPU priority", "✓ Freed cached memory", "✓ GPU can now use up to 56 GB of memory", hold,
          awake}},
        {"cpu drops both graphics steps", allOn(), AIWorkload::cpu, {7}, true, true, false, 64,
         {"/usr/bin/renice -n -20 -p 7", "/usr/sbin/purge"},
         {"✓ App set to top CPU priority", "✓ Freed cached memory", hold, awake}},
        {"gpu drops the renice and the hold-back", allOn(), AIWorkload::gpu, {7, 8}, true, true, true, 16,
         {"/usr/sbin/purge", "/usr/bin/pmset -a lowpowermode 0", "/usr/bin/pmset -a gpuswitch 1",
          "/usr/sbin/sysctl iogpu.wired_limit_mb=12288"},
         {"✓ Freed cached memory", "✓ Turned off Low Power Mode (full CPU and GPU speed)",
          "✓ Switched to the discrete GPU", "✓ GPU can now use up to 12 GB of memory", awake}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeProcessControl freshControl;
        test::FakeCommandRunner freshRunner;
        gpuSwitch = c.gpuSwitch;
        lowPowerOn = c.lowPower;
        // Control, runner and optimizer are new for each row because the optimizer keeps its
        // records between boosts. The GPU switch is read through the lambda, so the field set
        // above must have its value before boost() runs.
        AIOptimizer opt(freshControl, source, table, freshRunner, [this] { return gpuSwitch; });
        const QStringList lines = opt.boost(c.pids, {}, c.options, c.workload, machine(c.appleSilicon, c.memory));
        // One admin call for all the steps means one password prompt, however many commands there
        // are.
        ASSERT_EQ(freshRunner.adminCalls.size(), 1u);
        QStringList steps;
        // The batch also carries notes that are not commands; they are left out so that the table
        // lists only the steps.
        for (const QString& p : freshRunner.adminCalls[0])
            if (!isAdminBatchNote(p)) steps << p;
        EXPECT_EQ(steps, c.commands);
        EXPECT_EQ(lines, c.lines);
        // The renice is first whenever it is part of the batch, so looking at the front command is
        // enough. Without it no id may be on record, or the undo would cover processes that were
        // never changed.
        const bool reniced = c.commands.front().contains(QLatin1String("renice"));
        EXPECT_EQ(opt.boostedPIDs, reniced ? c.pids : std::vector<std::int32_t>{});
        EXPECT_EQ(opt.changedLowPower, c.lowPower);
        EXPECT_EQ(opt.changedGPUSwitch, c.commands.contains("/usr/bin/pmset -a gpuswitch 1"));
        EXPECT_EQ(opt.changedGPUMemory, c.workload != AIWorkload::cpu && c.appleSilicon);
        EXPECT_EQ(opt.holdingBack, c.workload != AIWorkload::gpu);
        EXPECT_TRUE(opt.pausingHelpers);
    }
}

// With no ids there is neither anything to renice nor a first id for the keep-awake to wait on, so
// boost() returns before any step.
TEST_F(BoostBatch, EmptyIdListDoesNothing) {
    EXPECT_TRUE(optimizer.boost({}, {}, allOn(), AIWorkload::both, machine(true, 16)).isEmpty());
    EXPECT_TRUE(runner.adminCalls.empty());
    EXPECT_FALSE(optimizer.isActive());
}

TEST_F(BoostBatch, LowPowerIsNotReadWhenItsSwitchIsOff) {
    AIOptions o = allOn();
    o.lowPowerOff = false;
    int reads = 0;
    // This reader reports Low Power Mode as on, so changedLowPower stays false because of the
    // switch and not because there was nothing to turn off.
    const macos::MacCommandTable counting(runner, [&reads] { ++reads; return true; });
    AIOptimizer opt(control, source, counting, runner, [] { return false; });
    opt.boost({7}, {}, o, AIWorkload::both, machine(false, 16));
    EXPECT_EQ(reads, 0);
    EXPECT_FALSE(opt.changedLowPower);
}

TEST_F(BoostBatch, CancelledPromptRecordsNothingAndTheOtherStepsRun) {
    lowPowerOn = true;
    const ProcessSample busy = process(50, QStringLiteral("Slack"), 5.0);
    runner.adminResults.push_back(AdminOutcome::cancelled());
    const QStringList lines = optimizer.boost({7}, {busy}, allOn(), AIWorkload::both, machine(true, 16));
    // A single line replaces those of all the password steps. Slack is still held back, since that
    // goes through the process control and needs no password.
    EXPECT_EQ(lines, (QStringList{"⚠︎ Password steps skipped: Cancelled.", "✓ Held back 1 other busy app",
                                  "✓ Mac and disk will stay awake while the app runs"}));
    EXPECT_TRUE(optimizer.boostedPIDs.empty());
    EXPECT_FALSE(optimizer.changedLowPower || optimizer.changedGPUMemory || optimizer.changedGPUSwitch);
    EXPECT_EQ(optimizer.backgroundedPIDs, std::vector<std::int32_t>{50});
}

// The wait for the batch ended (its time limit, a quit) while it ran as root: the renice
// may have run, so the ids stay on record for the undo, and no step is marked done.
TEST_F(BoostBatch, BatchLeftRunningKeepsTheReniceForTheUndo) {
    runner.adminResults.push_back(AdminOutcome::unfinished(QStringLiteral("The admin step did not finish within 5 minutes.")));
    const QStringList lines = optimizer.boost({7, 8}, {}, allOn(), AIWorkload::both, machine(true, 16));
    EXPECT_EQ(lines.value(0), "⚠︎ App and its 1 helper process set to top CPU priority");
    EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [](const QString& l) { return l.startsWith(QStringLiteral("✓ Freed")); }));
    EXPECT_EQ(optimizer.boostedPIDs, (std::vector<std::int32_t>{7, 8}));
}

TEST_F(BoostBatch, PartlyFailedBatchMarksAndRecordsOnlyWhatSucceeded) {
    lowPowerOn = true;
    // The numbers are zero-based positions in this batch: 0 renice, 1 purge, 2 Low Power Mode, 3
    // memory limit. A GPU switch step would come before the limit and move it to 4.
    failSteps(QStringLiteral(" 0 3"));  // the renice and the GPU memory limit failed
    const QStringList lines = optimizer.boost({7, 8}, {}, allOn(), AIWorkload::both, machine(true, 16));
    EXPECT_EQ(lines.mid(0, 4), (QStringList{"⚠︎ App and its 1 helper process set to top CPU priority",
                                            "✓ Freed cached memory",
                                            "✓ Turned off Low Power Mode (full CPU and GPU speed)",
                                            "⚠︎ GPU can now use up to 12 GB of memory"}));
    // renice reports failure when one id has gone, yet the others were reniced: kept for the undo.
    EXPECT_EQ(optimizer.boostedPIDs, (std::vector<std::int32_t>{7, 8}));
    // Only a step that succeeded is recorded as changed, so the undo does not reset a memory limit
    // that was never set.
    EXPECT_TRUE(optimizer.changedLowPower);
    EXPECT_FALSE(optimizer.changedGPUMemory);
}

TEST_F(BoostBatch, AutopilotOptionsNeverPrompt) {
    // Low Power Mode is on and a switchable GPU is there, so only the options keep these steps
    // out.
    lowPowerOn = true;
    gpuSwitch = true;
    const QStringList lines = optimizer.boost({7}, {}, autopilot(), AIWorkload::both, machine(true, 64));
    EXPECT_TRUE(runner.adminCalls.empty());
    EXPECT_EQ(lines, (QStringList{"✓ No other busy apps to hold back", "✓ Mac and disk will stay awake while the app runs"}));
}

TEST_F(BoostBatch, KeepAwakeWaitsOnTheFirstIdAndReplacesAnEarlierOne) {
    optimizer.boost({7, 8}, {}, autopilot(), AIWorkload::both, machine(false, 1));
    ASSERT_EQ(control.started.size(), 1u);
    EXPECT_EQ(control.started[0].first, QStringLiteral("/usr/bin/caffeinate"));
    // The process ends by itself once id 7, the app, has quit; helper 8 has no say in it.
    EXPECT_EQ(control.started[0].second, (QStringList{"-i", "-m", "-s", "-w", "7"}));
    ASSERT_TRUE(optimizer.caffeinate);
    EXPECT_EQ(optimizer.caffeinate->pid, 9000);

    optimizer.boost({7, 8}, {}, autopilot(), AIWorkload::both, machine(false, 1));
    // The first keep-awake process is ended, so that it cannot outlive the restore.
    EXPECT_EQ(control.alive.count(9000), 0u);
    EXPECT_EQ(optimizer.caffeinate->pid, 9001);
}

// An inhibitor that started but holds nothing (no bus to reach) is no keep-awake:
// nothing is recorded, no line is added, and it is not left running.
TEST_F(BoostBatch, KeepAwakeThatDoesNotHoldCountsAsNotStarted) {
    table.inhibitorHolds = false;
    const QStringList lines = optimizer.boost({7}, {}, autopilot(), AIWorkload::both, machine(false, 1));
    EXPECT_EQ(lines, QStringList{"✓ No other busy apps to hold back"});
    EXPECT_FALSE(optimizer.caffeinate);
    // The inhibitor did start, as 9000, and was asked whether it holds; only then was it ended.
    EXPECT_EQ(table.asked, std::vector<std::int32_t>{9000});
    EXPECT_EQ(control.alive.count(9000), 0u);
    // A boost that changed nothing is not active, as there is nothing to restore.
    EXPECT_FALSE(optimizer.isActive());
}

TEST_F(BoostBatch, KeepAwakeThatCannotStartAddsNothing) {
    control.failStart = true;
    const QStringList lines = optimizer.boost({7}, {}, autopilot(), AIWorkload::both, machine(false, 1));
    EXPECT_EQ(lines, QStringList{"✓ No other busy apps to hold back"});
    EXPECT_FALSE(optimizer.caffeinate);

    // Started but gone before it could be looked at: the same.
    control.failStart = false;
    // Takes away the id that the next start will hand out, so the process starts but cannot be
    // found afterwards.
    source.remove(control.nextPID);
    EXPECT_EQ(optimizer.boost({7}, {}, autopilot(), AIWorkload::both, machine(false, 1)),
              QStringList{"✓ No other busy apps to hold back"});
    EXPECT_FALSE(optimizer.caffeinate);
}

TEST_F(BoostBatch, BackupLineCountsTheExcludedFolders) {
    // A file in each folder makes the folder exist; the exclusion is then asked for the models
    // folder and not for the file.
    home.write(QStringLiteral(".ollama/models/x"), "x");
    home.write(QStringLiteral("jan/models/y"), "y");
    AIOptions o = autopilot();
    o.excludeFromBackup = true;
    QStringList lines = optimizer.boost({7}, {}, o, AIWorkload::both, machine(false, 1));
    EXPECT_EQ(lines.last(), QStringLiteral("✓ Excluded 2 model folders from Time Machine"));
    // One ordinary call for each folder, not part of the admin batch.
    ASSERT_EQ(runner.calls.size(), 2u);
    EXPECT_EQ(runner.calls[0].arguments, (QStringList{"addexclusion", home.file(".ollama/models")}));

    runner.calls.clear();
    // The results are used in the order of the calls: the first folder fails and the second
    // succeeds, so the line counts 1 and uses the singular.
    runner.processResults = {{1, "failed"}, {0, ""}};
    lines = optimizer.boost({7}, {}, o, AIWorkload::both, machine(false, 1));
    EXPECT_EQ(lines.last(), QStringLiteral("✓ Excluded 1 model folder from Time Machine"));
}

class HoldBack : public BoostFixture {
protected:
    // Boosts app 7 and helper 8 without keep-awake, so the lines and the recorded changes come
    // from holding back and pausing alone.
    QStringList boostWith(const std::vector<ProcessSample>& samples, AIWorkload workload = AIWorkload::both) {
        AIOptions o = autopilot();
        o.keepAwake = false;
        return optimizer.boost({7, 8}, samples, o, workload, machine(false, 1));
    }
};

TEST_F(HoldBack, SelectionTable) {
    struct Case {
        const char* name;
        double cpu;
        bool held;
    };
    // 2 % of the machine is already enough, and 1.99 % is not. The other rows are well above that,
    // so their names alone decide; audio, screen saver and wallpaper processes are spared even
    // when the word is only part of the name.
    const std::vector<Case> cases{
        {"Slack", 2.0, true},     {"Slack", 1.99, false},         {"Final Cut Pro", 80, false},
        {"Finder", 50, false},    {"CoreAudio Helper", 9, false}, {"Aerial Screensaver", 9, false},
        {"WallpaperAgent", 9, false}, {"Google Chrome Helper", 9, true},
    };
    for (const Case& c : cases) {
        FakeProcessControl fresh;
        AIOptimizer opt(fresh, source, table, runner, [] { return false; });
        // The process has to be known to both fakes: the source that looks processes up and the
        // control that moves them.
        source.add(60, "/x");
        fresh.alive.insert(60);
        AIOptions o = autopilot();
        // Pausing is off so that the count below shows the hold-back choice alone.
        o.keepAwake = o.pauseHelpers = false;
        opt.boost({7}, {ProcessSample{60, QString::fromUtf8(c.name), c.cpu, 1}}, o, AIWorkload::both, machine(false, 1));
        EXPECT_EQ(opt.backgroundedPIDs.size(), c.held ? 1u : 0u) << c.name << " " << c.cpu;
    }
}

// All three are far above 2 %, so only their ids spare them: 7 and 8 are being boosted and
// source.own is the program itself.
TEST_F(HoldBack, OwnAndBoostedProcessesAreLeftAlone) {
    const std::vector<ProcessSample> samples{process(7, "App", 90), process(8, "App Helper", 30),
                                             process(source.own, "Tavimo+", 10)};
    EXPECT_EQ(boostWith(samples), QStringList{"✓ No other busy apps to hold back"});
    EXPECT_TRUE(control.changes.empty());
}

TEST_F(HoldBack, NamesAndTheNiceFallback) {
    const std::vector<ProcessSample> samples{
        process(50, "Google Chrome Helper (Renderer)", 12), process(51, "Google Chrome", 4),
        // A busy known helper is held back under its friendly name, and so is not
        // counted again among the paused helpers.
        process(52, "mdworker_shared", 20),
        process(53, "Zoom", 6),
    };
    control.refuseBackground = {53};
    const QStringList lines = boostWith(samples);
    // The line counts processes, not names: two of Chrome, the indexing helper and Zoom make 4,
    // though there are only three names.
    EXPECT_EQ(lines, QStringList{"✓ Held back 4 other busy apps"});
    EXPECT_EQ(optimizer.backgroundedPIDs, (std::vector<std::int32_t>{50, 51, 52}));
    // Zoom refused the background state and got nice 10 instead. It is listed apart from the
    // others because the two changes are undone in different ways.
    EXPECT_EQ(optimizer.loweredPIDs, std::vector<std::int32_t>{53});
    EXPECT_EQ(control.nice.at(53), 10);
    // Helper processes go under their app's name, so 50 and 51 share one. Id 52 is missing here
    // because a known helper is recorded among the paused ones, even when it was the hold-back
    // that caught it.
    EXPECT_EQ(optimizer.heldBackNames, (std::map<std::int32_t, QString>{
                                           {50, "Google Chrome"}, {51, "Google Chrome"}, {53, "Zoom"}}));
    EXPECT_EQ(optimizer.pausedHelperNames, (std::map<std::int32_t, QString>{{52, "Spotlight indexing"}}));
}

TEST_F(HoldBack, ProcessRefusingBothIsSkippedSilently) {
    const ProcessSample s = process(50, "Zoom", 6);
    control.refuseBackground = control.refuseNice = {50};
    EXPECT_EQ(boostWith({s}), QStringList{"✓ No other busy apps to hold back"});
    EXPECT_TRUE(optimizer.heldBackNames.empty());
}

TEST_F(HoldBack, GpuWorkloadHoldsNothingButPausesHelpers) {
    const std::vector<ProcessSample> samples{process(50, "Zoom", 30), process(52, "cloudd", 0),
                                             process(53, "bird", 0), process(54, "photoanalysisd", 0)};
    // Helpers are paused at 0 % too, as no CPU threshold applies to them. cloudd and bird are both
    // iCloud sync, which is named once. Zoom is left alone at 30 % because a gpu workload skips
    // the hold-back.
    EXPECT_EQ(boostWith(samples, AIWorkload::gpu),
              QStringList{"✓ Paused background work: iCloud sync, Photos analysis"});
    EXPECT_EQ(optimizer.backgroundedPIDs, (std::vector<std::int32_t>{52, 53, 54}));
    EXPECT_FALSE(optimizer.holdingBack);
}

// Zoom, when it refused above, got a nice value; a helper that refuses is left as it was and not
// mentioned.
TEST_F(HoldBack, PausingHelpersNeverFallsBackToNice) {
    const ProcessSample helper = process(52, "suggestd", 0);
    control.refuseBackground = {52};
    EXPECT_EQ(boostWith({helper}), QStringList{"✓ No other busy apps to hold back"});
    EXPECT_TRUE(optimizer.loweredPIDs.empty());
    EXPECT_TRUE(control.changes.empty());
}

// Another user's processes (root's services, a second login) are never held back or paused,
// at the boost or by its upkeep, however busy; the user's own are.
TEST_F(HoldBack, AnotherUsersProcessesAreLeftAlone) {
    const auto others = [this](std::vector<ProcessSample> samples) {
        for (ProcessSample& s : samples) s.usersOwn = false;
        return samples;
    };
    const std::vector<ProcessSample> samples = others(
        {process(50, "Slack", 40), process(51, "mdworker_shared", 20), process(52, "cloudd", 0)});
    EXPECT_EQ(boostWith(samples), QStringList{"✓ No other busy apps to hold back"});
    // maintain() returns the names newly held back, then those newly paused. One busy app and one
    // idle helper try both paths.
    const auto [held, paused] = optimizer.maintain({7, 8}, others({process(53, "Zoom", 30), process(54, "bird", 0)}));
    EXPECT_TRUE(held.isEmpty());
    EXPECT_TRUE(paused.isEmpty());
    EXPECT_TRUE(control.changes.empty());
    EXPECT_TRUE(optimizer.heldBackNames.empty());
    EXPECT_TRUE(optimizer.pausedHelperNames.empty());

    // The same processes as the user's own.
    for (const ProcessSample& s : samples)
        optimizer.maintain({7, 8}, {ProcessSample{s.pid, s.name, s.cpuPercentOfMac, 1}});
    // Now all three are taken, which shows that it was the owner and not the name or CPU use that
    // spared them before.
    EXPECT_EQ(optimizer.backgroundedPIDs, (std::vector<std::int32_t>{50, 51, 52}));
}

class Maintain : public BoostFixture {};

// Zoom at 30 % would be held back during a boost; without one, both name lists come back empty.
TEST_F(Maintain, DoesNothingWithoutABoost) {
    const ProcessSample s = process(50, "Zoom", 30);
    EXPECT_EQ(optimizer.maintain({7}, {s}), (std::pair<QStringList, QStringList>{}));
    EXPECT_TRUE(control.changes.empty());
}

TEST_F(Maintain, HoldsNewlyBusyAppsAndPausesNewHelpersOnly) {
    AIOptions o = autopilot();
    o.keepAwake = false;
    // This boost finds nothing to hold back, yet it has to run: it switches on the holding back
    // and pausing that maintain() carries on.
    optimizer.boost({7}, {}, o, AIWorkload::both, machine(false, 1));
    const std::vector<ProcessSample> samples{
        process(50, "Zoom Helper", 30), process(51, "Zoom", 3),   process(52, "mdworker", 25),
        process(53, "Final Cut Pro", 90), process(54, "Dock", 9), process(55, "Mail", 1.5),
        process(7, "App", 99),
    };
    control.refuseBackground = {51};
    // Only 50 and 52 are taken. Final Cut Pro and Dock are spared by name, Mail uses too little
    // CPU and 7 is the boosted app. mdworker is reported as paused and not as held back, although
    // it is busy.
    const auto [held, paused] = optimizer.maintain({7}, samples);
    EXPECT_EQ(held, QStringList{"Zoom"});
    EXPECT_EQ(paused, QStringList{"Spotlight indexing"});
    // The one that refused stays untouched: upkeep never sets a nice value.
    EXPECT_TRUE(optimizer.loweredPIDs.empty());
    EXPECT_EQ(optimizer.backgroundedPIDs, (std::vector<std::int32_t>{50, 52}));

    // The same samples again give no names: 50 and 52 are already on record and 51 still refuses,
    // so the user is not told twice.
    const auto again = optimizer.maintain({7}, samples);
    EXPECT_TRUE(again.first.isEmpty());
    EXPECT_TRUE(again.second.isEmpty());
}

// In GB, 16 gives 12 against 8 and 64 gives 48 against 56, so the three-quarters share wins below
// 32 GB and the 8 GB reserve above it. The result is in MB: 12 × 1024 = 12288.
TEST(GPUMemoryLimit, LargerOfThreeQuartersAndEightGBLess) {
    EXPECT_EQ(AIOptimizer::gpuMemoryLimitMB(16), 12288);
    EXPECT_EQ(AIOptimizer::gpuMemoryLimitMB(64), 57344);
    EXPECT_EQ(AIOptimizer::gpuMemoryLimitMB(8), 6144);
    EXPECT_EQ(AIOptimizer::gpuMemoryLimitMB(32), 24576);  // both give 24576
    EXPECT_EQ(AIOptimizer::gpuMemoryLimitMB(128), 122880);
    // Three quarters of 24577 MB is 18432.75; the fraction is dropped, not rounded up.
    EXPECT_EQ(AIOptimizer::gpuMemoryLimitMB(24.0 + 1.0 / 1024), 18432);  // 24 GB and 1 MB
}
