/*
 * Checks boot time, memory and disk figures and CPU time as read from the Linux proc tree. Parsers
 * are tried on text, then the classes on a fixture folder and on the real machine. The last test
 * joins a process table to the usage reader: the table's pass must run first, and its stored CPU
 * reading is then preferred to a fresh one.
 */
#include "platform/linux/LinuxBootTime.h"
#include "platform/linux/LinuxProcessSource.h"
#include "platform/linux/LinuxProcessTable.h"
#include "platform/linux/LinuxResourceUsage.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

using namespace tavimo;

TEST(LinuxBootTime, ReadsBtimeFromStat) {
    // Zero counts as no boot time, just like text that is no number.
    const std::pair<QByteArray, std::optional<double>> cases[] = {
        {"cpu  1 2 3\nintr 5\nctxt 9\nbtime 1765870000\nprocesses 10\n", 1765870000.0},
        {"cpu  1 2 3\nctxt 9\n", std::nullopt},
        {"btime 0\n", std::nullopt},
        {"btime x\n", std::nullopt},
    };
    for (const auto& [text, boot] : cases) EXPECT_EQ(LinuxBootTime::parseStat(text), boot) << text.constData();

    test::TempDir proc;
    proc.write(QStringLiteral("stat"), "cpu 1\nbtime 1700000000\n");
    EXPECT_EQ(LinuxBootTime(proc.path()).bootTime(), 1700000000.0);
    EXPECT_FALSE(LinuxBootTime(proc.file(QStringLiteral("missing"))).bootTime());
    const std::optional<double> real = BootTime::system().bootTime();
    ASSERT_TRUE(real);
    // 1e9 seconds after 1970 falls in 2001, a lower bound that a machine with its clock set will
    // pass.
    EXPECT_GT(*real, 1e9);
}

TEST(LinuxResourceUsage, FootprintIsAnonymousMemoryAndSwapAndWrittenIsWriteBytes) {
    const QByteArray status = "Name:\tworker\nVmRSS:\t  900 kB\nRssAnon:\t  600 kB\nRssFile:\t 300 kB\nVmSwap:\t   40 kB\n";
    // 600 kB anonymous plus 40 kB swapped give 640 kB; the 300 kB backed by files are left out.
    EXPECT_EQ(LinuxResourceUsage::parseFootprint(status), 640u * 1024);
    EXPECT_EQ(LinuxResourceUsage::parseFootprint("Name:\tkthreadd\nThreads:\t1\n"), std::nullopt)
        << "a kernel thread holds no memory of its own";
    // The key must match whole: taking RssAnonX for it would give 5 kB.
    EXPECT_EQ(LinuxResourceUsage::parseFootprint("RssAnonX:\t5 kB\nRssAnon:\t7 kB\n"), 7u * 1024);
    EXPECT_EQ(LinuxResourceUsage::parseWritten("rchar: 10\nwrite_bytes: 4096\ncancelled_write_bytes: 0\n"), 4096u);
    EXPECT_EQ(LinuxResourceUsage::parseWritten("rchar: 10\n"), std::nullopt);

    test::TempDir proc;
    proc.write(QStringLiteral("7/status"), status);
    proc.write(QStringLiteral("7/io"), "write_bytes: 123\n");
    proc.write(QStringLiteral("8/status"), status);  // io closed to this reader
    const LinuxResourceUsage usage(proc.path());
    EXPECT_EQ(usage.usage(7), (ResourceUsage{640u * 1024, 123u}));
    // Each half stands on its own: an absent io file costs only the written bytes.
    EXPECT_EQ(usage.usage(8), (ResourceUsage{640u * 1024, std::nullopt}));
    EXPECT_EQ(usage.usage(9), ResourceUsage{});
    EXPECT_EQ(usage.usage(0), ResourceUsage{});
    EXPECT_EQ(usage.cpuTimeNanos(7), std::nullopt) << "a fixture tree's processes are not this machine's";

    const ResourceUsage own = ResourceUsageSource::system().usage(::getpid());
    ASSERT_TRUE(own.footprintBytes);
    EXPECT_GT(*own.footprintBytes, 0u);
    EXPECT_TRUE(own.writtenBytes);
    EXPECT_TRUE(ResourceUsageSource::system().cpuTimeNanos(::getpid()));
}

TEST(LinuxResourceUsage, TheCPUTimeIsTheProcessTablesReadingOfItsLastPass) {
    LinuxProcessTable table;
    std::vector<ProcessTable::Entry> entries;
    // Fills userProcesses, and with it the clock reading that the rest of the test compares
    // against.
    table.read(entries);
    const std::vector<LinuxProcessTable::Known>& known = table.userProcesses();
    const auto own = std::find_if(known.begin(), known.end(),
                                  [](const LinuxProcessTable::Known& k) { return k.pid == ::getpid(); });
    ASSERT_NE(own, known.end());
    ASSERT_TRUE(own->cpuClock);
    // This process runs on after the pass: the kernel's clock moves, the pass's reading stands.
    while (LinuxProcessSource::cpuClockNanos(::getpid()).value_or(0) <= *own->cpuClock) {
    }
    const LinuxResourceUsage usage(QStringLiteral("/proc"), &table);
    // The kernel's clock is already past this value, so equality shows that the answer came from
    // the table.
    EXPECT_EQ(usage.cpuTimeNanos(::getpid()), own->cpuClock);

    // A process the pass did not see is asked of the kernel.
    test::ChildProcess child({"/bin/sleep", "30"});
    ASSERT_GT(child.pid(), 0);
    EXPECT_TRUE(usage.cpuTimeNanos(child.pid()));
    EXPECT_EQ(usage.cpuTimeNanos(0), std::nullopt);
}
