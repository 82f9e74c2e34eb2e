/*
 * Checks the machine-wide figures: CPU ticks, memory, memory pressure, disk counters and the
 * capacity of the home volume. Each test writes just the proc and sys files it needs into a
 * temporary folder and builds a source from three paths, the proc root, the sys root and the home
 * folder. No test depends on anything kept between readings, so many sources live for a single
 * call. Missing or malformed input is tried as well: it gives an empty optional where the figure
 * has one, but 0 for physical memory and for the disk counters.
 */
#include "platform/linux/LinuxSystemSource.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace tavimo;
using test::TempDir;

namespace {

// The five fields that count as in use come to 4,700,000 kB. MemFree, MemAvailable and Cached must
// not enter the sum: total less available, for example, would give 6,426,869 kB.
const QByteArray kMeminfo =
    "MemTotal:       16303412 kB\n"
    "MemFree:         1021780 kB\n"
    "MemAvailable:    9876543 kB\n"
    "Cached:          6543210 kB\n"
    "SwapTotal:       2097148 kB\n"
    "SwapFree:        1048574 kB\n"
    "AnonPages:       4000000 kB\n"
    "Shmem:            500000 kB\n"
    "KernelStack:       20000 kB\n"
    "PageTables:        60000 kB\n"
    "SUnreclaim:       120000 kB\n"
    "HugePages_Total:       0\n";

// The fields run user, nice, system, idle, I/O wait, interrupt, soft interrupt, steal. The cpu0
// line has other numbers, so taking it for the total would show.
const QByteArray kStat =
    "cpu  4705 150 1120 16250 520 0 35 240 0 0\n"
    "cpu0 2000 75 560 8000 260 0 20 0 0 0\n"
    "intr 12345 0 0\n";

} // namespace

TEST(LinuxSystemSourceTest, CPUTicksFromStat) {
    TempDir dir;
    dir.write("proc/stat", kStat);
    const LinuxSystemSource src(dir.file("proc"), dir.file("sys"), dir.path());
    const auto t = src.cpuTicks();
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->user, 4705u);
    EXPECT_EQ(t->nice, 150u);
    // 1120 + 0 + 35 + 240 = 1395 ticks.
    EXPECT_EQ(t->system, 1120u + 0 + 35 + 240) << "interrupt time and steal count as busy system time";
    EXPECT_EQ(t->idle, 16250u + 520) << "I/O wait counts as idle";
}

TEST(LinuxSystemSourceTest, CPUTicksKeepTheLow32Bits) {
    TempDir dir;
    // Both values lie just past 2^32 = 4294967296, so 100 and 1 remain. The counts wrap instead of
    // stopping at the top, so a difference between two readings is right only in unsigned 32-bit
    // arithmetic.
    dir.write("proc/stat", "cpu  4294967396 0 0 4294967297 0 0 0 0 0 0\n");
    const auto t = LinuxSystemSource(dir.file("proc"), dir.file("sys"), dir.path()).cpuTicks();
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->user, 100u);
    EXPECT_EQ(t->idle, 1u);
}

TEST(LinuxSystemSourceTest, UnreadableStatGivesNone) {
    // In turn: a line for one core but no total, a total without numbers, and a total with too few
    // fields. None of them may pass for a count of 0.
    for (const QByteArray& text : {QByteArray("cpu0 1 2 3 4\n"), QByteArray("cpu  a b c d e\n"), QByteArray("cpu  1 2\n")}) {
        TempDir dir;
        dir.write("proc/stat", text);
        EXPECT_FALSE(LinuxSystemSource(dir.file("proc"), dir.file("sys"), dir.path()).cpuTicks()) << text.constData();
    }
    TempDir empty;
    EXPECT_FALSE(LinuxSystemSource(empty.file("proc"), empty.file("sys"), empty.path()).cpuTicks());
}

TEST(LinuxSystemSourceTest, MemoryFromMeminfo) {
    TempDir dir;
    dir.write("proc/meminfo", kMeminfo);
    const LinuxSystemSource src(dir.file("proc"), dir.file("sys"), dir.path());
    EXPECT_EQ(src.physicalMemoryBytes(), 16303412ull * 1024);
    const SystemSource::MemoryReading m = src.memory();
    EXPECT_EQ(m.inUseBytes, (4000000ull + 500000 + 120000 + 20000 + 60000) * 1024)
        << "anonymous + shared + kernel-unreclaimable; the page cache is not in use";
    // Total less free, which leaves 1,048,574 kB in use.
    EXPECT_EQ(m.swapUsedBytes, (2097148ull - 1048574) * 1024);
    EXPECT_EQ(m.pressureLevel, std::nullopt) << "no PSI file";
}

TEST(LinuxSystemSourceTest, MissingMemoryFieldsGiveNone) {
    TempDir dir;
    // Neither sum is complete here. Memory in use must not come out as a small partial sum, and
    // swap without SwapFree gives none even though a total of 0 leaves nothing to use.
    dir.write("proc/meminfo", "MemTotal: 1000 kB\nSwapTotal: 0 kB\n");
    const LinuxSystemSource src(dir.file("proc"), dir.file("sys"), dir.path());
    EXPECT_EQ(src.memory().inUseBytes, std::nullopt);
    EXPECT_EQ(src.memory().swapUsedBytes, std::nullopt);

    TempDir none;
    const LinuxSystemSource missing(none.file("proc"), none.file("sys"), none.path());
    // This figure is no optional, so 0 is how an unknown size shows.
    EXPECT_EQ(missing.physicalMemoryBytes(), 0u);
    EXPECT_EQ(missing.memory().inUseBytes, std::nullopt);
    EXPECT_EQ(missing.memory().pressureLevel, std::nullopt);
}

TEST(LinuxSystemSourceTest, PressureLevelsFromPSI) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> level;
    };
    // The first number decides: some avg10 of 9.99 stays at level 1 and 10.00 gives 2, while an
    // avg60 of 30.00 changes nothing. The levels are 1, 2 and 4, with no 3. A file without a full
    // line still gives a level, and text that does not parse gives none.
    const Case cases[] = {
        {"some avg10=0.00 avg60=0.00 avg300=0.00 total=0\nfull avg10=0.00 avg60=0.00 avg300=0.00 total=0\n", 1},
        {"some avg10=9.99 avg60=30.00 avg300=0.00 total=5\nfull avg10=9.99 avg60=0.00 avg300=0.00 total=0\n", 1},
        {"some avg10=10.00 avg60=0.00 avg300=0.00 total=5\nfull avg10=2.50 avg60=0.00 avg300=0.00 total=0\n", 2},
        {"some avg10=45.10 avg60=0.00 avg300=0.00 total=5\nfull avg10=12.00 avg60=0.00 avg300=0.00 total=0\n", 4},
        {"some avg10=20.00 avg60=0.00 avg300=0.00 total=5\n", 2},
        {"garbage\n", std::nullopt},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("proc/pressure/memory", c.text);
        EXPECT_EQ(LinuxSystemSource(dir.file("proc"), dir.file("sys"), dir.path()).memory().pressureLevel, c.level) << c.text;
    }
}

TEST(LinuxSystemSourceTest, DiskCountersOverWholePhysicalDisks) {
    TempDir dir;
    // Only the two physical disks get a device folder. loop0 and dm-0 stand in sys/block too but
    // without one, and the partition has no entry of its own there.
    dir.write("sys/block/nvme0n1/device/model", "Fast SSD\n");
    dir.write("sys/block/sda/device/model", "Spinner\n");
    dir.write("sys/block/loop0/queue/rotational", "1\n");
    dir.write("sys/block/dm-0/dm/name", "root\n");
    // The third and seventh numbers after the name are the sectors read and written. They count
    // units of 512 bytes whatever the disk's own block size. The partition's 1800 are already part
    // of the 2000 of its disk, so adding them would count them twice.
    dir.write("proc/diskstats",
              " 259       0 nvme0n1 1000 0 2000 300 500 0 4000 200 0 400 500 0 0 0 0\n"
              " 259       1 nvme0n1p1 900 0 1800 280 480 0 3900 190 0 380 470 0 0 0 0\n"
              "   8       0 sda 10 0 100 5 20 0 300 9 0 12 14\n"
              "   7       0 loop0 50 0 7000 3 0 0 0 0 0 3 3\n"
              " 253       0 dm-0 900 0 1800 280 480 0 3900 190 0 380 470\n");
    const auto c = LinuxSystemSource(dir.file("proc"), dir.file("sys"), dir.path()).diskCounters();
    EXPECT_EQ(c.read, (2000u + 100) * 512) << "partitions, loop and mapper devices are left out";
    EXPECT_EQ(c.write, (4000u + 300) * 512);

    TempDir none;
    const auto zero = LinuxSystemSource(none.file("proc"), none.file("sys"), none.path()).diskCounters();
    EXPECT_EQ(zero.read, 0u);
    EXPECT_EQ(zero.write, 0u);
}

TEST(LinuxSystemSourceTest, HomeVolume) {
    TempDir dir;
    // The home path is a real folder, so the figures belong to whatever file system holds the
    // temporary folder. Only their relation can be checked, not their size.
    const auto v = LinuxSystemSource(dir.file("proc"), dir.file("sys"), dir.path()).homeVolumeCapacity();
    ASSERT_TRUE(v.has_value());
    EXPECT_GT(v->total.value_or(0), 0);
    EXPECT_LE(v->available.value_or(-1), v->total.value_or(0));
    // A home folder that does not exist gives no reading at all, rather than one filled with
    // zeros.
    EXPECT_FALSE(LinuxSystemSource(dir.file("proc"), dir.file("sys"), dir.file("no/such/home")).homeVolumeCapacity());
}
