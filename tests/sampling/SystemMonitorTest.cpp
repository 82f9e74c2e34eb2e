/*
 * Runs SystemMonitor on fake sources and a clock that moves only when told to, so every rate can
 * be worked out by hand. CPU share, disk rates and GPU client shares come from the difference
 * between two readings, so those tests read once to set a baseline, change the source and read
 * again. Memory, volume space and card load need a single reading. The tests call the single
 * readers directly, and the whole snapshot only to see that the parts are put together.
 */
#include "sampling/SystemMonitor.h"
#include "support/FakeClock.h"
#include "support/FakeGPURegistry.h"
#include "support/FakeSensorSource.h"
#include "support/FakeSystemSource.h"

#include <gtest/gtest.h>

using namespace tavimo;
using test::FakeGPURegistry;

namespace {

// The monitor must stay the last member: members are built in the order they are declared, and it
// is handed the four fakes above it. Changing a fake afterwards changes what the monitor reads
// next. Each new rig starts with no earlier counters.
struct Rig {
    test::FakeSystemSource source;
    FakeGPURegistry registry;
    test::FakeSensorSource sensors;
    test::FakeClock clock;
    SystemMonitor monitor{source, registry, sensors, clock, false};
};

// Idle comes third, before nice; swapping the two would count idle time as busy.
SystemSource::CPUTicks ticks(std::uint32_t user, std::uint32_t system, std::uint32_t idle, std::uint32_t nice) {
    return {user, system, idle, nice};
}

} // namespace

TEST(SystemMonitorTest, CPUPercentBetweenSamples) {
    struct Case {
        const char* what;
        SystemSource::CPUTicks first, second;
        double expected;
    };
    // Busy is user, system and nice together, divided by all four. The plain case gains 200 busy
    // ticks of 400, so 50 %. The counters are 32 bits wide and wrap: from 0xFFFFFF00 to 0x100 is a
    // gain of 0x200, not a fall. When no tick passed the total is 0, and the answer must be 0
    // rather than a division by zero.
    const Case cases[] = {
        {"plain share", ticks(100, 50, 800, 50), ticks(200, 100, 1000, 100), 200.0 / 400.0 * 100},
        {"user counter wrapped past 2^32", ticks(0xFFFFFF00u, 0, 0, 0), ticks(0x100u, 0, 0x200u, 0),
         0x200 / double(0x200 + 0x200) * 100},
        {"idle counter wrapped", ticks(10, 0, 0xFFFFFFF0u, 0), ticks(40, 0, 0x20u, 0), 30.0 / (30 + 0x30) * 100},
        {"no tick passed", ticks(5, 5, 5, 5), ticks(5, 5, 5, 5), 0},
        {"all idle", ticks(5, 5, 5, 5), ticks(5, 5, 105, 5), 0},
    };
    for (const Case& c : cases) {
        // A fresh rig for each case, or the first reading would be compared with the counters of
        // the case before.
        Rig rig;
        rig.source.ticks = c.first;
        EXPECT_EQ(rig.monitor.cpuPercent(), 0) << c.what << ": first sample has nothing to compare";
        rig.source.ticks = c.second;
        EXPECT_DOUBLE_EQ(rig.monitor.cpuPercent(), c.expected) << c.what;
    }
}

TEST(SystemMonitorTest, FailedCPUReadKeepsTheOlderCounters) {
    Rig rig;
    rig.source.ticks = ticks(0, 0, 0, 0);
    rig.monitor.cpuPercent();
    // A failed read gives 0 and leaves the baseline alone. The next good read is then measured
    // from the zeros, 30 busy of 100 ticks; had the baseline been dropped, it would count as a
    // first sample and give 0.
    rig.source.ticks.reset();
    EXPECT_EQ(rig.monitor.cpuPercent(), 0);
    rig.source.ticks = ticks(30, 0, 70, 0);
    EXPECT_DOUBLE_EQ(rig.monitor.cpuPercent(), 30);
}

// The counters are running totals, so without an earlier reading even large values say nothing
// about the current load.
TEST(SystemMonitorTest, FirstSnapshotHasZeroRatesWhateverTheLoad) {
    Rig rig;
    rig.source.ticks = ticks(1000, 1000, 0, 0);
    rig.source.disks = {5'000'000, 7'000'000};
    const SystemSnapshot s = rig.monitor.snapshot();
    EXPECT_EQ(s.cpuPercent, 0);
    EXPECT_EQ(s.diskReadPerSec, 0);
    EXPECT_EQ(s.diskWritePerSec, 0);
}

TEST(SystemMonitorTest, DiskRates) {
    struct Case {
        const char* what;
        SystemSource::DiskCounters second;
        double seconds;
        double read, write;
    };
    // Each rate is the gain since the baseline of 1000 over the seconds passed: (3000 - 1000) / 2
    // = 1000. If either counter fell, both rates are given up, even though the other one rose by
    // 8000.
    const Case cases[] = {
        {"two seconds of transfer", {3000, 5000}, 2, 1000, 2000},
        {"read counter fell: disk removed", {500, 9000}, 2, 0, 0},
        {"write counter fell", {9000, 500}, 2, 0, 0},
        {"no time passed", {3000, 5000}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.source.disks = {1000, 1000};
        SystemSnapshot first = rig.monitor.emptySnapshot();
        rig.monitor.readDisk(first);
        rig.source.disks = c.second;
        rig.clock.advance(c.seconds);
        // A new snapshot, because a reading without a usable interval leaves the rates as they
        // are. The expected zeros come from the empty snapshot.
        SystemSnapshot s = rig.monitor.emptySnapshot();
        rig.monitor.readDisk(s);
        EXPECT_DOUBLE_EQ(s.diskReadPerSec, c.read) << c.what;
        EXPECT_DOUBLE_EQ(s.diskWritePerSec, c.write) << c.what;
    }
}

TEST(SystemMonitorTest, FallingCounterKeepsTheSnapshotsOldRates) {
    Rig rig;
    rig.source.disks = {1000, 1000};
    SystemSnapshot s = rig.monitor.emptySnapshot();
    rig.monitor.readDisk(s);
    rig.source.disks = {10, 10};
    rig.clock.advance(1);
    // Marker values that no reading here would produce, so finding them again shows that readDisk
    // did not write the rates.
    s.diskReadPerSec = 42;
    s.diskWritePerSec = 43;
    rig.monitor.readDisk(s);
    EXPECT_EQ(s.diskReadPerSec, 42);
    EXPECT_EQ(s.diskWritePerSec, 43);
    // The next interval is measured from the lower counters.
    rig.source.disks = {110, 210};
    rig.clock.advance(1);
    rig.monitor.readDisk(s);
    EXPECT_DOUBLE_EQ(s.diskReadPerSec, 100);
    EXPECT_DOUBLE_EQ(s.diskWritePerSec, 200);
}

TEST(SystemMonitorTest, HomeVolumeSpace) {
    Rig rig;
    SystemSnapshot s = rig.monitor.emptySnapshot();
    rig.monitor.readDisk(s);
    EXPECT_EQ(s.diskFreeBytes, 0) << "unanswered volume query keeps 0";
    EXPECT_EQ(s.diskTotalBytes, 0);

    // The query is answered this time, but without a free value. The 7 set below must then be
    // overwritten with 0, so a stale number does not remain.
    rig.source.volume = SystemSource::VolumeCapacity{std::nullopt, 500};
    s.diskFreeBytes = 7;
    rig.monitor.readDisk(s);
    EXPECT_EQ(s.diskFreeBytes, 0) << "an absent value reads 0";
    EXPECT_EQ(s.diskTotalBytes, 500);
}

TEST(SystemMonitorTest, MemoryReadsAndDefaults) {
    Rig rig;
    rig.source.physicalMemory = 1000;
    SystemSnapshot s = rig.monitor.emptySnapshot();
    rig.monitor.readMemory(s);
    EXPECT_EQ(s.memoryTotalBytes, 1000u);
    EXPECT_EQ(s.memoryUsedBytes, 0u);
    EXPECT_EQ(s.swapUsedBytes, 0u);
    // Without a reading the pressure is 1, not 0 like the byte counts.
    EXPECT_EQ(s.memoryPressure, 1);

    // In use, swap and pressure, in that order.
    rig.source.memoryReading = {400, 30, 4};
    rig.monitor.readMemory(s);
    EXPECT_EQ(s.memoryUsedBytes, 400u);
    EXPECT_EQ(s.swapUsedBytes, 30u);
    EXPECT_EQ(s.memoryPressure, 4);

    rig.source.memoryReading.inUseBytes = 5000;
    rig.monitor.readMemory(s);
    EXPECT_EQ(s.memoryUsedBytes, 1000u) << "never above the total";
}

// No value means that the load is unknown, which is not the same as a card reporting 0. A card
// without a figure is passed over and does not hide the others.
TEST(SystemMonitorTest, GPUBusyPercentTakesTheBusiestCard) {
    const auto busy = [](std::uint64_t id, std::optional<double> percent) {
        return GPUCard{id, std::nullopt, std::nullopt, std::nullopt, percent};
    };
    Rig rig;
    EXPECT_EQ(rig.monitor.gpuBusyPercent(), std::nullopt) << "no cards";

    rig.registry.cardList.reset();
    EXPECT_EQ(rig.monitor.gpuBusyPercent(), std::nullopt) << "listing fails";

    rig.registry.cardList = {busy(1, std::nullopt)};
    EXPECT_EQ(rig.monitor.gpuBusyPercent(), std::nullopt) << "no card reports it";

    rig.registry.cardList = {busy(1, 30), busy(2, 70), busy(3, std::nullopt)};
    EXPECT_EQ(rig.monitor.gpuBusyPercent(), 70);

    rig.registry.cardList = {busy(1, 130)};
    EXPECT_EQ(rig.monitor.gpuBusyPercent(), 130) << "not capped";
}

TEST(SystemMonitorTest, GPUClientTimesSumPerProcess) {
    Rig rig;
    // Process 10 appears twice, so its times add up to 150 + 25 = 175 and the later entry gives
    // the name. Processes with a time of 0 stay in the result.
    rig.registry.clientList = std::vector<GPUClient>{
        {1, 10, "First", 150},
        {1, 20, "Other", 0},
        {2, 10, "Renamed", 25},
        {2, 30, "Odd", 0},
    };
    const std::vector<SystemMonitor::GPUClientTime> expected{
        {10, "Renamed", 175}, {20, "Other", 0}, {30, "Odd", 0}};
    EXPECT_EQ(rig.monitor.gpuClientTimes(), expected);

    rig.registry.clientList.reset();
    EXPECT_TRUE(rig.monitor.gpuClientTimes().empty());
}

TEST(SystemMonitorTest, GPUClientPercent) {
    Rig rig;
    // Replaces the whole list, so a process left out of a call counts as having let go of the GPU.
    const auto clients = [&](std::initializer_list<std::pair<int, quint64>> times) {
        std::vector<GPUClient> list;
        for (auto [pid, t] : times) list.push_back({0, pid, QStringLiteral("P%1").arg(pid), t});
        rig.registry.clientList = list;
    };
    const auto percentOf = [](const std::vector<GPUClientSample>& samples, int pid) {
        for (const auto& s : samples)
            if (s.pid == pid) return s.percent;
        ADD_FAILURE() << "no sample for " << pid;
        // The type is spelled out because every return of the lambda must have the same type as
        // the percent field.
        return std::optional<double>();
    };

    // Times are in nanoseconds. A total of 0 gives no percentage at all, while a process that has
    // used the GPU gets a number, even if that is 0.
    clients({{1, 0}, {2, 500'000'000}});
    auto first = rig.monitor.gpuClients();
    EXPECT_EQ(percentOf(first, 1), std::nullopt) << "never used GPU time";
    EXPECT_EQ(percentOf(first, 2), 0) << "first sample has no interval";

    rig.clock.advance(2);
    clients({{1, 0}, {2, 1'500'000'000}, {3, 100}, {4, 9'000'000'000}});
    auto second = rig.monitor.gpuClients();
    EXPECT_EQ(percentOf(second, 1), std::nullopt);
    EXPECT_DOUBLE_EQ(*percentOf(second, 2), 50) << "1 s of GPU time over 2 s";
    EXPECT_EQ(percentOf(second, 3), 0) << "new since the previous sample";
    EXPECT_EQ(percentOf(second, 4), 0) << "new, however large";

    rig.clock.advance(1);
    // Process 4 gained 3 s within 1 s, which would be 300 %. Process 2 gained nothing but has a
    // total above 0, so it reads 0 and not "no value".
    clients({{2, 1'500'000'000}, {4, 12'000'000'000}});
    auto third = rig.monitor.gpuClients();
    EXPECT_EQ(percentOf(third, 2), 0) << "used time only before the previous sample";
    EXPECT_EQ(percentOf(third, 4), 100) << "3 s over 1 s is capped";

    rig.clock.advance(1);
    // Process 2 falls from 1.5 s to 1 s. The times are unsigned, so a plain subtraction would give
    // a huge number instead of 0. Process 4 is left out here to prepare the next step.
    clients({{2, 1'000'000'000}});
    EXPECT_EQ(percentOf(rig.monitor.gpuClients(), 2), 0) << "a counter that went back";

    rig.clock.advance(1);
    // Measured against the 12 s seen earlier, this would be a gain of 1 s. Reading 0 proves that
    // the old total was dropped.
    clients({{4, 13'000'000'000}});
    EXPECT_EQ(percentOf(rig.monitor.gpuClients(), 4), 0) << "a process that let go is forgotten";
}

// The reported state wins here: the sensor has no marks, so it could not make the state serious by
// itself.
TEST(SystemMonitorTest, SnapshotTakesTheThermalReading) {
    Rig rig;
    rig.sensors.thermalState = 2;
    rig.sensors.readings.temperatures = {{TemperatureSensor::Kind::cpu, "coretemp", "Package id 0", 61, {}, {}}};
    const SystemSnapshot s = rig.monitor.snapshot();
    EXPECT_EQ(s.thermal.cpuTemp, 61);
    EXPECT_EQ(s.thermal.state, ThermalState::serious);
    EXPECT_EQ(s.memoryTotalBytes, rig.source.physicalMemory);
}
