/*
 * Checks how temperatures and fan speeds are taken from a hwmon tree, which each test builds in a
 * temporary folder and passes in as the sys root. readSensors() works at two rates: it looks for
 * chips and their labels now and then and remembers them, but reads the inputs at every call. Some
 * tests look at a single reading, for its units, order, omissions and chip kinds. Others keep one
 * source across calls to see what it remembers and what makes it look again, which is a missing
 * input or enough readings.
 */
#include "platform/linux/LinuxSensorSource.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace tavimo;
using test::TempDir;
using Kind = TemperatureSensor::Kind;

TEST(LinuxSensorSourceTest, HwmonChips) {
    TempDir dir;
    // Written first and also first in text order, so only ordering by number puts this chip after
    // hwmon2 and hwmon3.
    dir.write("sys/class/hwmon/hwmon10/name", "amdgpu\n");
    dir.write("sys/class/hwmon/hwmon10/temp1_input", "54000\n");
    dir.write("sys/class/hwmon/hwmon10/temp1_label", "edge\n");
    dir.write("sys/class/hwmon/hwmon10/temp1_crit", "100000\n");
    dir.write("sys/class/hwmon/hwmon10/fan1_input", "900\n");
    dir.write("sys/class/hwmon/hwmon2/name", "coretemp\n");
    dir.write("sys/class/hwmon/hwmon2/temp1_input", "61000\n");
    dir.write("sys/class/hwmon/hwmon2/temp1_label", "Package id 0\n");
    dir.write("sys/class/hwmon/hwmon2/temp1_max", "80000\n");
    dir.write("sys/class/hwmon/hwmon2/temp1_crit", "100000\n");
    dir.write("sys/class/hwmon/hwmon2/temp10_input", "58500\n");
    // Inputs are in thousandths of a degree, so this is -0.5 °C. It is a true reading: a value
    // below zero must not be taken for a failed one.
    dir.write("sys/class/hwmon/hwmon2/temp2_input", "-500\n");
    dir.write("sys/class/hwmon/hwmon2/temp2_crit", "0\n");
    dir.write("sys/class/hwmon/hwmon2/temp3_input", "garbage\n");
    dir.write("sys/class/hwmon/hwmon3/name", "thinkpad\n");
    dir.write("sys/class/hwmon/hwmon3/fan1_input", "2100\n");
    // An input without a number gives no fan at all, rather than one that stands still at 0.
    dir.write("sys/class/hwmon/hwmon3/fan2_input", "\n");
    const SensorReadings r = LinuxSensorSource(dir.file("sys")).readSensors();

    // Three come from hwmon2 (temp1, temp2, temp10) and one from hwmon10; temp3 holds garbage.
    ASSERT_EQ(r.temperatures.size(), 4u) << "an unreadable input is left out";
    const TemperatureSensor& pkg = r.temperatures[0];
    EXPECT_EQ(pkg.kind, Kind::cpu);
    EXPECT_EQ(pkg.chip, "coretemp");
    EXPECT_EQ(pkg.label, "Package id 0");
    EXPECT_EQ(pkg.celsius, 61);
    // The max file gives the high mark and the crit file the critical one: 80000 / 1000 = 80.
    EXPECT_EQ(pkg.high, 80);
    EXPECT_EQ(pkg.critical, 100);
    EXPECT_EQ(r.temperatures[1].celsius, -0.5);
    EXPECT_EQ(r.temperatures[1].critical, std::nullopt) << "a mark of 0 is none";
    EXPECT_EQ(r.temperatures[2].celsius, 58.5) << "temp10 after temp2";
    // Without a label file the label stays empty; the chip's name is not put in its place.
    EXPECT_EQ(r.temperatures[2].label, "");
    EXPECT_EQ(r.temperatures[3].kind, Kind::gpu);
    EXPECT_EQ(r.temperatures[3].label, "edge");
    EXPECT_EQ(r.fansRPM, (std::vector<double>{2100, 900})) << "chips in number order: hwmon3 before hwmon10";
}

TEST(LinuxSensorSourceTest, NoHwmonGivesNothing) {
    TempDir dir;
    // Nothing was written, so there is no hwmon folder to list. That has to end in empty lists,
    // not in an error.
    const LinuxSensorSource src(dir.file("sys"));
    const SensorReadings r = src.readSensors();
    EXPECT_TRUE(r.temperatures.empty());
    EXPECT_TRUE(r.fansRPM.empty());
    EXPECT_EQ(src.openSMC(), nullptr);
    EXPECT_EQ(src.reportedThermalState(), std::nullopt);
}

TEST(LinuxSensorSourceTest, ChipsAreFoundOnceAndLookedForAgainWhenOneGoes) {
    TempDir dir;
    dir.write("sys/class/hwmon/hwmon0/name", "k10temp\n");
    dir.write("sys/class/hwmon/hwmon0/temp1_input", "40000\n");
    dir.write("sys/class/hwmon/hwmon0/temp1_label", "Tctl\n");
    const LinuxSensorSource src(dir.file("sys"));
    // This first reading does the look that fixes the chip list and the label "Tctl" for the
    // readings after it. readSensors() is const but remembers them, so the test must stay with
    // this one object.
    ASSERT_EQ(src.readSensors().temperatures.size(), 1u);

    dir.write("sys/class/hwmon/hwmon0/temp1_input", "47000\n");
    dir.write("sys/class/hwmon/hwmon0/temp1_label", "renamed\n");
    dir.write("sys/class/hwmon/hwmon1/name", "amdgpu\n");
    dir.write("sys/class/hwmon/hwmon1/temp1_input", "50000\n");
    SensorReadings r = src.readSensors();
    ASSERT_EQ(r.temperatures.size(), 1u) << "the new chip waits for the next look";
    EXPECT_EQ(r.temperatures[0].celsius, 47) << "inputs are read every time";
    EXPECT_EQ(r.temperatures[0].label, "Tctl") << "labels are read once";

    QFile::remove(dir.file("sys/class/hwmon/hwmon0/temp1_input"));
    // This reading finds the input gone and only notes that a new look is due. hwmon1 has been
    // there for a while but still does not show.
    EXPECT_TRUE(src.readSensors().temperatures.empty());
    r = src.readSensors();
    // hwmon0 still has its name and label files, but without an input it gives no temperature, so
    // hwmon1 alone is left.
    ASSERT_EQ(r.temperatures.size(), 1u) << "the missing input made it look again";
    EXPECT_EQ(r.temperatures[0].chip, "amdgpu");
}

TEST(LinuxSensorSourceTest, LateChipsShowWithinSixtyReadings) {
    TempDir dir;
    dir.write("sys/class/hwmon/hwmon0/name", "k10temp\n");
    dir.write("sys/class/hwmon/hwmon0/temp1_input", "40000\n");
    const LinuxSensorSource src(dir.file("sys"));
    src.readSensors();
    dir.write("sys/class/hwmon/hwmon1/name", "nct6775\n");
    dir.write("sys/class/hwmon/hwmon1/fan2_input", "800\n");
    std::size_t fans = 0;
    // The new chip may turn up at any of these readings, so only the count of the last one is
    // kept. No input goes missing here, so the number of readings alone brings on the new look.
    for (int i = 0; i < LinuxSensorSource::kReadingsPerDiscovery; ++i) fans = src.readSensors().fansRPM.size();
    EXPECT_EQ(fans, 1u);
}

TEST(LinuxSensorSourceTest, ChipKinds) {
    // The chips differ in nothing but their names, so the name alone decides the kind. Names that
    // carry a numbered tail, such as "iwlwifi_1", must come out as other.
    const std::pair<const char*, Kind> chips[] = {
        {"coretemp", Kind::cpu}, {"k10temp", Kind::cpu}, {"zenpower", Kind::cpu}, {"amdgpu", Kind::gpu},
        {"nouveau", Kind::gpu}, {"i915", Kind::gpu}, {"acpitz", Kind::zone}, {"nvme", Kind::other},
        {"drivetemp", Kind::other}, {"BAT0", Kind::other}, {"iwlwifi_1", Kind::other}, {"r8169_0_500:00", Kind::other},
    };
    TempDir dir;
    for (std::size_t i = 0; i < std::size(chips); ++i) {
        const QString base = QStringLiteral("sys/class/hwmon/hwmon%1/").arg(i);
        dir.write(base + "name", QByteArray(chips[i].first) + '\n');
        dir.write(base + "temp1_input", "40000\n");
    }
    const SensorReadings r = LinuxSensorSource(dir.file("sys")).readSensors();
    ASSERT_EQ(r.temperatures.size(), std::size(chips));
    // Results can be matched by index because chips come in number order. With twelve of them,
    // text order would put hwmon10 and hwmon11 before hwmon2.
    for (std::size_t i = 0; i < std::size(chips); ++i)
        EXPECT_EQ(r.temperatures[i].kind, chips[i].second) << chips[i].first;
}
