#include "boost/BoostFixture.h"

using namespace tavimo;
using tavimo::test::BoostFixture;
using tavimo::test::machine;
using Change = tavimo::test::FakeProcessControl::Change;

namespace {

const QString kBack = QStringLiteral("✓ Back to normal");
// The control that asks for the password next, as the ending that restores names it.
const QString kUndo = QStringLiteral("Undo");
const QString kStayChanged = QStringLiteral("Some settings stay changed until you click Undo or restart those apps.");
const QString kSettingsStayChanged = QStringLiteral("Some settings stay changed until you click Undo.");
// Zoom (53) keeps nice 10 until the password puts it back.
const QString kZoomHeld = QStringLiteral("⚠︎ Some settings weren't restored: Zoom is still held back.");

} // namespace

class Restore : public BoostFixture {
protected:
    // A full boost of app 7 on an Intel Mac with Low Power Mode on, holding back 50
    // (background priority) and 53 (nice 10), all password steps done.
    void fullBoost() {
        lowPowerOn = true;
        gpuSwitch = true;
        addApp({7, 8});
        const std::vector<ProcessSample> samples{process(50, "Slack", 10), process(53, "Zoom", 10)};
        control.refuseBackground = {53};
        AIOptions o;
        o.discreteGPU = true;
        o.excludeFromBackup = false;
        optimizer.boost({7, 8}, samples, o, AIWorkload::both, machine(false, 16));
        control.refuseBackground.clear();
        control.changes.clear();
        runner.adminCalls.clear();
    }
    // App 7 boosted to top priority alone; from now on it refuses nice 0 without the password.
    void topPriorityRefusedBack() {
        addApp({7});
        AIOptions o;
        o.freeMemory = o.lowPowerOff = o.lowerOthers = o.keepAwake = o.pauseHelpers = o.excludeFromBackup = false;
        optimizer.boost({7}, {}, o, AIWorkload::cpu, machine(false, 16));
        runner.adminCalls.clear();
        control.refuseNice = {7};
    }
};

TEST_F(Restore, EmptyOptimizerGivesOneLineAndNoPrompt) {
    EXPECT_EQ(optimizer.restore(true), QStringList{kBack});
    EXPECT_TRUE(runner.adminCalls.empty());
    EXPECT_FALSE(optimizer.isActive());
    EXPECT_FALSE(optimizer.needsPasswordToUndo());
}

TEST_F(Restore, WithoutPasswordLeavesOnlyThePasswordStepsThenFinishesLater) {
    fullBoost();
    ASSERT_TRUE(optimizer.isActive());
    ASSERT_TRUE(optimizer.changedLowPower && optimizer.changedGPUSwitch);
    EXPECT_EQ(optimizer.restore(false, kUndo), (QStringList{kZoomHeld, kStayChanged}));
    EXPECT_TRUE(runner.adminCalls.empty());
    EXPECT_TRUE(optimizer.needsPasswordToUndo());
    EXPECT_TRUE(optimizer.isActive());
    // What needs no password is undone: nice 0 for the app, background cleared, keep-awake ended.
    EXPECT_EQ(control.changes, (std::vector<Change>{{9000, Change::terminate, 15},
                                                    {7, Change::nice, 0},
                                                    {8, Change::nice, 0},
                                                    {50, Change::background, 0}}));
    EXPECT_TRUE(optimizer.boostedPIDs.empty() && optimizer.backgroundedPIDs.empty());
    EXPECT_TRUE(optimizer.heldBackNames.empty() && optimizer.pausedHelperNames.empty());
    EXPECT_FALSE(optimizer.holdingBack || optimizer.pausingHelpers || optimizer.caffeinate);
    EXPECT_EQ(optimizer.loweredPIDs, std::vector<std::int32_t>{53});

    EXPECT_EQ(optimizer.restore(true), QStringList{kBack});
    EXPECT_EQ(prompts(), (std::vector<QStringList>{{"/usr/bin/renice -n 0 -p 53", "/usr/bin/pmset -a gpuswitch 2",
                                                     "/usr/bin/pmset -a lowpowermode 1"}}));
    EXPECT_FALSE(optimizer.needsPasswordToUndo());
    EXPECT_FALSE(optimizer.isActive());
}

TEST_F(Restore, OnlyLowPowerLeftRunsOnlyItsCommand) {
    lowPowerOn = true;
    AIOptions o;
    o.topPriority = o.freeMemory = o.lowerOthers = o.keepAwake = o.pauseHelpers = o.excludeFromBackup = false;
    optimizer.boost({7}, {}, o, AIWorkload::both, machine(false, 16));
    EXPECT_EQ(optimizer.restore(false, kUndo), (QStringList{kBack, kSettingsStayChanged}));
    EXPECT_TRUE(optimizer.needsPasswordToUndo());
    runner.adminCalls.clear();
    EXPECT_EQ(optimizer.restore(true), QStringList{kBack});
    EXPECT_EQ(prompts(), (std::vector<QStringList>{{"/usr/bin/pmset -a lowpowermode 1"}}));
}

TEST_F(Restore, QuitProcessesAreNotReniced) {
    fullBoost();
    control.alive.erase(53);
    source.remove(53);
    optimizer.changedGPUSwitch = optimizer.changedLowPower = false;
    EXPECT_EQ(optimizer.restore(true), QStringList{kBack});
    EXPECT_TRUE(runner.adminCalls.empty());
    EXPECT_TRUE(optimizer.loweredPIDs.empty());
    EXPECT_FALSE(optimizer.needsPasswordToUndo());
}

TEST_F(Restore, AppThatRefusesNiceZeroIsRenicedByTheBatch) {
    fullBoost();
    control.refuseNice = {8};
    optimizer.restore(true);
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0].mid(0, 2),
              (QStringList{"/usr/bin/renice -n 0 -p 8", "/usr/bin/renice -n 0 -p 53"}));
}

// A boosted process of another user refuses nice 0 without the password: a restore
// without it keeps the process, and Undo later puts it back with the password.
TEST_F(Restore, RefusedTopPriorityIsKeptUntilRestoreWithThePassword) {
    topPriorityRefusedBack();

    EXPECT_EQ(optimizer.restore(false, kUndo), (QStringList{kBack, kStayChanged}));
    EXPECT_TRUE(runner.adminCalls.empty());
    EXPECT_TRUE(optimizer.needsPasswordToUndo());
    EXPECT_TRUE(optimizer.isActive());
    // A second restore without the password still knows the process.
    EXPECT_EQ(optimizer.restore(false, kUndo), (QStringList{kBack, kStayChanged}));

    EXPECT_EQ(optimizer.restore(true), QStringList{kBack});
    EXPECT_EQ(prompts(), (std::vector<QStringList>{{"/usr/bin/renice -n 0 -p 7"}}));
    EXPECT_FALSE(optimizer.needsPasswordToUndo());
    EXPECT_FALSE(optimizer.isActive());
}

TEST_F(Restore, RefusedTopPriorityOfAProcessThatQuitNeedsNothing) {
    topPriorityRefusedBack();
    optimizer.restore(false);
    control.alive.erase(7);
    source.remove(7);
    EXPECT_FALSE(optimizer.needsPasswordToUndo());
    EXPECT_EQ(optimizer.restore(true), QStringList{kBack});
    EXPECT_TRUE(runner.adminCalls.empty());
    EXPECT_FALSE(optimizer.isActive());
}

TEST_F(Restore, FailedBatchKeepsItsFlagsAndSaysSo) {
    fullBoost();
    runner.adminResults.push_back(AdminOutcome::cancelled());
    EXPECT_EQ(optimizer.restore(true), (QStringList{kZoomHeld, "⚠︎ Some settings weren't restored: Cancelled."}));
    EXPECT_TRUE(optimizer.changedGPUSwitch && optimizer.changedLowPower);
    EXPECT_EQ(optimizer.loweredPIDs, std::vector<std::int32_t>{53});
    EXPECT_TRUE(optimizer.needsPasswordToUndo());
}

// Where no prompt can be shown, a restore names the app that keeps nice 10 and restarting it as
// the way out, and no control that would ask for the password; a prompt seen later (even one
// the user dismisses) makes the control the way out again.
TEST_F(Restore, WithoutAPromptTheWayOutIsRestartingTheApps) {
    const QString byRestarting = QStringLiteral("Some settings stay changed until you restart those apps.");
    fullBoost();
    EXPECT_FALSE(optimizer.promptMissing());
    runner.adminResults.push_back(AdminOutcome::noPrompt());
    EXPECT_EQ(optimizer.restore(true),
              (QStringList{kZoomHeld, "⚠︎ Some settings weren't restored: No administrator prompt is available on this system.",
                           byRestarting}));
    EXPECT_TRUE(optimizer.promptMissing());
    EXPECT_EQ(optimizer.restore(false, kUndo), (QStringList{kZoomHeld, byRestarting}));

    runner.adminResults.push_back(AdminOutcome::cancelled());
    EXPECT_EQ(optimizer.restore(true), (QStringList{kZoomHeld, "⚠︎ Some settings weren't restored: Cancelled."}));
    EXPECT_FALSE(optimizer.promptMissing());
    EXPECT_EQ(optimizer.restore(false, kUndo), (QStringList{kZoomHeld, kStayChanged}));
}

TEST_F(Restore, PartlyFailedBatchRecordsOnlyWhatSucceeded) {
    fullBoost();
    failSteps(QStringLiteral(" 1"), QStringLiteral("pmset: failed"));  // the GPU switch step
    EXPECT_EQ(optimizer.restore(true), (QStringList{kBack, "⚠︎ Some settings weren't restored: pmset: failed"}));
    EXPECT_TRUE(optimizer.loweredPIDs.empty());
    EXPECT_TRUE(optimizer.changedGPUSwitch);
    EXPECT_FALSE(optimizer.changedLowPower);

    runner.adminCalls.clear();
    EXPECT_EQ(optimizer.restore(true), QStringList{kBack});
    EXPECT_EQ(prompts(), (std::vector<QStringList>{{"/usr/bin/pmset -a gpuswitch 2"}}));
}

// An id that now names another process (same id, new start time) is never touched.
TEST_F(Restore, ReusedIdsAreLeftAlone) {
    fullBoost();
    for (std::int32_t pid : {7, 50, 53, 9000}) source.entries.at(pid).info->startTime = 99;
    optimizer.changedGPUSwitch = optimizer.changedLowPower = false;
    EXPECT_EQ(optimizer.restore(true), QStringList{kBack});
    EXPECT_EQ(control.changes, (std::vector<Change>{{8, Change::nice, 0}}));
    EXPECT_TRUE(runner.adminCalls.empty());
    EXPECT_TRUE(optimizer.loweredPIDs.empty());
}

// A helper quits while the prompt is up: renice changes the app and then fails on the
// helper's id. The app still gets its normal priority back; the helper's id, which names
// another process by restore time, is left alone.
TEST_F(Restore, AppRenicedByAPartlyFailedBatchIsSetBack) {
    process(7, "App", 50);
    AIOptions o;
    o.lowerOthers = o.keepAwake = o.freeMemory = o.excludeFromBackup = o.lowPowerOff = o.pauseHelpers = false;
    failSteps(QStringLiteral(" 0"), QStringLiteral("renice: failed to get priority for 8 (process ID): No such process"));
    EXPECT_EQ(optimizer.boost({7, 8}, {}, o, AIWorkload::both, machine(false, 16)),
              QStringList{"⚠︎ App and its 1 helper process set to top CPU priority"});

    process(8, "Stranger", 0);
    control.refuseNice = {8};
    EXPECT_EQ(optimizer.restore(true), QStringList{kBack});
    EXPECT_EQ(control.changes, (std::vector<Change>{{7, Change::nice, 0}}));
    EXPECT_EQ(runner.adminCalls.size(), 1u) << "no second prompt for the stranger";
    EXPECT_TRUE(optimizer.boostedPIDs.empty());
}

TEST_F(Restore, ReusedLoweredIdNeedsNoPassword) {
    fullBoost();
    optimizer.restore(false);
    optimizer.changedGPUSwitch = optimizer.changedLowPower = false;
    ASSERT_TRUE(optimizer.needsPasswordToUndo());
    source.entries.at(53).info->startTime = 99;
    EXPECT_FALSE(optimizer.needsPasswordToUndo());
}

TEST_F(Restore, IsActiveFollowsEveryRecord) {
    EXPECT_FALSE(optimizer.isActive());
    optimizer.changedGPUMemory = true;
    EXPECT_TRUE(optimizer.isActive());
    optimizer.changedGPUMemory = false;
    optimizer.caffeinate = AIOptimizer::RunningProcess{1, 1};
    EXPECT_TRUE(optimizer.isActive());
    optimizer.caffeinate.reset();
    optimizer.loweredPIDs = {5};
    EXPECT_TRUE(optimizer.isActive());
    EXPECT_FALSE(optimizer.needsPasswordToUndo());  // 5 is not alive
}
