/*
 * Checks where ThermalSensors takes its temperatures, fan speed and thermal state from. With an
 * SMC, the first read tries the candidate keys and keeps those with plausible values, and later
 * reads ask only the kept ones. Without an SMC the platform's sensor list is used. A state
 * reported by the system goes first; otherwise it is worked out from the sensors' own marks.
 * Several tests change the source between two reads to show what is remembered.
 */
#include "sampling/ThermalSensors.h"
#include "support/FakeSensorSource.h"

#include <gtest/gtest.h>

using namespace tavimo;
using test::FakeSensorSource;
using test::FakeSMC;

namespace {

// A sensor source whose one SMC the test keeps changing.
struct OneSMC final : SensorSource {
    std::optional<int> state;
    // Mutable because openSMC is const yet gives the object away. It can do so once; a second call
    // would return null.
    mutable std::unique_ptr<FakeSMC> owned = std::make_unique<FakeSMC>();
    // Still points to the SMC after it has been handed over, so a test can change its keys. It
    // must be declared after the owner it is taken from, and is valid only while the
    // ThermalSensors that received the SMC lives.
    FakeSMC* smc = owned.get();
    std::unique_ptr<SMC> openSMC() const override { return std::move(owned); }
    std::optional<int> reportedThermalState() const override { return state; }
    SensorReadings readSensors() const override { return {}; }
};

} // namespace

TEST(ThermalSensorsTest, NoSMCGivesTheStateOnly) {
    FakeSensorSource source;
    source.thermalState = 3;
    ThermalSensors sensors(source);
    EXPECT_FALSE(sensors.hasSMC());
    const ThermalReading r = sensors.read(true);
    // Reported states count from 0 for nominal to 3 for critical.
    EXPECT_EQ(r, (ThermalReading{std::nullopt, std::nullopt, std::nullopt, ThermalState::critical}));
}

TEST(ThermalSensorsTest, IntelKeepsOnlyTheFirstWorkingKey) {
    FakeSensorSource source;
    // TC0D is present but 5 degrees is not plausible, so the search goes on to TC0E and stops
    // there; TC0F is never used. A hash has no fixed order, so "first" means first in the
    // candidate list.
    source.smcKeys = QHash<QString, double>{
        {"TC0D", 5}, {"TC0E", 45}, {"TC0F", 55}, {"TG0P", 60}, {"TG0H", 70}};
    ThermalSensors sensors(source);
    const ThermalReading r = sensors.read(false);
    EXPECT_EQ(sensors.cpuKeys(), QStringList{"TC0E"});
    EXPECT_EQ(sensors.gpuKeys(), QStringList{"TG0P"});
    EXPECT_EQ(r.cpuTemp, 45);
    EXPECT_EQ(r.gpuTemp, 60);
    EXPECT_EQ(r.fanRPM, std::nullopt);
    EXPECT_EQ(r.state, ThermalState::nominal);
}

TEST(ThermalSensorsTest, AppleSiliconAveragesEveryPlausibleKey) {
    FakeSensorSource source;
    // The CPU mean is (40 + 50 + 60) / 3 = 50 and the GPU mean (35 + 45) / 2 = 40. Keys starting
    // with Tf occur on both sides, so the prefix alone does not tell which mean a key belongs to.
    source.smcKeys = QHash<QString, double>{
        {"Tp09", 40}, {"Tp0T", 50}, {"Tf0E", 60}, {"Tp01", 125}, {"Tp05", 10},
        {"Tg05", 35}, {"Tf1A", 45}, {"F0Ac", 1200}};
    ThermalSensors sensors(source);
    ThermalReading r = sensors.read(true);
    EXPECT_EQ(sensors.cpuKeys(), (QStringList{"Tp09", "Tp0T", "Tf0E"})) << "bounds 10 and 125 are excluded";
    EXPECT_EQ(sensors.gpuKeys(), (QStringList{"Tg05", "Tf1A"}));
    EXPECT_DOUBLE_EQ(*r.cpuTemp, 50);
    EXPECT_DOUBLE_EQ(*r.gpuTemp, 40);
    EXPECT_EQ(r.fanRPM, 1200);
}

TEST(ThermalSensorsTest, LaterTicksReadOnlyTheKeptKeys) {
    QStringList reads;
    FakeSensorSource source;
    source.smcReadLog = &reads;
    source.smcKeys = QHash<QString, double>{{"Tp09", 40}, {"Tg05", 35}, {"F0Ac", 0}};
    ThermalSensors sensors(source);
    sensors.read(true);
    // 26 CPU and 10 GPU candidates, the 2 kept keys read again for the means, and 1 fan: 39 reads.
    EXPECT_EQ(reads.size(), 26 + 10 + 2 + 1) << "discovery asks each candidate once, then the means and the fan";
    // Emptied so that the second tick is counted alone.
    reads.clear();
    const ThermalReading r = sensors.read(true);
    EXPECT_EQ(reads, (QStringList{"Tp09", "Tg05", "F0Ac"}));
    EXPECT_EQ(r.fanRPM, 0) << "a fan reading 0 is a speed of 0";
}

TEST(ThermalSensorsTest, KeyThatTurnsImplausibleIsLeftOutOfTheMean) {
    OneSMC source;
    source.state = 1;
    source.smc->keys = {{"Tp09", 40}, {"Tp0T", 60}, {"F0Ac", 12000}};
    ThermalSensors sensors(source);
    EXPECT_EQ(sensors.read(true).cpuTemp, 50);
    // The key stays in the kept list but its value no longer counts. The mean is then Tp09 alone,
    // 40, and not (40 + 130) / 2 = 85.
    source.smc->keys["Tp0T"] = 130;
    const ThermalReading r = sensors.read(true);
    EXPECT_EQ(r.cpuTemp, 40);
    EXPECT_EQ(r.fanRPM, std::nullopt) << "12,000 rpm is out of range";
    EXPECT_EQ(r.state, ThermalState::fair);
}

// An empty result counts as a finished search. Only a new ThermalSensors would look for keys
// again.
TEST(ThermalSensorsTest, NoWorkingKeyAtTheFirstTickStaysNone) {
    OneSMC source;
    ThermalSensors sensors(source);
    EXPECT_EQ(sensors.read(false).cpuTemp, std::nullopt);
    EXPECT_EQ(sensors.cpuKeys(), QStringList{});
    source.smc->keys["TC0D"] = 50;
    EXPECT_EQ(sensors.read(false).cpuTemp, std::nullopt) << "keys are never searched again";
}

// The read count in the test of later ticks rests on these sizes, so changing a list means
// changing both. Order matters as well, as Intel uses the first key that works.
TEST(ThermalSensorsTest, CandidateLists) {
    EXPECT_EQ(ThermalSensors::cpuCandidates(true).size(), 26);
    EXPECT_EQ(ThermalSensors::cpuCandidates(false).size(), 7);
    EXPECT_EQ(ThermalSensors::gpuCandidates(true).size(), 10);
    EXPECT_EQ(ThermalSensors::gpuCandidates(false).size(), 4);
    EXPECT_EQ(ThermalSensors::cpuCandidates(true).first(), "Tp09");
    EXPECT_EQ(ThermalSensors::gpuCandidates(false).last(), "TGDD");
}

TEST(ThermalSensorsTest, PlatformSensorsWithoutSMC) {
    using Kind = TemperatureSensor::Kind;
    FakeSensorSource source;
    // The two plausible CPU values give (75 + 50) / 2 = 62.5, and the drive counts towards neither
    // mean. After the label come the temperature, the high mark and the critical mark; 75 is
    // within 10 of the high mark 80, which makes the state fair.
    source.readings.temperatures = {
        {Kind::cpu, "coretemp", "Package id 0", 75, 80, 100},
        {Kind::cpu, "coretemp", "Core 0", 50, 80, 100},
        {Kind::cpu, "coretemp", "Core 1", 200, {}, {}},  // implausible
        {Kind::gpu, "amdgpu", "edge", 55, {}, 100},
        {Kind::other, "nvme", "Composite", 40, {}, {}},
    };
    source.readings.fansRPM = {1500, 900};
    ThermalSensors sensors(source);
    const ThermalReading r = sensors.read(false);
    EXPECT_EQ(r.cpuTemp, 62.5) << "implausible values are left out of the mean";
    EXPECT_EQ(r.gpuTemp, 55);
    EXPECT_EQ(r.fanRPM, 1500) << "the first fan";
    EXPECT_EQ(r.state, ThermalState::fair) << "no reported state: taken from the package's marks";

    source.thermalState = 0;
    EXPECT_EQ(ThermalSensors(source).read(false).state, ThermalState::nominal) << "a reported state wins";
    // A speed of 10,000 rpm is already too high to be believed, so no fan speed is given.
    source.readings.fansRPM = {10000};
    EXPECT_EQ(ThermalSensors(source).read(false).fanRPM, std::nullopt);
}

TEST(ThermalSensorsTest, StateFromMarks) {
    using Kind = TemperatureSensor::Kind;
    struct Case {
        const char* what;
        TemperatureSensor sensor;
        ThermalState expected;
    };
    // Each mark has its own margins: fair starts 10 below high or 15 below critical, serious at
    // high or 5 below critical, and critical at the critical mark itself. With both marks the
    // worse result counts: 80 is only fair-distant from neither 100, yet at its high mark, so it
    // is serious. If a mark of 0 were taken literally, a sensor at 30 would be past critical.
    const Case cases[] = {
        {"well below", {Kind::cpu, "", "", 50, 80, 100}, ThermalState::nominal},
        {"within 10 of high", {Kind::cpu, "", "", 70, 80, 100}, ThermalState::fair},
        {"within 15 of critical", {Kind::cpu, "", "", 85, {}, 100}, ThermalState::fair},
        {"at high", {Kind::cpu, "", "", 80, 80, 100}, ThermalState::serious},
        {"within 5 of critical", {Kind::gpu, "", "", 95, {}, 100}, ThermalState::serious},
        {"at critical", {Kind::cpu, "", "", 100, 80, 100}, ThermalState::critical},
        {"a thermal zone alone", {Kind::zone, "acpitz", "", 96, {}, 100}, ThermalState::serious},
        {"no marks", {Kind::cpu, "", "", 120, {}, {}}, ThermalState::nominal},
        {"marks of 0 mean none", {Kind::cpu, "", "", 30, 0, 0}, ThermalState::nominal},
    };
    for (const Case& c : cases) EXPECT_EQ(ThermalSensors::stateFromMarks({c.sensor}), c.expected) << c.what;
    // The worst sensor stands in the middle, so taking simply the first or the last one would
    // fail.
    EXPECT_EQ(ThermalSensors::stateFromMarks({cases[0].sensor, cases[4].sensor, cases[1].sensor}), ThermalState::serious)
        << "the worst sensor sets the state";
    EXPECT_EQ(ThermalSensors::stateFromMarks({}), ThermalState::nominal);

    // Devices at their own marks never make the machine hot.
    const TemperatureSensor cool{Kind::cpu, "coretemp", "Package id 0", 45, 80, 100};
    // Each of these is at or above its own high mark, and the last one is at its critical mark
    // too. A processor sensor with the same numbers would make the state at least serious.
    for (const TemperatureSensor& device : {TemperatureSensor{Kind::other, "nvme", "Composite", 60, 60, 70},
                                            TemperatureSensor{Kind::other, "drivetemp", "", 62, 55, 65},
                                            TemperatureSensor{Kind::other, "BAT0", "", 58, 50, 60},
                                            TemperatureSensor{Kind::other, "iwlwifi_1", "", 90, 80, 90}}) {
        EXPECT_EQ(ThermalSensors::stateFromMarks({device}), ThermalState::nominal) << device.chip.toStdString();
        EXPECT_EQ(ThermalSensors::stateFromMarks({cool, device}), ThermalState::nominal) << device.chip.toStdString();
    }
    // At 99 of 100 this zone would be serious by itself, as the zone in the table is at 96.
    const TemperatureSensor hotZone{Kind::zone, "acpitz", "", 99, {}, 100};
    EXPECT_EQ(ThermalSensors::stateFromMarks({cool, hotZone}), ThermalState::nominal)
        << "the thermal zone counts only where no processor sensor is there";
}
