/*
 * Checks how the hub names what limits the target, when it publishes that, and what a running
 * boost then does to other busy apps. The tests edit a snapshot, copy it into the scripted hub and
 * tick the fake clock; a tick publishes the samples and the hub judges them. The immediate verdict
 * is read with currentBottleneck(), the one that has held for ten seconds with bottleneck(). The
 * last test also holds back the queues, to tell what a tick does itself from what it leaves to the
 * boost lane.
 */
#include "app/BoostHub.h"

#include <gtest/gtest.h>

using namespace tavimo;
using namespace tavimo::test;

namespace {

// logCount() compares whole lines, so this must match the hub's text exactly, dash included.
const QString kCPULine =
    QStringLiteral("Render is limited by the CPU – holding back other busy apps and pausing background work");

// Render, the picked target, works on 4 of the 8 cores; Autopilot stays out of the way.
struct BottleneckHub : BoostHub {
    // Edits here reach the hub only through apply() and the tick after it; until then the hub
    // keeps sampling the previous copy.
    SystemSnapshot snap = SystemSnapshot::empty();

    // `held`: the boost lane's work waits until the test runs the queues.
    explicit BottleneckHub(HeldQueues* held = nullptr) : BoostHub(8, held) {
        hub().setAutopilot(false);
        run(100, QStringLiteral("Render"), 50, true);
        // run() only fills the next sample, so a tick has to publish Render before it is chosen.
        tickAfter(1);
        hub().chooseTarget(100);
        // Work queued by the setup is run now, so that it does not mix with what a test queues
        // later.
        if (held) held->drain();
        // From here on the hub samples the whole snapshot, and the scripted wholeGPU and thermal
        // fields no longer count.
        apply();
    }
    void apply() { hub().nextSystem = snap; }
    // `n` ticks one second apart.
    void ticks(int n) {
        for (int i = 0; i < n; ++i) tickAfter(1);
    }
    // The verdict after a single tick, without the ten seconds that publishing takes.
    std::optional<Bottleneck> now() {
        apply();
        tickAfter(1);
        return hub().currentBottleneck();
    }
};

} // namespace

TEST(Bottleneck, PublishedAfterTenSecondsAndWithdrawnTheSameWay) {
    BottleneckHub h;
    h.snap.cpuPercent = 95;
    h.apply();
    // The first tick only starts the count, so ten ticks span 9 s and publishing needs an
    // eleventh.
    h.ticks(10);  // seen for 9 s
    EXPECT_FALSE(h.hub().bottleneck());
    // The drop ends the count before it reaches 10 s, so even 20 more ticks publish nothing.
    h.snap.cpuPercent = 50;
    h.apply();
    h.ticks(20);
    EXPECT_FALSE(h.hub().bottleneck());
    EXPECT_EQ(h.logCount(kCPULine), 0);

    h.snap.cpuPercent = 95;
    h.apply();
    h.ticks(11);  // seen for 10 s
    EXPECT_EQ(h.hub().bottleneck(), Bottleneck::cpu);
    EXPECT_EQ(h.logCount(kCPULine), 1);
    EXPECT_EQ(h.hub().activity().front().icon, "cpu");
    EXPECT_TRUE(h.logTexts().filter(QStringLiteral("Held back")).isEmpty()) << "no boost runs: nothing held back";

    // The target goes: none holds 10 s before the bottleneck is withdrawn, silently.
    h.quit(100);
    // The CPU is still at 95 %, but without a target there is no bottleneck. The same count
    // applies: 9 s after ten ticks, 10 s after the eleventh.
    h.ticks(10);
    EXPECT_EQ(h.hub().bottleneck(), Bottleneck::cpu);
    h.ticks(1);
    EXPECT_FALSE(h.hub().bottleneck());
    // The filter matches part of a line, so this also rules out a line for any other kind of
    // bottleneck.
    EXPECT_EQ(h.logTexts().filter(QStringLiteral("is limited by")).size(), 1);
}

// Where several limits hold at once, the first in this order wins. The rows pile up causes to show
// the order, then try single causes at and just below their limits.
TEST(Bottleneck, HeatThenMemoryThenGPUThenDiskThenCPU) {
    using Arrange = std::function<void(BottleneckHub&)>;
    struct Case {
        const char* what;
        Arrange arrange;
        std::optional<Bottleneck> expected;
    };
    const Arrange hot = [](BottleneckHub& h) { h.snap.thermal.state = ThermalState::serious; };
    const Arrange pressure = [](BottleneckHub& h) { h.snap.memoryPressure = 2; };
    const Arrange gpuBusy = [](BottleneckHub& h) {
        h.hub().nextGPUClients = {{100, "Render", 95.0}};
        h.snap.gpuPercent = 95;
    };
    // 150 MB/s each way makes 300 together, above the 240 that applies without a tested read
    // speed.
    const Arrange diskBusy = [](BottleneckHub& h) { h.snap.diskReadPerSec = h.snap.diskWritePerSec = 150 * 1048576.0; };
    const Arrange cpuBusy = [](BottleneckHub& h) { h.snap.cpuPercent = 95; };
    const Arrange allButGPU = [=](BottleneckHub& h) {
        for (const auto& f : {hot, pressure, diskBusy, cpuBusy}) f(h);
    };
    // The comma runs both arrangements in turn; it does not choose between them.
    const Arrange all = [=](BottleneckHub& h) { allButGPU(h), gpuBusy(h); };
    const Case cases[] = {
        {"nothing", [](BottleneckHub&) {}, std::nullopt},
        {"everything", all, Bottleneck::heat},
        {"the heat guard caps", [](BottleneckHub& h) { h.hub().setHeatGuardActive(true); }, Bottleneck::heat},
        {"critical", [](BottleneckHub& h) { h.snap.thermal.state = ThermalState::critical; }, Bottleneck::heat},
        {"fair is no heat", [](BottleneckHub& h) { h.snap.thermal.state = ThermalState::fair; }, std::nullopt},
        {"pressure and a busy GPU", [=](BottleneckHub& h) { pressure(h), gpuBusy(h), diskBusy(h); }, Bottleneck::memory},
        {"a memory warning", [](BottleneckHub& h) { h.hub().setMemoryWarning(MemoryWarning{"t", "d", {}}); },
         Bottleneck::memory},
        {"GPU and disk", [=](BottleneckHub& h) { gpuBusy(h), diskBusy(h), cpuBusy(h); }, Bottleneck::gpu},
        {"disk and CPU", [=](BottleneckHub& h) { diskBusy(h), cpuBusy(h); }, Bottleneck::disk},
        {"CPU at 90", [](BottleneckHub& h) { h.snap.cpuPercent = 90; }, Bottleneck::cpu},
        {"CPU at 89.9", [](BottleneckHub& h) { h.snap.cpuPercent = 89.9; }, std::nullopt},
        {"the target's GPU share at 85", [](BottleneckHub& h) { h.hub().nextGPUClients = {{100, "Render", 85.0}}; },
         Bottleneck::gpu},
        {"at 84", [](BottleneckHub& h) { h.hub().nextGPUClients = {{100, "Render", 84.0}}; }, std::nullopt},
        {"the GPU at 92 without the target", [](BottleneckHub& h) {
             // The GPU is busy, but with another app's work: Render is not among the clients, so
             // it is not limited by it.
             h.hub().nextGPUClients = {{300, "Game", 90.0}};
             h.snap.gpuPercent = 92;
         }, std::nullopt},
        {"the GPU at 92 with the target among its clients", [](BottleneckHub& h) {
             // Render's own 10 % is far below 85, but as it is a client, the load of the whole GPU
             // counts.
             h.hub().nextGPUClients = {{100, "Render", 10.0}};
             h.snap.gpuPercent = 92;
         }, Bottleneck::gpu},
        {"no target", [=](BottleneckHub& h) { all(h), h.hub().chooseTarget(std::nullopt), h.quit(100); }, std::nullopt},
        {"an idle target, nothing boosted", [=](BottleneckHub& h) { allButGPU(h), h.setCPU(100, 1); }, std::nullopt},
        {"an idle target in a boost", [=](BottleneckHub& h) {
             // 1 % of 8 cores is 0.08 cores, which is idle. The active boost makes the target
             // count all the same.
             cpuBusy(h), h.setCPU(100, 1), h.hub().setAiActive(true);
         }, Bottleneck::cpu},
    };
    for (const Case& c : cases) {
        BottleneckHub h;
        c.arrange(h);
        // The returned verdict is dropped on purpose: this call is here to publish the samples.
        h.now();
        // Again after the tick, whose own steps reset the heat guard's and the memory warning's fields.
        c.arrange(h);
        EXPECT_EQ(h.hub().currentBottleneck(), c.expected) << c.what;
    }
}

// The rows fit 60 % of the tested read speed with a floor of 240 MB/s, or 72 for a spinning disk:
// 3000 gives 1800, while 100 on a spinning disk would give 60 and stays at 72. An untested drive
// gets the floor.
TEST(Bottleneck, DiskThresholdFollowsTheTestedReadSpeed) {
    struct Case {
        bool spinning;
        std::optional<double> tested;  // MB/s
        double threshold;              // MB/s of reads and writes together
    };
    const Case cases[] = {
        {false, std::nullopt, 240}, {false, 400, 240},  {false, 3000, 1800},
        {true, std::nullopt, 72},   {true, 100, 72},    {true, 200, 120},
    };
    for (const Case& c : cases) {
        // Half a MB/s below the threshold must give nothing, the threshold itself must give disk.
        for (const double rate : {c.threshold - 0.5, c.threshold}) {
            BottleneckHub h;
            HardwareInfo hardware = h.hub().hardware();
            hardware.hasSpinningDisk = c.spinning;
            h.hub().setHardware(hardware);
            h.driveReadMBps = c.tested;
            // Split 3 to 1, neither part reaches the threshold alone: 240 is 180 read and 60
            // written. Both factors are exact in binary, so the sum lands exactly on the
            // threshold.
            h.snap.diskReadPerSec = rate * 1048576.0 * 0.75;
            h.snap.diskWritePerSec = rate * 1048576.0 * 0.25;
            EXPECT_EQ(h.now(), rate >= c.threshold ? std::optional<Bottleneck>(Bottleneck::disk) : std::nullopt)
                << c.spinning << " " << c.tested.value_or(0) << " " << rate;
        }
    }
}

TEST(Bottleneck, TheRunningBoostHoldsBackOtherBusyAppsForCPUMemoryAndDiskOnly) {
    struct Case {
        const char* what;
        std::function<void(SystemSnapshot&)> arrange;
        bool holds;
    };
    const Case cases[] = {
        {"cpu", [](SystemSnapshot& s) { s.cpuPercent = 95; }, true},
        {"memory", [](SystemSnapshot& s) { s.memoryPressure = 4; }, true},
        {"disk", [](SystemSnapshot& s) { s.diskReadPerSec = 300 * 1048576.0; }, true},
        {"gpu", [](SystemSnapshot& s) { s.gpuPercent = 95; }, false},
        {"heat", [](SystemSnapshot& s) { s.thermal.state = ThermalState::serious; }, false},
    };
    for (const Case& c : cases) {
        BottleneckHub h;
        h.hub().startFullBoost(h.hub().aiOptions(), AIWorkload::cpu);
        // The snapshot's 95 % is not enough for this row: the target has to be a GPU client too.
        if (QString(c.what) == "gpu") h.hub().nextGPUClients = {{100, "Render", 90.0}};
        c.arrange(h.snap);
        h.apply();
        // Starting the boost may already have counted apps, so only the difference is compared.
        const qint64 heldBefore = h.hub().stats().appsHeldBack;
        h.tickAfter(1);  // first seen; the boost's own upkeep looks too
        h.tickAfter(9);  // the upkeep looks again
        // The two apps turn up just after the upkeep looked. One second later it is not due again,
        // so a hold in that tick comes from the bottleneck.
        h.run(200, QStringLiteral("Compiler"), 30);
        h.run(201, QStringLiteral("Indexer"), 20);
        h.tickAfter(1);  // published; the upkeep waits its 5 s
        // This must hold in the GPU and heat rows too; otherwise their zero holds would prove
        // nothing.
        ASSERT_TRUE(h.hub().bottleneck()) << c.what;
        EXPECT_EQ(h.logCount(QStringLiteral("Held back Compiler, Indexer")), c.holds ? 1 : 0) << c.what;
        EXPECT_EQ(h.hub().stats().appsHeldBack - heldBefore, c.holds ? 2 : 0) << c.what;
        EXPECT_EQ(h.control.background.count(200), c.holds ? 1u : 0u) << c.what;
    }
}

// The bottleneck's hold goes on the boost lane: confirmed in the tick whose upkeep just
// queued work there, or on a free lane, nothing is moved by the tick itself, and each app
// is held back once.
TEST(Bottleneck, HoldsBackOnTheBoostLaneOnly) {
    struct Case {
        const char* what;
        double sinceUpkeep;  // seconds from the last upkeep to the tick that confirms the bottleneck
        const char* heldLine;
    };
    const Case cases[] = {
        {"the upkeep queued work in the same tick", 5, "Compiler, Indexer got busy – held back"},
        {"a free lane", 4, "Held back Compiler, Indexer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the hub, so it is destroyed after it: the hub works through these
        // queues.
        HeldQueues queues;
        BottleneckHub h(&queues);
        h.hub().startFullBoost(h.hub().aiOptions(), AIWorkload::cpu);
        queues.drain();
        h.tickAfter(1);  // the upkeep looks
        queues.drain();
        h.snap.cpuPercent = 95;
        h.apply();
        const qint64 heldBefore = h.hub().stats().appsHeldBack;
        h.tickAfter(1);  // first seen
        // The two waits add up to 10 s in both rows: 5 and 5, or 6 and 4. At least 5 s have passed
        // since the last look, so the upkeep is due in this tick.
        h.tickAfter(10 - c.sinceUpkeep);  // the upkeep looks again
        queues.drain();
        h.run(200, QStringLiteral("Compiler"), 30);
        h.run(201, QStringLiteral("Indexer"), 20);

        // After 5 s the upkeep is due in the very tick that confirms the bottleneck, and its line
        // is logged. After 4 s it is not, so the bottleneck's own line is expected.
        h.tickAfter(c.sinceUpkeep);  // seen for 10 s
        EXPECT_EQ(h.control.background.count(200), 0u) << "moved by the tick, beside the lane's work";
        EXPECT_EQ(h.control.background.count(201), 0u);
        queues.drain();
        // One more round gives a second hold the chance to show: the line must still be there
        // once, and the count must be 2, not 4.
        h.tickAfter(1);
        queues.drain();
        EXPECT_EQ(h.hub().bottleneck(), Bottleneck::cpu);
        EXPECT_EQ(h.logCount(QString::fromUtf8(c.heldLine)), 1) << h.logTexts().join(" | ").toStdString();
        EXPECT_EQ(h.control.background.count(200), 1u);
        EXPECT_EQ(h.hub().stats().appsHeldBack - heldBefore, 2);
    }
}
