/*
 * Checks how raw machine facts from a fake source become the hardware description shown to the
 * user. probe() takes only what is quick to read, while GPU names and the spinning disk have
 * probes of their own that the caller must run separately. The processor name is cleaned once when
 * probed, and displayName() shortens it further.
 */
#include "sampling/HardwareInfo.h"
#include "support/FakeHardwareSource.h"

#include <gtest/gtest.h>

using namespace tavimo;

TEST(HardwareInfoTest, QuickProbe) {
    test::FakeHardwareSource intel;
    intel.physical = 6;
    // Bytes: 24 times 2^30, so ramGB is 24.
    intel.memory = 24ull << 30;
    intel.brand = "Intel(R) Core(TM) i7-8700B CPU @ 3.20GHz";
    intel.intel = true;
    intel.gpus = {"Radeon Pro 560X"};
    intel.rotational = true;
    const HardwareInfo h = HardwareInfo::probe(intel);
    EXPECT_FALSE(h.isAppleSilicon);
    EXPECT_TRUE(h.isIntel);
    EXPECT_EQ(h.performanceCores, 0);
    EXPECT_EQ(h.physicalCores, 6);
    EXPECT_EQ(h.ramGB, 24);
    EXPECT_EQ(h.cpuName, "Intel Core i7-8700B @ 3.20GHz");
    EXPECT_TRUE(h.gpuNames.isEmpty()) << "the quick probe runs no tool";
    // The source does report a spinning disk; the quick probe leaves the field false, and
    // probeSpinningDisk() finds it below.
    EXPECT_FALSE(h.hasSpinningDisk);
    EXPECT_EQ(HardwareInfo::probeGPUNames(intel), QStringList{"Radeon Pro 560X"});
    EXPECT_TRUE(HardwareInfo::probeSpinningDisk(intel));
    EXPECT_FALSE(h.runsTranslated);

    test::FakeHardwareSource apple;
    apple.appleSilicon = true;
    apple.physical = 10;
    apple.performance = 8;
    // 3 times 2^29 bytes is one and a half times 2^30, which shows that ramGB keeps fractions.
    apple.memory = 3ull << 29;
    apple.brand = "Apple M1 Pro";
    apple.translated = true;
    const HardwareInfo a = HardwareInfo::probe(apple);
    EXPECT_TRUE(a.runsTranslated);
    EXPECT_TRUE(a.isAppleSilicon);
    EXPECT_FALSE(a.isIntel);
    EXPECT_EQ(a.performanceCores, 8);
    EXPECT_EQ(a.ramGB, 1.5);
    EXPECT_EQ(a.displayName(), "Apple M1 Pro") << "nothing to remove";
}

TEST(HardwareInfoTest, CleanBrandAndDisplayName) {
    struct Case {
        const char* brand;
        bool apple;
        const char* cleaned;
        const char* display;
    };
    // Cleaning drops (R), (TM) and the word CPU and trims the ends; the display name is then cut
    // at the first " @ ", so "Odd @ a @ b" gives "Odd". With nothing before the @ the text stays
    // whole, and an empty name falls back to one chosen by isAppleSilicon.
    const Case cases[] = {
        {"Intel(R) Core(TM) i9-9980HK CPU @ 2.40GHz", false, "Intel Core i9-9980HK @ 2.40GHz", "Intel Core i9-9980HK"},
        {"  Intel(R) Xeon(R) W-2140B CPU @ 3.20GHz  ", false, "Intel Xeon W-2140B @ 3.20GHz", "Intel Xeon W-2140B"},
        {"Apple M2 Max", true, "Apple M2 Max", "Apple M2 Max"},
        {"", true, "", "Apple Silicon Mac"},
        {"", false, "", "Intel Mac"},
        {" @ 2.0GHz", false, "@ 2.0GHz", "@ 2.0GHz"},
        {"Odd @ a @ b", false, "Odd @ a @ b", "Odd"},
    };
    for (const Case& c : cases) {
        HardwareInfo h;
        h.isAppleSilicon = c.apple;
        h.cpuName = HardwareInfo::cleanBrand(QString::fromUtf8(c.brand));
        EXPECT_EQ(h.cpuName, c.cleaned) << c.brand;
        EXPECT_EQ(h.displayName(), c.display) << c.brand;
    }
}
