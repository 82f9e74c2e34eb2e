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

#define RECORD(step) \
    void step() override { steps << QStringLiteral(#step); AppModel::step(); }
    RECORD(sampleProcesses)
    RECORD(sampleSystem)
    RECORD(sampleGPUClients)
    RECORD(sampleGPUs)
    RECORD(recordFreeSpace)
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
    std::vector<ProcessSample> findCandidates() override {
        steps << QStringLiteral("findCandidates");
        return AppModel::findCandidates();
    }
};

const QStringList everyStep = {
    "sampleProcesses", "sampleSystem",   "sampleGPUClients", "sampleGPUs",      "recordFreeSpace",
    "findCandidates",  "watchAway",      "updateTarget",     "detectWorkload",  "runAutopilot",
    "noteAutoWorkload", "learnStartup",  "runRoutines",      "runHeatGuard",    "checkMemory",
    "maintainBoost",   "updateStats",    "watchOllama",      "tuneOllama",      "checkAutoOff",
    "manageAIModels",  "detectBottleneck", "checkPowerSource", "runSmartGuard",
};

QStringList without(QStringList steps, const QStringList& left) {
    for (const QString& s : left) steps.removeAll(s);
    return steps;
}

} // namespace

TEST(AppModelTick, RunsItsStepsInOrder) {
    AppModelFixture f;
    auto model = f.make<RecordingModel>();
    // The first tick ran inside the initialiser and took the first free-space sample.
    EXPECT_EQ(model->diskSampleCount, 1);

    model->tick();
    EXPECT_EQ(model->steps, without(everyStep, {"recordFreeSpace", "noteAutoWorkload"}));

    model->steps.clear();
    model->setAutoBoostPID(321);
    model->tick();
    EXPECT_EQ(model->steps, without(everyStep, {"recordFreeSpace"}));

    // The free-space sample comes again on the 3601st tick.
    model->setAutoBoostPID(std::nullopt);
    model->diskSampleCount = 3600;
    model->steps.clear();
    model->tick();
    EXPECT_EQ(model->steps, without(everyStep, {"noteAutoWorkload"}));
}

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
    struct Case {
        const char* what;
        bool idle, busy, panelOpen, slow;
        std::vector<int> tickingPasses;  // 1-based, out of 30
    };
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
        model->panelOpen = c.panelOpen;
        MacProfile profile;
        profile.slowSampling = c.slow;
        model->setMacProfile(profile);

        std::vector<int> ticked;
        for (int pass = 1; pass <= 30; ++pass) {
            const auto before = model->diskSampleCount;
            model->tickIfDue();
            if (model->diskSampleCount != before) ticked.push_back(pass);
        }
        EXPECT_EQ(ticked, c.tickingPasses) << c.what;
    }
}

TEST(AppModelGate, LeavingIdleResetsTheCount) {
    AppModelFixture f;
    auto model = f.make();
    f.screen.sessionDidResignActive();
    for (int i = 0; i < 7; ++i) model->tickIfDue();
    EXPECT_EQ(model->idleTicks, 7);

    f.screen.sessionDidBecomeActive();
    model->tickIfDue();
    EXPECT_EQ(model->idleTicks, 0);

    f.screen.screensDidSleep();
    const auto before = model->diskSampleCount;
    for (int i = 0; i < 9; ++i) model->tickIfDue();
    EXPECT_EQ(model->diskSampleCount, before);
    model->tickIfDue();
    EXPECT_EQ(model->diskSampleCount, before + 1);
}

TEST(AppModelGate, StartingABoostWhileIdleTicksEverySecond) {
    AppModelFixture f;
    auto model = f.make();
    f.screen.screenSaverDidStart();
    for (int i = 0; i < 4; ++i) model->tickIfDue();
    model->setAwayMode(true);
    const auto before = model->diskSampleCount;
    for (int i = 0; i < 3; ++i) model->tickIfDue();
    EXPECT_EQ(model->diskSampleCount, before + 3);
    EXPECT_EQ(model->idleTicks, 0);
}

TEST(AppModelGate, TickFromElsewhereLeavesTheCountersAlone) {
    AppModelFixture f;
    auto model = f.make();
    model->tickIfDue();  // half rate: flips slowTick
    f.screen.screenSaverDidStart();
    for (int i = 0; i < 3; ++i) model->tickIfDue();
    const bool slow = model->slowTick;
    model->tick();
    model->tick();
    EXPECT_EQ(model->idleTicks, 3);
    EXPECT_EQ(model->slowTick, slow);
}

TEST(AppModelLog, KeepsSixtyNewestFirstWithRisingIds) {
    AppModelFixture f;
    auto model = f.make();
    for (int i = 1; i <= 61; ++i) {
        model->log(QStringLiteral("bolt.fill"), QStringLiteral("line %1").arg(i),
                   i == 61 ? ActivityEvent::Kind::warn : ActivityEvent::Kind::info);
        f.clock.advance(1);
    }
    const auto& events = model->activity();
    ASSERT_EQ(events.size(), 60u);
    EXPECT_EQ(events.front().text, QStringLiteral("line 61"));
    EXPECT_EQ(events.front().id, 61);
    EXPECT_EQ(events.front().kind, ActivityEvent::Kind::warn);
    EXPECT_EQ(events.back().text, QStringLiteral("line 2"));
    for (size_t i = 1; i < events.size(); ++i) {
        EXPECT_EQ(events[i - 1].id, events[i].id + 1);
        EXPECT_GT(events[i - 1].time, events[i].time);
    }
    model->log(QStringLiteral("bolt.fill"), QStringLiteral("line 62"));
    EXPECT_EQ(model->activity().front().id, 62);
}

TEST(AppModelStats, LogLineJustAfterMidnightRollsTheDayFirst) {
    AppModelFixture f;
    f.clock.set(QDateTime(QDate(2026, 3, 2), QTime(23, 59, 50), QTimeZone::utc()));
    auto model = f.make();
    AutopilotStats s = model->stats();
    s.boosts = 3;
    s.coolDowns = 2;
    s.appsHeldBack = 4;
    s.boostedSeconds = 100;
    model->setStats(s);

    f.clock.set(QDateTime(QDate(2026, 3, 3), QTime(0, 0, 1), QTimeZone::utc()));
    model->log(QStringLiteral("bolt.fill"), QStringLiteral("after midnight"));
    AutopilotStats fresh;
    fresh.day = QDateTime(QDate(2026, 3, 3), QTime(0, 0), QTimeZone::utc());
    EXPECT_EQ(model->stats(), fresh);
}

TEST(AppModelStats, BoostOnAndOffBetweenTwoTicks) {
    AppModelFixture f;
    auto model = f.make();
    model->setAiActive(true);
    model->updateStats();
    f.clock.advance(3);
    model->setAiActive(false);
    model->updateStats();
    EXPECT_EQ(model->stats().boosts, 1);
    EXPECT_DOUBLE_EQ(model->stats().boostedSeconds, 3);
    EXPECT_FALSE(model->boostStarted());
}

TEST(AppModelStats, OverlappingBusyKindsAreOnePeriod) {
    AppModelFixture f;
    auto model = f.make();
    model->setAutoBoostPID(10);
    model->updateStats();
    f.clock.advance(5);
    model->setAwayMode(true);
    model->updateStats();
    model->setAutoBoostPID(std::nullopt);
    f.clock.advance(5);
    model->updateStats();
    EXPECT_EQ(model->stats().boosts, 1);
    // The running boost counts towards today's time and grows with it.
    EXPECT_DOUBLE_EQ(model->boostedSecondsToday(), 10);
    f.clock.advance(2);
    EXPECT_DOUBLE_EQ(model->boostedSecondsToday(), 12);
    model->setAwayMode(false);
    model->updateStats();
    EXPECT_DOUBLE_EQ(model->boostedSecondsToday(), model->stats().boostedSeconds);
    EXPECT_DOUBLE_EQ(model->stats().boostedSeconds, 12);
}

// A busy period across midnight is not counted again on the new day, and its whole
// length goes to the day it ends on.
TEST(AppModelStats, BusyPeriodAcrossMidnight) {
    AppModelFixture f;
    f.clock.set(QDateTime(QDate(2026, 3, 2), QTime(23, 0), QTimeZone::utc()));
    auto model = f.make();
    model->setAiActive(true);
    model->updateStats();
    EXPECT_EQ(model->stats().boosts, 1);

    f.clock.set(QDateTime(QDate(2026, 3, 3), QTime(0, 0, 1), QTimeZone::utc()));
    model->updateStats();
    EXPECT_EQ(model->stats().boosts, 0);
    EXPECT_EQ(model->stats().day, QDateTime(QDate(2026, 3, 3), QTime(0, 0), QTimeZone::utc()));
    ASSERT_TRUE(model->boostStarted());

    f.clock.set(QDateTime(QDate(2026, 3, 3), QTime(1, 0), QTimeZone::utc()));
    model->setAiActive(false);
    model->updateStats();
    EXPECT_EQ(model->stats().boosts, 0);
    EXPECT_DOUBLE_EQ(model->stats().boostedSeconds, 7200);
}

TEST(AppModelPower, DesktopNeverReadsThePowerSource) {
    AppModelFixture f;
    auto model = f.make();
    for (int i = 0; i < 120; ++i) {
        f.clock.advance(1);
        model->tick();
    }
    EXPECT_EQ(f.power.reads, 0);
}

TEST(AppModelPower, LaptopReadsAtMostEvery30SecondsAndLogsOnlyChanges) {
    AppModelFixture f;
    f.hardware.battery = true;
    auto model = f.make();
    ASSERT_TRUE(model->macProfile().isLaptop);
    const int afterStart = f.power.reads;  // the first tick may already have read it
    EXPECT_LE(afterStart, 1);

    for (int i = 0; i < 95; ++i) {
        f.clock.advance(1);
        model->tick();
    }
    EXPECT_EQ(f.power.reads - afterStart, 3);
    EXPECT_TRUE(model->activity().empty());

    // On battery: one line, however many checks follow.
    f.power.battery = true;
    for (int i = 0; i < 65; ++i) {
        f.clock.advance(1);
        model->tick();
    }
    ASSERT_EQ(model->activity().size(), 1u);
    EXPECT_EQ(model->activity().front().text, QStringLiteral("On battery – boosting a little later and cooling down sooner"));
    EXPECT_EQ(model->activity().front().icon, QStringLiteral("battery.75percent"));
    EXPECT_TRUE(model->onBattery());

    // Unplugged and plugged back between two checks: nothing.
    f.power.battery = false;
    f.clock.advance(1);
    model->tick();
    f.power.battery = true;
    for (int i = 0; i < 40; ++i) {
        f.clock.advance(1);
        model->tick();
    }
    EXPECT_EQ(model->activity().size(), 1u);

    f.power.battery = false;
    for (int i = 0; i < 31; ++i) {
        f.clock.advance(1);
        model->tick();
    }
    ASSERT_EQ(model->activity().size(), 2u);
    EXPECT_EQ(model->activity().front().text, QStringLiteral("Plugged in – full Autopilot settings again"));
    EXPECT_EQ(model->activity().front().icon, QStringLiteral("powerplug"));
}

TEST(AppModelHardware, HandOffPublishesHardwareAndProfile) {
    AppModelFixture f;
    f.hardware.arm64 = true;
    f.hardware.battery = true;
    auto model = f.make();
    EXPECT_TRUE(model->hardware().isAppleSilicon);
    EXPECT_TRUE(model->macProfile().isLaptop);
    EXPECT_TRUE(model->aiOptions().gpuMemoryBoost);
    EXPECT_FALSE(model->aiOptions().discreteGPU);

    AppModelFixture g;
    auto intel = g.make();
    EXPECT_FALSE(intel->aiOptions().gpuMemoryBoost);
    EXPECT_FALSE(intel->macProfile().isLaptop);
}

TEST(AppModelFrontmost, OnlyRegularUserAppsCount) {
    AppModelFixture f;
    f.apps.front = RunningApp{300, true, QStringLiteral("org.mozilla.firefox")};
    auto model = f.make();
    EXPECT_EQ(model->lastUserAppPID(), 300);

    struct Case {
        std::optional<RunningApp> app;
        std::optional<std::int32_t> expected;
    };
    const std::vector<Case> cases = {
        {std::nullopt, 300},
        {RunningApp{301, true, QStringLiteral("com.apple.finder")}, 300},
        {RunningApp{302, false, QStringLiteral("org.kde.klipper")}, 300},
        {RunningApp{f.processes.own, true, QStringLiteral("com.larkmoor.tavimo")}, 300},
        {RunningApp{303, true, std::nullopt}, 303},
        {RunningApp{304, true, QStringLiteral("org.blender.Blender")}, 304},
    };
    for (const Case& c : cases) {
        f.apps.activate(c.app);
        EXPECT_EQ(model->lastUserAppPID(), c.expected);
    }
}

TEST(AppModelFrontmost, FinderInFrontAtStartIsNoUserApp) {
    AppModelFixture f;
    f.apps.front = RunningApp{301, true, QStringLiteral("com.apple.finder")};
    EXPECT_FALSE(f.make()->lastUserAppPID());
}

TEST(AppModelRestore, PutsBackWhatNeedsNoPassword) {
    AppModelFixture f;
    auto model = f.make();
    model->awayBackgrounded = {55};
    model->setBoostedPIDs({77, 78});
    model->restoreAll();
    using C = FakeProcessControl::Change;
    const std::vector<C> expected = {{55, C::background, 0}, {77, C::nice, 0}, {78, C::nice, 0}};
    EXPECT_EQ(f.control.changes, expected);
    EXPECT_TRUE(f.runner.adminCalls.empty());
}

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
    f.gpus.entries = {FakeGPURegistry::accelerator(3, {{"Device Utilization %", 40}}, {{"model", "Apple M2"}})};
    f.gpus.userClients = std::vector<AcceleratorClient>{FakeGPURegistry::client("pid 77, Game", {1'000'000'000})};
    f.sensors.thermalState = 1;
    auto model = f.make();
    EXPECT_EQ(model->system().cpuPercent, 0) << "the initialiser's tick is the first sample";
    EXPECT_EQ(model->gpuClients().at(0).percent, 0);

    f.system.ticks = SystemSource::CPUTicks{25, 0, 75, 0};
    f.gpus.userClients = std::vector<AcceleratorClient>{FakeGPURegistry::client("pid 77, Game", {1'500'000'000})};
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

TEST(AppModelSampling, FirstTickRecordsTheStartupVolumesFreeSpace) {
    AppModelFixture f;
    f.system.rootVolume = SystemSource::VolumeCapacity{std::int64_t(3) << 30, std::int64_t(100) << 30};
    f.system.volume = SystemSource::VolumeCapacity{std::int64_t(9) << 30, std::int64_t(200) << 30};
    auto model = f.make();
    const QVariantList history = f.defaults.value("diskFreeHistory").toList();
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].toList().value(1).toDouble(), 3.0) << "the volume at \"/\", in GiB";
    EXPECT_EQ(model->system().diskFreeBytes, std::int64_t(9) << 30) << "the snapshot holds the home volume";
}
