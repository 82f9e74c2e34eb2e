/*
 * Drives AppModel through fakes for processes, hardware, screen, sensors and clock, and checks its
 * tick, the gate in front of the tick and the state it publishes. tick() runs the steps in a fixed
 * order; tickIfDue() is called once per pass and decides from the screen, the busy state, the
 * panel and the profile whether to tick. The gate tests count ticks through diskSampleCount(),
 * which rises by one per tick. The other tests change a fake or a setting and read the model back.
 */
#include "support/AppModelFixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tavimo;
using namespace tavimo::test;

namespace {

// Records every tick step by name, in the order the tick runs them.
class RecordingModel : public AppModel {
public:
    using AppModel::AppModel;
    QStringList steps;

// Overrides a step under its own name and notes that name before calling the base, so a step
// called from inside another would be listed after its caller.
#define RECORD(step) \
    void step() override { steps << QStringLiteral(#step); AppModel::step(); }
    RECORD(sampleProcesses)
    RECORD(sampleSystem)
    RECORD(sampleGPUClients)
    RECORD(sampleGPUs)
    RECORD(recordFreeSpace)
    RECORD(findCandidates)
    RECORD(watchAway)
    RECORD(updateTarget)
    RECORD(detectWorkload)
    RECORD(runAutopilot)
    RECORD(noteAutoWorkload)
    RECORD(learnStartup)
    RECORD(runRoutines)
    RECORD(runHeatGuard)
    RECORD(checkMemory)
    RECORD(maintainBoost)
    RECORD(updateStats)
    RECORD(watchOllama)
    RECORD(tuneOllama)
    RECORD(checkAutoOff)
    RECORD(manageAIModels)
    RECORD(detectBottleneck)
    RECORD(checkPowerSource)
    RECORD(runSmartGuard)
#undef RECORD
};

// Kept in the order the tick must run them. The tests compare the whole list, so a moved, missing
// or repeated step fails.
const QStringList everyStep = {
    "sampleProcesses", "sampleSystem", "sampleGPUClients", "sampleGPUs", "recordFreeSpace",
    "findCandidates", "watchAway", "updateTarget", "detectWorkload", "runAutopilot",
    "noteAutoWorkload", "learnStartup", "runRoutines", "runHeatGuard", "checkMemory", "maintainBoost",
    "updateStats", "watchOllama", "tuneOllama", "checkAutoOff", "manageAIModels",
    "detectBottleneck", "checkPowerSource", "runSmartGuard",
};

QStringList without(QStringList steps, const QStringList& left) {
    for (const QString& s : left) steps.removeAll(s);
    return steps;
}

} // namespace

TEST(AppModelTick, RunsItsStepsInOrder) {
    AppModelFixture f;
    auto model = f.make<RecordingModel>();
    // The first tick, as the launch runs it, took the first free-space sample.
    EXPECT_EQ(model->diskSampleCount(), 1);
    EXPECT_EQ(model->steps, everyStep);

    model->steps.clear();
    model->tick();
    // The counter stood at 0 for the first tick and at 1 for this one, so the free-space step
    // waits. Below it is set straight to 3600, which spares running that many ticks.
    EXPECT_EQ(model->steps, without(everyStep, {"recordFreeSpace"}));

    // The free-space sample comes again on the 3601st tick.
    AppModelAccess::diskSampleCount(*model) = 3600;
    model->steps.clear();
    model->tick();
    EXPECT_EQ(model->steps, everyStep);
}

// Three processes exist and two are listed. The own one must still be in the protected set,
// although the list cannot supply it.
TEST(AppModelTick, OwnProcessIsNeverListedButAlwaysProtected) {
    AppModelFixture f;
    f.processes.add(1, "/sbin/init");
    f.processes.add(f.processes.own, "/opt/Tavimo/Tavimo");
    f.processes.add(500, "/usr/bin/ollama");
    auto model = f.make();
    model->tick();
    ASSERT_EQ(model->processes().size(), 2u);
    for (const ProcessSample& s : model->processes()) EXPECT_NE(s.pid, f.processes.own);
    EXPECT_TRUE(model->smartGuardProtectedPIDs().count(f.processes.own));
}

// Which gate passes run a tick, over the screen, the busy state, the panel and the
// profile's slow sampling.
TEST(AppModelGate, Cadence) {
    // The cases fix the precedence: busy ticks on each pass, whatever the screen or the sampling;
    // otherwise an idle screen allows each 10th pass, even with the panel open; otherwise an open
    // panel gives each pass, and slow sampling or a closed panel each second one.
    struct Case {
        const char* what;
        bool idle, busy, panelOpen, slow;
        std::vector<int> tickingPasses;  // 1-based, out of 30
    };
    // every(2, 2) gives 2, 4 and so on to 30; every(1, 1) gives all 30 passes.
    auto every = [](int step, int first) {
        std::vector<int> passes;
        for (int p = first; p <= 30; p += step) passes.push_back(p);
        return passes;
    };
    const std::vector<Case> cases = {
        {"idle", true, false, false, false, {10, 20, 30}},
        {"idle with the panel open", true, false, true, false, {10, 20, 30}},
        {"idle but busy", true, true, false, false, every(1, 1)},
        {"busy", false, true, false, false, every(1, 1)},
        {"panel open", false, false, true, false, every(1, 1)},
        {"panel open, slow sampling", false, false, true, true, every(2, 2)},
        {"busy, slow sampling", false, true, true, true, every(1, 1)},
        {"nothing", false, false, false, false, every(2, 2)},
    };
    for (const Case& c : cases) {
        AppModelFixture f;
        auto model = f.make();
        if (c.idle) f.screen.screenSaverDidStart();
        model->setAiActive(c.busy);
        model->panelVisibilityChanged(c.panelOpen);
        MacProfile profile;
        profile.slowSampling = c.slow;
        model->setMacProfile(profile);

        std::vector<int> ticked;
        for (int pass = 1; pass <= 30; ++pass) {
            // Read anew on each pass, as opening the panel above already ticked once outside the
            // gate.
            const auto before = model->diskSampleCount();
            model->tickIfDue();
            if (model->diskSampleCount() != before) ticked.push_back(pass);
        }
        EXPECT_EQ(ticked, c.tickingPasses) << c.what;
    }
}

TEST(AppModelGate, LeavingIdleResetsTheCount) {
    AppModelFixture f;
    auto model = f.make();
    f.screen.sessionDidResignActive();
    const auto start = model->diskSampleCount();
    for (int i = 0; i < 7; ++i) model->tickIfDue();
    EXPECT_EQ(model->diskSampleCount(), start);

    f.screen.sessionDidBecomeActive();
    // This pass finds the screen in use, and the 7 idle passes before it no longer count;
    // otherwise the next idle tick would come on the 3rd pass below and not on the 10th.
    model->tickIfDue();

    f.screen.screensDidSleep();
    const auto before = model->diskSampleCount();
    for (int i = 0; i < 9; ++i) model->tickIfDue();
    EXPECT_EQ(model->diskSampleCount(), before);
    model->tickIfDue();
    EXPECT_EQ(model->diskSampleCount(), before + 1);
}

TEST(AppModelGate, StartingABoostWhileIdleTicksEverySecond) {
    AppModelFixture f;
    auto model = f.make();
    f.screen.screenSaverDidStart();
    for (int i = 0; i < 4; ++i) model->tickIfDue();
    // Busy overrides the idle screen from the next pass on. The 4 idle passes counted so far must
    // not survive the boost, or the tick after it would come on the 6th pass instead of the 10th.
    model->setAiActive(true);
    const auto before = model->diskSampleCount();
    for (int i = 0; i < 3; ++i) model->tickIfDue();
    EXPECT_EQ(model->diskSampleCount(), before + 3);

    // The boost ends: counting idle passes starts again from 0.
    model->setAiActive(false);
    for (int i = 0; i < 9; ++i) model->tickIfDue();
    EXPECT_EQ(model->diskSampleCount(), before + 3);
    model->tickIfDue();
    EXPECT_EQ(model->diskSampleCount(), before + 4);
}

TEST(AppModelGate, TickFromElsewhereLeavesTheCountersAlone) {
    AppModelFixture f;
    auto model = f.make();
    const auto start = model->diskSampleCount();
    model->tickIfDue();  // half rate: no tick, the next pass ticks
    model->tick();
    model->tickIfDue();
    EXPECT_EQ(model->diskSampleCount(), start + 2);

    // 3 idle passes, 2 direct ticks and 6 more passes make 9 counted. Had tick() counted too, the
    // 5th of the 6 would have ticked; had it reset the count, the last pass would not.
    f.screen.screenSaverDidStart();
    for (int i = 0; i < 3; ++i) model->tickIfDue();
    model->tick();
    model->tick();
    const auto before = model->diskSampleCount();
    for (int i = 0; i < 6; ++i) model->tickIfDue();
    EXPECT_EQ(model->diskSampleCount(), before);
    model->tickIfDue();  // the 10th idle pass
    EXPECT_EQ(model->diskSampleCount(), before + 1);
}

// Opening ticks at once and the 3 passes tick too, 4 in all. Closing ticks nothing and goes back
// to half rate, so 4 passes add 2.
TEST(AppModelGate, ShowingThePanelSamplesAtOnceAndEverySecond) {
    AppModelFixture f;
    auto model = f.make();
    const auto start = model->diskSampleCount();
    model->panelVisibilityChanged(true);
    EXPECT_EQ(model->diskSampleCount(), start + 1);
    for (int i = 0; i < 3; ++i) model->tickIfDue();
    EXPECT_EQ(model->diskSampleCount(), start + 4);

    model->panelVisibilityChanged(false);
    EXPECT_EQ(model->diskSampleCount(), start + 4);
    for (int i = 0; i < 4; ++i) model->tickIfDue();
    EXPECT_EQ(model->diskSampleCount(), start + 6);
}

TEST(AppModelHardware, HandOffPublishesHardwareAndProfile) {
    AppModelFixture f;
    f.hardware.appleSilicon = true;
    f.hardware.battery = true;
    auto model = f.make();
    EXPECT_TRUE(model->hardware().isAppleSilicon);
    EXPECT_TRUE(model->macProfile().isLaptop);
    EXPECT_TRUE(model->aiOptions().gpuMemoryBoost);
    EXPECT_FALSE(model->aiOptions().discreteGPU);

    // The fixture's own hardware values must turn both answers round, so neither can be a
    // constant.
    AppModelFixture g;
    auto intel = g.make();
    EXPECT_FALSE(intel->aiOptions().gpuMemoryBoost);
    EXPECT_FALSE(intel->macProfile().isLaptop);
}

// A window of another user's program (a tool started with sudo) is not the user's app either.
TEST(AppModelFrontmost, OnlyRegularUserAppsCount) {
    AppModelFixture f;
    // All of them are known processes, so a case is refused for what the app is and not because
    // its id is missing.
    for (const std::int32_t pid : {300, 301, 302, 303, 304, 305}) f.processes.add(pid, "/x/app");
    f.processes.entries.at(305).owner = 0;
    f.apps.front = RunningApp{300, true, QStringLiteral("org.mozilla.firefox"), std::nullopt};
    auto model = f.make();
    EXPECT_EQ(model->lastUserAppPID(), 300);

    struct Case {
        std::optional<RunningApp> app;
        std::optional<std::int32_t> expected;
    };
    // Run in order against one model, so a refused app leaves the last accepted one: 300 stays
    // through the first four, 303 counts without a bundle id, and 305, owned by user 0, leaves
    // 304.
    const std::vector<Case> cases = {
        {std::nullopt, 300},
        {RunningApp{301, true, QStringLiteral("com.apple.finder"), std::nullopt}, 300},
        {RunningApp{302, false, QStringLiteral("org.kde.klipper"), std::nullopt}, 300},
        {RunningApp{f.processes.own, true, QStringLiteral("com.larkmoor.tavimo"), std::nullopt}, 300},
        {RunningApp{303, true, std::nullopt, std::nullopt}, 303},
        {RunningApp{304, true, QStringLiteral("org.blender.Blender"), std::nullopt}, 304},
        {RunningApp{305, true, QStringLiteral("org.gnome.gparted"), std::nullopt}, 304},
    };
    for (const Case& c : cases) {
        f.apps.activate(c.app);
        EXPECT_EQ(model->lastUserAppPID(), c.expected);
    }
}

// There is no earlier app to fall back on, so the result is no value at all.
TEST(AppModelFrontmost, FinderInFrontAtStartIsNoUserApp) {
    AppModelFixture f;
    f.apps.front = RunningApp{301, true, QStringLiteral("com.apple.finder"), std::nullopt};
    EXPECT_FALSE(f.make()->lastUserAppPID());
}

TEST(AppModelRestore, PutsBackWhatNeedsNoPassword) {
    AppModelFixture f;
    auto model = f.make();
    for (const AppModel::PID pid : {77, 78, 79}) f.processes.add(pid, "/x/app");
    model->setBoostedPIDs({77, 78, 79});
    // 79 ended and its id now names another process: that one is left alone.
    f.processes.entries[79].info->startTime = 2;
    model->restoreAll();
    using C = FakeProcessControl::Change;
    const std::vector<C> expected = {{77, C::nice, 0}, {78, C::nice, 0}};
    // Compared whole: nice 0 for 77 and 78 in that order, and nothing for 79.
    EXPECT_EQ(f.control.changes, expected);
    EXPECT_TRUE(f.runner.adminCalls.empty());
}

// The returned check reads the live model and answers false once that is destroyed, so a holder
// may keep it longer than the model.
TEST(AppModelBusy, BusyCheckFollowsTheModelAndOutlivesIt) {
    AppModelFixture f;
    auto model = f.make();
    const auto check = model->busyCheck();
    EXPECT_FALSE(check());
    model->setAwayMode(true);
    EXPECT_TRUE(check());
    model.reset();
    EXPECT_FALSE(check());
}

TEST(AppModelPublish, AnnouncesOnlyRealChanges) {
    AppModelFixture f;
    auto model = f.make();
    // Attached after make(), so signals sent during the launch are not counted.
    QSignalSpy spy(model.get(), &AppModel::changed);
    model->setAiActive(false);
    model->setMessage(std::nullopt);
    EXPECT_EQ(spy.count(), 0);
    model->setMessage(QStringLiteral("Done"));
    model->setAiActive(true);
    EXPECT_EQ(spy.count(), 2);
}

TEST(AppModelSampling, TickPublishesTheSystemAndGPUs) {
    AppModelFixture f;
    f.system.physicalMemory = 1000;
    f.system.memoryReading.inUseBytes = 600;
    f.system.ticks = SystemSource::CPUTicks{0, 0, 0, 0};
    f.gpus.cardList = {GPUCard{3, "Apple M2", std::nullopt, std::nullopt, 40}};
    f.gpus.clientList = std::vector<GPUClient>{{3, 77, "Game", 1'000'000'000}};
    f.sensors.thermalState = 1;
    auto model = f.make();
    EXPECT_EQ(model->system().cpuPercent, 0) << "the initialiser's tick is the first sample";
    EXPECT_EQ(model->gpuClients().at(0).percent, 0);

    // The counters are cumulative and only differences make a percentage: 25 of the 100 new CPU
    // ticks were busy, and 0.5e9 ns of GPU time within the 1 s the clock moves is 50 %. That is
    // why the first sample gave 0.
    f.system.ticks = SystemSource::CPUTicks{25, 0, 75, 0};
    f.gpus.clientList = std::vector<GPUClient>{{3, 77, "Game", 1'500'000'000}};
    f.clock.advance(1);
    model->tick();
    const SystemSnapshot& s = model->system();
    EXPECT_EQ(s.cpuPercent, 25);
    EXPECT_EQ(s.gpuPercent, 40);
    EXPECT_EQ(s.memoryTotalBytes, 1000u);
    EXPECT_EQ(s.memoryUsedBytes, 600u);
    EXPECT_EQ(s.thermal.state, ThermalState::fair);
    ASSERT_EQ(model->gpuClients().size(), 1u);
    EXPECT_EQ(model->gpuClients()[0].name, "Game");
    EXPECT_DOUBLE_EQ(*model->gpuClients()[0].percent, 50);
    ASSERT_EQ(model->gpus().size(), 1u);
    EXPECT_EQ(model->gpus()[0].name, "Apple M2");
    EXPECT_EQ(model->gpus()[0].utilization, 40);
}

TEST(AppModelSampling, AnEmptyGPUListIsUnreadUntilTheFirstSample) {
    AppModelFixture f; // a machine with no GPU device
    // Built directly and not by make(), which would have ticked already. The flag tells an unread
    // list from an empty one.
    AppModel model(f.setup());
    EXPECT_FALSE(model.gpusSampled());
    model.tick();
    EXPECT_TRUE(model.gpus().empty());
    EXPECT_TRUE(model.gpusSampled()) << "read, and none found";
}

TEST(AppModelSampling, FirstTickRecordsTheStartupVolumesFreeSpace) {
    AppModelFixture f;
    // The two volumes differ, 3 and 9 GiB free, so that a mix-up between history and snapshot
    // shows.
    f.system.rootVolume = SystemSource::VolumeCapacity{std::int64_t(3) << 30, std::int64_t(100) << 30};
    f.system.volume = SystemSource::VolumeCapacity{std::int64_t(9) << 30, std::int64_t(200) << 30};
    auto model = f.make();
    const QVariantList history = f.defaults.value("diskFreeHistory").toList();
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].toList().value(1).toDouble(), 3.0) << "the volume at \"/\", in GiB";
    EXPECT_EQ(model->system().diskFreeBytes, std::int64_t(9) << 30) << "the snapshot holds the home volume";
}
