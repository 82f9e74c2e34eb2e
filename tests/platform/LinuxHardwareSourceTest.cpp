/*
 * Checks what LinuxHardwareSource makes of the kernel's text files, using small fake proc and sys
 * trees in place of the machine's own. A test writes the files it cares about into a TempDir,
 * builds the source on that folder's "proc" and "sys", and compares the answers; a file left
 * unwritten stands for a kernel that does not offer that fact. Where a table row needs files it
 * gets its own TempDir, so one row's files cannot answer for the next. The CPU list helpers in
 * linuxfs are tested here too, and the installed memory is also compared with LinuxSystemSource.
 */
#include "platform/linux/LinuxFiles.h"
#include "platform/linux/LinuxHardwareSource.h"
#include "platform/linux/LinuxSystemSource.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace tavimo;
using test::TempDir;

namespace {

// Two cores with two threads each, then two single-thread efficiency cores.
const QByteArray kHybridCPUInfo =
    "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: 12th Gen Intel(R) Core(TM) i7-1260P\nphysical id\t: 0\ncore id\t\t: 0\n\n"
    "processor\t: 1\nmodel name\t: 12th Gen Intel(R) Core(TM) i7-1260P\nphysical id\t: 0\ncore id\t\t: 0\n\n"
    "processor\t: 2\nmodel name\t: 12th Gen Intel(R) Core(TM) i7-1260P\nphysical id\t: 0\ncore id\t\t: 4\n\n"
    "processor\t: 3\nmodel name\t: 12th Gen Intel(R) Core(TM) i7-1260P\nphysical id\t: 0\ncore id\t\t: 4\n\n"
    "processor\t: 4\nmodel name\t: 12th Gen Intel(R) Core(TM) i7-1260P\nphysical id\t: 0\ncore id\t\t: 8\n\n"
    "processor\t: 5\nmodel name\t: 12th Gen Intel(R) Core(TM) i7-1260P\nphysical id\t: 0\ncore id\t\t: 9\n\n";

// There are no "physical id", "core id" or "model name" lines here, so cores cannot be grouped by
// id and there is no brand to read.
const QByteArray kArmCPUInfo =
    "processor\t: 0\nBogoMIPS\t: 48.00\nCPU implementer\t: 0x41\n\n"
    "processor\t: 1\nBogoMIPS\t: 48.00\nCPU implementer\t: 0x41\n\n"
    "processor\t: 2\nBogoMIPS\t: 48.00\n\n";

// Has the same vendor_id and "model name" lines as the Intel sample, so a check that only looked
// for their presence would take it for Intel.
const QByteArray kAmdCPUInfo =
    "processor\t: 0\nvendor_id\t: AuthenticAMD\nmodel name\t: AMD EPYC 7B13 64-Core Processor\n\n"
    "processor\t: 1\nvendor_id\t: AuthenticAMD\nmodel name\t: AMD EPYC 7B13 64-Core Processor\n\n";

} // namespace

// The hybrid sample carries vendor_id on its first processor only, so the answer must not depend
// on finding it on all six.
TEST(LinuxHardwareSourceTest, IntelOnlyWhereTheProcessorNamesIntelItsMaker) {
    const struct {
        const char* what;
        QByteArray cpuinfo;  // none written when empty
        bool intel;
    } cases[] = {
        {"Intel's", kHybridCPUInfo, true},
        {"AMD's", kAmdCPUInfo, false},
        {"an Arm processor, which names no maker", kArmCPUInfo, false},
        {"no processor facts", {}, false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        if (!c.cpuinfo.isEmpty()) dir.write("proc/cpuinfo", c.cpuinfo);
        EXPECT_EQ(LinuxHardwareSource(dir.file("proc"), dir.file("sys")).isIntelProcessor(), c.intel) << c.what;
    }
}

// The six processors have core ids 0, 0, 4, 4, 8 and 9 in one package, which makes four distinct
// cores. The cpu_core list names processors 0-3, whose ids are 0, 0, 4 and 4, so two of those are
// performance cores.
TEST(LinuxHardwareSourceTest, CoresAndBrandFromCPUInfo) {
    TempDir dir;
    dir.write("proc/cpuinfo", kHybridCPUInfo);
    dir.write("sys/devices/cpu_core/cpus", "0-3\n");
    dir.write("proc/meminfo", "MemTotal:       32768000 kB\n");
    const LinuxHardwareSource src(dir.file("proc"), dir.file("sys"));
    EXPECT_EQ(src.physicalCores(), 4) << "threads of one core count once";
    EXPECT_EQ(src.performanceCores(), 2);
    EXPECT_EQ(src.cpuBrand(), "12th Gen Intel(R) Core(TM) i7-1260P");
    // The kB of meminfo are units of 1024 bytes. No memory blocks are written in this test, so
    // MemTotal is the answer.
    EXPECT_EQ(src.physicalMemoryBytes(), 32768000ull * 1024);
}

// Entries without a core id must count one by one: grouping them under a shared missing id would
// give 1 instead of 3.
TEST(LinuxHardwareSourceTest, ProcessorsWithoutCoreIDsCountEach) {
    TempDir dir;
    dir.write("proc/cpuinfo", kArmCPUInfo);
    const LinuxHardwareSource src(dir.file("proc"), dir.file("sys"));
    EXPECT_EQ(src.physicalCores(), 3);
    EXPECT_EQ(src.performanceCores(), 0) << "not a hybrid processor";
    EXPECT_EQ(src.cpuBrand(), "");
}

// Neither proc nor sys exists below this folder. Zero and the empty string therefore mean "not
// known", and callers cannot take them for measured values.
TEST(LinuxHardwareSourceTest, MissingSourcesGiveDefaults) {
    TempDir dir;
    const LinuxHardwareSource src(dir.file("proc"), dir.file("sys"));
    EXPECT_EQ(src.physicalCores(), 0);
    EXPECT_EQ(src.performanceCores(), 0);
    EXPECT_EQ(src.physicalMemoryBytes(), 0u);
    EXPECT_EQ(src.cpuBrand(), "");
    EXPECT_TRUE(src.gpuNames().isEmpty());
    EXPECT_FALSE(src.hasRotationalDisk());
    EXPECT_FALSE(src.hasInternalBattery());
}

// The installed memory, as the hardware counts it: MemTotal leaves out what the
// kernel reserves at boot, so a 12 GB machine would read as less than 12 GB.
TEST(LinuxHardwareSourceTest, InstalledMemoryFromTheOnlineMemoryBlocks) {
    // The block size is hexadecimal without a prefix: "40000000" is 1 GiB, so twelve online blocks
    // give 12 GiB, and "8000000" is 128 MiB, so two online blocks out of three give 256 MiB. A
    // size that does not parse, or no online block, falls back to MemTotal. The auto_online_blocks
    // file also reads "online" but is a setting beside the blocks, and must not count as a
    // thirteenth.
    struct Case {
        const char* what;
        std::vector<std::pair<QString, QByteArray>> sysFiles;
        std::uint64_t expected;
    };
    // This is 12,175,360,000 bytes, about 11.3 GiB, so the fallback cannot be mistaken for the 12
    // GiB that the blocks add up to. The ull suffix matters because the product does not fit in 32
    // bits.
    const std::uint64_t memTotal = 11'890'000ull * 1024;  // what a 12 GiB machine reports
    const Case cases[] = {
        {"twelve 1 GiB blocks", {{"block_size_bytes", "40000000\n"}, {"memory0/state", "online\n"}, {"memory1/state", "online\n"},
                                 {"memory2/state", "online\n"}, {"memory3/state", "online\n"}, {"memory4/state", "online\n"},
                                 {"memory5/state", "online\n"}, {"memory6/state", "online\n"}, {"memory7/state", "online\n"},
                                 {"memory8/state", "online\n"}, {"memory9/state", "online\n"}, {"memory10/state", "online\n"},
                                 {"memory11/state", "online\n"}, {"auto_online_blocks", "online\n"}},
         12ull << 30},
        {"offline blocks are not the machine's", {{"block_size_bytes", "8000000\n"}, {"memory0/state", "online\n"},
                                                  {"memory1/state", "offline\n"}, {"memory2/state", "online\n"}},
         2 * (128ull << 20)},
        {"no memory blocks listed", {}, memTotal},
        {"unreadable block size", {{"block_size_bytes", "zz\n"}, {"memory0/state", "online\n"}}, memTotal},
        {"no block online", {{"block_size_bytes", "8000000\n"}, {"memory0/state", "offline\n"}}, memTotal},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("proc/meminfo", "MemTotal:       11890000 kB\n");
        for (const auto& [path, text] : c.sysFiles) dir.write("sys/devices/system/memory/" + path, text);
        EXPECT_EQ(LinuxHardwareSource(dir.file("proc"), dir.file("sys")).physicalMemoryBytes(), c.expected) << c.what;
        EXPECT_EQ(LinuxSystemSource(dir.file("proc"), dir.file("sys"), dir.path()).physicalMemoryBytes(), c.expected)
            << c.what << ": the snapshot's total is the same figure";
    }
}

TEST(LinuxHardwareSourceTest, RotationalDisks) {
    TempDir ssdOnly;
    ssdOnly.write("sys/block/nvme0n1/device/model", "SSD\n");
    ssdOnly.write("sys/block/nvme0n1/queue/rotational", "0\n");
    ssdOnly.write("sys/block/loop0/queue/rotational", "1\n");
    EXPECT_FALSE(LinuxHardwareSource(ssdOnly.file("proc"), ssdOnly.file("sys")).hasRotationalDisk())
        << "loop devices report rotational but are no disks";

    // The only spinning disk here is the USB one, beside an SSD: one rotational disk is enough,
    // and being external does not exclude it.
    TempDir external;
    external.write("sys/block/nvme0n1/device/model", "SSD\n");
    external.write("sys/block/nvme0n1/queue/rotational", "0\n");
    external.write("sys/block/sdb/device/model", "USB HDD\n");
    external.write("sys/block/sdb/queue/rotational", "1\n");
    EXPECT_TRUE(LinuxHardwareSource(external.file("proc"), external.file("sys")).hasRotationalDisk());
}

TEST(LinuxHardwareSourceTest, InternalBattery) {
    // A supply counts when its type is Battery and its scope is not Device. A missing scope counts
    // as the machine's own, so a laptop whose driver writes no scope file is still recognised.
    struct Case {
        const char* what;
        std::vector<std::pair<QString, QByteArray>> files;
        bool laptop;
    };
    const Case cases[] = {
        {"desktop with mains only", {{"AC/type", "Mains\n"}}, false},
        {"laptop", {{"AC/type", "Mains\n"}, {"BAT0/type", "Battery\n"}, {"BAT0/scope", "System\n"}}, true},
        {"battery without scope", {{"BAT1/type", "Battery\n"}}, true},
        {"a mouse's battery", {{"hidpp_battery_0/type", "Battery\n"}, {"hidpp_battery_0/scope", "Device\n"}}, false},
        {"UPS", {{"ups/type", "UPS\n"}}, false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        for (const auto& [path, text] : c.files) dir.write("sys/class/power_supply/" + path, text);
        EXPECT_EQ(LinuxHardwareSource(dir.file("proc"), dir.file("sys")).hasInternalBattery(), c.laptop) << c.what;
    }
}

// card1 has only the simpledrm driver and no product name, and must add nothing to the list, not
// even an empty entry.
TEST(LinuxHardwareSourceTest, GPUNamesFromDrm) {
    TempDir dir;
    dir.write("sys/class/drm/card0/device/uevent", "DRIVER=amdgpu\n");
    dir.write("sys/class/drm/card0/device/product_name", "Radeon RX 7900 XTX\n");
    dir.write("sys/class/drm/card1/device/uevent", "DRIVER=simpledrm\n");
    EXPECT_EQ(LinuxHardwareSource(dir.file("proc"), dir.file("sys")).gpuNames(), QStringList{"Radeon RX 7900 XTX"});
}

TEST(LinuxHardwareSourceTest, CPUListsStayWithinThePossibleCPUs) {
    // The limit of 8 allows CPUs 0 to 7. "6-9" is cut to 6 and 7, a range that starts at 12 gives
    // nothing, and a huge upper end must not produce a huge list. Reversed, non-numeric, doubled
    // and open ranges are skipped without failing the call.
    struct Case {
        const char* text;
        QList<int> cpus;
    };
    const Case cases[] = {
        {"0-3,5,6-7\n", {0, 1, 2, 3, 5, 6, 7}},
        {"6-9", {6, 7}},
        {"12-159759715", {}},
        {"0-2147483647", {0, 1, 2, 3, 4, 5, 6, 7}},
        {"3-1,x,1-2-3,-1,", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(linuxfs::parseCPUList(c.text, 8), c.cpus) << c.text;

    TempDir dir;
    dir.write("sys/devices/system/cpu/possible", "0-15\n");
    EXPECT_EQ(linuxfs::possibleCPUCount(dir.file("sys")), 16);
    // The count is the last CPU plus one, as 0-15 gives 16. Here the last CPU is the largest int,
    // so adding one in that type would overflow; the result is capped at 8192.
    dir.write("sys/devices/system/cpu/possible", "0-2147483647\n");
    EXPECT_EQ(linuxfs::possibleCPUCount(dir.file("sys")), 8192) << "never past what a kernel can hold";
}

TEST(LinuxHardwareSourceTest, AppleSiliconOnlyByTheDeviceTree) {
    struct Case {
        const char* what;
        std::optional<QByteArray> compatible;
        bool apple;
    };
    // The property is a run of NUL-terminated strings, so the lengths are spelled out: without
    // them QByteArray would stop at the first NUL. The first is 11 + 12 + 19 = 42 bytes, and must
    // be recounted when the text changes.
    const Case cases[] = {
        {"Asahi on an M1 laptop", QByteArray("apple,j293\0apple,t8103\0apple,arm-platform\0", 42), true},
        {"a Raspberry Pi (arm64, not Apple)", QByteArray("raspberrypi,4-model-b\0brcm,bcm2711\0", 35), false},
        {"a vendor merely named like Apple", QByteArray("applied,board\0", 14), false},
        {"no device tree (a PC, or an arm64 server with ACPI)", std::nullopt, false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        if (c.compatible) dir.write("sys/firmware/devicetree/base/compatible", *c.compatible);
        EXPECT_EQ(LinuxHardwareSource(dir.file("proc"), dir.file("sys")).isAppleSilicon(), c.apple) << c.what;
    }
}
