/*
 * Checks the table that lists processes from a /proc tree, first on a fixture tree and then on the
 * machine's real /proc. What matters is what one LinuxProcessTable carries from pass to pass: stat
 * files it keeps open and facts it reuses for a process that did not run. The tests therefore call
 * read() repeatedly on the same table and refill the same vector. LinuxProcessSource, which looks
 * a process up on its own, supplies expected values for real processes, and child processes are
 * brought to a settled state where the two readings have to agree.
 */
#include "platform/linux/LinuxFiles.h"
#include "platform/linux/LinuxProcessSource.h"
#include "platform/linux/LinuxProcessTable.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include <gtest/gtest.h>

using namespace tavimo;

namespace {

// The pointer goes into the caller's vector, so it is good only until the next table.read()
// refills that vector. Null means the pid is not listed.
const ProcessTable::Entry* find(const std::vector<ProcessTable::Entry>& entries, std::int32_t pid) {
    for (const auto& e : entries)
        if (e.pid == pid) return &e;
    return nullptr;
}

// Waits until PID's state is STATE.
bool waitForState(pid_t pid, char state) {
    // A signal takes effect some time after kill() returns, so the state has to be polled rather
    // than read once.
    return test::ChildProcess::eventually([&] { return test::ChildProcess::state(pid) == state; });
}

} // namespace

TEST(LinuxProcessTable, FixtureTreeGivesProgramsInRisingOrderWithoutKernelThreads) {
    test::TempDir proc;
    // What follows utime and stime in a stat line: two child times of 0, priority 20, nice 0, one
    // thread, a 0, and then the start time 500 that is checked below.
    const QByteArray tail = " 0 0 20 0 1 0 500 1000 10 0 0 0 0 0 0 0 0 0 0 0 0 17 0 0 0 0 0 0\n";
    proc.write(QStringLiteral("10/stat"), "10 (worker) S 1 10 10 0 -1 4194304 0 0 0 0 300 100" + tail);
    proc.write(QStringLiteral("9/stat"), "9 (shell) S 1 9 9 0 -1 4194304 0 0 0 0 1 1" + tail);
    // Parent 0 and a flags value with bit 0x200000 set, which the 4194304 of the two programs
    // lacks. It must not be listed.
    proc.write(QStringLiteral("2/stat"), "2 (kthreadd) S 0 0 0 0 -1 2129984 0 0 0 0 5 5" + tail);
    // A numbered folder whose text does not parse: this one entry drops out and the rest of the
    // pass goes on. The next folder is no number at all.
    proc.write(QStringLiteral("11/stat"), "garbage");
    proc.write(QStringLiteral("self/stat"), "x");

    LinuxProcessTable table(proc.path());
    std::vector<ProcessTable::Entry> entries;
    table.read(entries);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].pid, 9);
    EXPECT_EQ(entries[1].pid, 10);
    // utime 300 plus stime 100 is 400 ticks. At 100 ticks a second each tick is 10,000,000 ns, so
    // 4 s of CPU time.
    EXPECT_EQ(entries[1].info.cpuTimeNanos, 400ull * (1'000'000'000ull / std::uint64_t(sysconf(_SC_CLK_TCK))));
    EXPECT_EQ(entries[1].info.startTime, 500u);
    EXPECT_EQ(table.userProcesses().size(), 2u);

    // A kept file is read again on the next pass.
    proc.write(QStringLiteral("10/stat"), "10 (worker) S 1 10 10 0 -1 4194304 0 0 0 0 900 100" + tail);
    table.read(entries);
    ASSERT_EQ(entries.size(), 2u);
    // Pid 10 still has start time 500, so it is the same process, now with 900 + 100 = 1000 ticks.
    // A table that served its earlier text would still say 400.
    EXPECT_EQ(entries[1].info.cpuTimeNanos, 1000ull * (1'000'000'000ull / std::uint64_t(sysconf(_SC_CLK_TCK))));

    test::TempDir gone;
    LinuxProcessTable missing(gone.file(QStringLiteral("proc")));
    // The vector still holds the two entries of the pass before, so this also shows that a failed
    // listing clears what the caller handed in.
    missing.read(entries);
    EXPECT_TRUE(entries.empty()) << "no listing, no processes";
}

TEST(LinuxProcessTable, RealProcessesComeAndGoWithAndWithoutKeptFiles) {
    // No value leaves the limit on kept files to the table, and 0 lets it keep none. The list must
    // come out the same both ways.
    for (const std::optional<int> budget : {std::optional<int>(), std::optional<int>(0)}) {
        LinuxProcessTable table(QStringLiteral("/proc"), budget);
        test::ChildProcess first({"/bin/sleep", "30"});
        std::vector<ProcessTable::Entry> entries;
        table.read(entries);
        const LinuxProcessSource source;
        const ProcessTable::Entry* own = find(entries, ::getpid());
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->info.startTime, source.info(::getpid())->startTime);
        EXPECT_EQ(own->info.parentPID, ::getppid());
        ASSERT_NE(find(entries, first.pid()), nullptr);
        EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(),
                                   [](const auto& a, const auto& b) { return a.pid < b.pid; }));
        // A process may end between the table's pass and this look, so a listed pid without facts
        // is accepted if signal 0, which delivers nothing, fails for it too.
        for (const auto& e : entries) EXPECT_TRUE(source.info(e.pid) || ::kill(e.pid, 0) != 0) << e.pid;
        if (budget) {
            EXPECT_EQ(table.keptFiles(), 0);
        } else {
            EXPECT_GE(table.keptFiles(), int(entries.size()));
        }

        // Ended: gone at the next pass, and its kept file with it. Started: listed.
        const int kept = table.keptFiles();
        const pid_t firstPid = first.pid();
        first.end();
        test::ChildProcess second({"/bin/sleep", "30"});
        table.read(entries);
        EXPECT_EQ(find(entries, firstPid), nullptr);
        EXPECT_NE(find(entries, second.pid()), nullptr);
        if (!budget) {
            // Other processes on the machine start and end meanwhile, so the count may rise a
            // little; 64 is the slack for them.
            EXPECT_LE(table.keptFiles(), kept + 64) << "files of ended processes are closed";
        }

        // Nothing new: the same processes again, from the kept files.
        second.end();
        table.read(entries);
        EXPECT_NE(find(entries, ::getpid()), nullptr);
        EXPECT_EQ(find(entries, second.pid()), nullptr);

        // The files it tells as its own are exactly the ones it keeps open.
        std::vector<std::int32_t> open;
        const int fdDir = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_TRUE(linuxfs::readNumberedEntries(fdDir, open));
        ::close(fdDir);
        // The list covers the test's own descriptors too, fdDir included, and these must add
        // nothing to the count.
        EXPECT_EQ(std::count_if(open.begin(), open.end(), [&](int fd) { return table.keeps(fd); }),
                  table.keptFiles());
        EXPECT_FALSE(table.keeps(-1));
    }
}

TEST(LinuxProcessTable, KernelThreadsAreLeftOut) {
    LinuxProcessTable table;
    std::vector<ProcessTable::Entry> entries;
    table.read(entries);
    // The second pass runs with whatever the first one left in the table, so a kernel thread
    // dropped once must not come back from there.
    table.read(entries);
    int kernelThreads = 0;
    for (const std::int32_t pid : LinuxProcessSource().allPIDs()) {
        const auto text = linuxfs::readSmallFile(QStringLiteral("/proc/%1/stat").arg(pid));
        const auto st = text ? LinuxProcessSource::parseStat(std::string_view(text->constData(), text->size()))
                             : std::nullopt;
        // A thread that ended since the listing has no text and is passed over.
        if (!st || !LinuxProcessSource::isKernelThread(*st)) continue;
        ++kernelThreads;
        EXPECT_EQ(find(entries, pid), nullptr) << pid;
    }
    // Without this the loop could check nothing and still pass, as in a container whose pid
    // namespace shows no kernel threads.
    EXPECT_GT(kernelThreads, 0) << "this machine runs kernel threads (kthreadd at least)";
}

TEST(LinuxProcessTable, ProcessThatRanIsReadAgainAndOneThatDidNotKeepsItsFacts) {
    LinuxProcessTable table;
    const LinuxProcessSource source;
    test::ChildProcess busy(test::ChildProcess::busyLoop());
    const pid_t pid = busy.pid();
    std::vector<ProcessTable::Entry> entries;
    std::uint64_t before = 0;
    for (int round = 0; round < 3; ++round) {
        // Let it run until its CPU time moves, then hold it still while the table reads.
        ASSERT_EQ(::kill(pid, SIGCONT), 0);
        test::ChildProcess::eventually([&] { return source.info(pid)->cpuTimeNanos != before; });
        ASSERT_EQ(::kill(pid, SIGSTOP), 0);
        // Only once the process is stopped does its CPU time stand still. Read earlier, the
        // expected value could be older than what the table sees.
        ASSERT_TRUE(waitForState(pid, 'T'));
        const std::uint64_t now = source.info(pid)->cpuTimeNanos;
        ASSERT_GT(now, before);
        for (int pass = 0; pass < 2; ++pass) {  // the second pass finds it not run since
            table.read(entries);
            const ProcessTable::Entry* e = find(entries, pid);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->info.cpuTimeNanos, now) << "round " << round << ", pass " << pass;
        }
        before = now;
    }
}

// The child sleeps throughout, so its own running never tells the table that its kept facts are
// out of date; only the end of its parent does.
TEST(LinuxProcessTable, ChildrenOfAnEndedParentGetTheirNewParentWithoutRunning) {
    const LinuxProcessSource source;
    for (const bool reaped : {true, false}) {
        LinuxProcessTable table;
        test::ChildProcess parent({"/bin/sh", "-c", "/bin/sleep 30 & wait"});
        std::vector<ProcessTable::Entry> entries;
        pid_t child = 0;
        // The shell needs a moment to start its child. The loop gives up after 5000 tries with a
        // pause of 1 ms between them.
        for (int i = 0; i < 5000 && child == 0; ++i) {
            table.read(entries);
            for (const auto& e : entries)
                if (e.info.parentPID == parent.pid()) child = e.pid;
            if (child == 0) ::usleep(1000);
        }
        ASSERT_NE(child, 0);
        // Just after the fork the child still runs. Facts taken then would be read again because
        // it ran, and the case under test would not arise.
        ASSERT_TRUE(waitForState(child, 'S'));
        table.read(entries);  // the sleeping child's facts, kept from here on

        const pid_t parentPid = parent.pid();
        if (reaped) {
            parent.end();
        } else {
            ::kill(parentPid, SIGKILL);  // a zombie until the end of this round
            // The kernel gives a child its new parent when the old one exits, not when that one is
            // reaped, so a parent still listed as a zombie must count as ended.
            ASSERT_TRUE(waitForState(parentPid, 'Z'));
        }
        table.read(entries);
        // Taken before the child is killed, since its new parent may reap it at once. The kill
        // comes before the assertions so that a failing one leaves no sleep process behind.
        const std::optional<ProcessInfo> fresh = source.info(child);
        ::kill(child, SIGKILL);
        ASSERT_TRUE(fresh);
        // The new parent need not be pid 1, as a subreaper can take the child, so the expected
        // value is read and not assumed.
        ASSERT_NE(fresh->parentPID, parentPid);
        const ProcessTable::Entry* e = find(entries, child);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->info.parentPID, fresh->parentPID) << (reaped ? "parent reaped" : "parent a zombie");
    }
}
