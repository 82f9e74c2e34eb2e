/*
 * Checks how process facts are read from the Linux proc tree. Static parsers take text directly,
 * and fixture trees in a temporary folder stand in for /proc where a case needs exact or unusual
 * contents. Other tests read real processes, either this one or a child whose state is brought to
 * a known point first. Display names go through processName, which draws on the source's path and
 * short name.
 */
#include "platform/ProcessName.h"
#include "platform/linux/LinuxProcessSource.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <unistd.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

using namespace tavimo;

TEST(LinuxProcessSource, ParsesStatWithSpacesAndParenthesesInTheName) {
    const QByteArray line =
        "1234 (Web (Content) x) S 77 1234 1234 0 -1 4194560 100 0 0 0 250 50 0 0 20 0 5 0 98765 1000 321 "
        "18446744073709551615 94557630418944 94557630520000 140726713573152 0 0 0 0 0 0 0 0 0 17 3 0 0 0 0 0\n";
    const std::string text = line.toStdString();
    const auto st = LinuxProcessSource::parseStat(text);
    ASSERT_TRUE(st);
    // The name ends at the last closing parenthesis: stopping at the first would give "Web
    // (Content" and shift the fields after it.
    EXPECT_EQ(st->comm, "Web (Content) x");
    EXPECT_EQ(st->ppid, 77);
    EXPECT_EQ(st->utimeTicks, 250u);
    EXPECT_EQ(st->stimeTicks, 50u);
    EXPECT_EQ(st->startTicks, 98765u);
    EXPECT_EQ(st->rssPages, 321);
    // The three addresses behind the resident limit (start of code, end of code, start of stack)
    // are kept together as one piece of text.
    EXPECT_EQ(st->layout, "94557630418944 94557630520000 140726713573152");
    // A line cut before the needed fields is refused, not filled up with zeros.
    EXPECT_FALSE(LinuxProcessSource::parseStat("12 (cut off) S 1 2"));
    EXPECT_FALSE(LinuxProcessSource::parseStat("garbage"));
}

TEST(LinuxProcessSource, ProgramMarkChangesWithTheProgramOnly) {
    // "pid (name) state ppid ... utime stime ... starttime vsize rss rsslim startcode endcode startstack"
    const auto line = [](const char* name, const char* run, const char* code) {
        // %2 stands for both utime and rss, so one argument makes the process look as if it had
        // run and grown.
        return QStringLiteral("700 (%1) S 1 700 700 0 -1 4194560 0 0 0 0 %2 0 0 0 20 0 1 0 5000 1000 %2 "
                              "18446744073709551615 %3 0 0 0 0 0 0 0 0 0 17 0 0 0 0 0 0\n")
            .arg(QLatin1String(name), QLatin1String(run), QLatin1String(code))
            .toStdString();
    };
    const auto mark = [](const std::string& text) {
        const auto st = LinuxProcessSource::parseStat(text);
        return st ? std::optional(LinuxProcessSource::toInfo(*st).programMark) : std::nullopt;
    };
    const auto before = mark(line("firefox", "10", "94000000000000 94000000100000 140700000000000"));
    // Without this, two failed parses would compare equal as nullopt and the next check would
    // prove nothing.
    ASSERT_TRUE(before);
    EXPECT_EQ(mark(line("firefox", "99", "94000000000000 94000000100000 140700000000000")), before)
        << "it ran and grew: the same program";
    // Each row differs from the first line in one value. The process id and start time stay the
    // same, as they do across an exec, so the mark has to catch the change.
    const struct {
        const char* what;
        std::string text;
    } execs[] = {
        {"another short name", line("firefox-bin", "10", "94000000000000 94000000100000 140700000000000")},
        {"code elsewhere", line("firefox", "10", "94000000400000 94000000100000 140700000000000")},
        {"code of another length", line("firefox", "10", "94000000000000 94000000200000 140700000000000")},
        {"a new stack", line("firefox", "10", "94000000000000 94000000100000 140700000001000")},
    };
    for (const auto& e : execs) EXPECT_NE(mark(e.text), before) << e.what;
}

TEST(LinuxProcessSource, FixtureTreeListsProgramsAndSkipsKernelThreads) {
    test::TempDir proc;
    // The fields behind utime and stime, shared by both processes: start time 500, 1000 bytes of
    // virtual size, 10 resident pages.
    const QByteArray tail = " 0 0 20 0 1 0 500 1000 10 0 0 0 0 0 0 0 0 0 0 0 0 17 0 0 0 0 0 0\n";
    proc.write(QStringLiteral("10/stat"), "10 (worker) S 1 10 10 0 -1 4194304 0 0 0 0 300 100" + tail);
    proc.write(QStringLiteral("10/comm"), "worker\n");
    // The explicit length keeps the NULs that separate and end the arguments.
    proc.write(QStringLiteral("10/cmdline"), QByteArray("/opt/app/bin/worker\0--flag\0", 27));
    // Flags with PF_KTHREAD set: a kernel thread.
    proc.write(QStringLiteral("2/stat"), "2 (kthreadd) S 0 0 0 0 -1 2129984 0 0 0 0 5 5" + tail);
    // Folder names that are not numbers must not turn up in the list.
    proc.write(QStringLiteral("self/stat"), "x");
    proc.write(QStringLiteral("notapid/stat"), "x");

    LinuxProcessSource source(proc.path());
    auto pids = source.allPIDs();
    // Directory order is not fixed, so sort before comparing.
    std::sort(pids.begin(), pids.end());
    EXPECT_EQ(pids, (std::vector<std::int32_t>{2, 10}));
    // The kernel thread is listed by allPIDs and refused only here, so a caller must expect listed
    // ids without info.
    EXPECT_FALSE(source.info(2));
    const auto info = source.info(10);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->parentPID, 1);
    // 300 user plus 100 system ticks make 400; at 100 ticks a second each is 10,000,000 ns, giving
    // 4 seconds.
    EXPECT_EQ(info->cpuTimeNanos, 400ull * (1'000'000'000ull / std::uint64_t(sysconf(_SC_CLK_TCK))));
    EXPECT_EQ(info->startTime, 500u);
    // No exe link in the fixture: the command line's first word stands in.
    EXPECT_EQ(source.executablePath(10), QByteArray("/opt/app/bin/worker"));
    EXPECT_EQ(source.shortName(10), QByteArray("worker"));
    EXPECT_FALSE(source.info(99));
    EXPECT_FALSE(source.executablePath(99));
}

// Whose a process is: the effective id of the status file's Uid line (real, effective,
// saved, file system), not the owner of its folder, which is root's for an undumpable one.
TEST(LinuxProcessSource, OwnerIsTheEffectiveUserOfTheStatusFile) {
    struct Case {
        QByteArray status;
        std::optional<std::uint32_t> owner;
    };
    // In the passwd row the real id is 1000 and the effective one 0, so the owner is 0; the
    // dropped row is the reverse. 4294967294 does not fit a signed 32-bit number. A line that ends
    // before the second id gives no owner, and the real id is not used in its place.
    const Case cases[] = {
        {"Name:\tpython3\nUmask:\t0022\nState:\tS (sleeping)\nUid:\t0\t0\t0\t0\nGid:\t0\t0\t0\t0\n", 0},
        {"Name:\tpasswd\nUid:\t1000\t0\t0\t0\nGid:\t1000\t1000\t1000\t1000\n", 0},
        {"Name:\tdropped\nUid:\t0\t1000\t1000\t1000\n", 1000},
        {"Uid:\t4294967294\t4294967294\t4294967294\t4294967294\n", 4294967294u},
        {"Name:\tUid: 5 5\nUmask:\t0022\n", std::nullopt},  // a name that looks like the line
        {"Name:\tcut\nUid:\t1000\n", std::nullopt},
        {"Name:\tcut\nUid:\t1000\t", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::string_view status(c.status.constData(), std::size_t(c.status.size()));
        EXPECT_EQ(LinuxProcessSource::effectiveUIDInStatus(status), c.owner) << c.status.constData();
    }

    test::TempDir proc;
    proc.write(QStringLiteral("10/status"), "Name:\tpython3\nUid:\t0\t0\t0\t0\n");
    const LinuxProcessSource source(proc.path());
    EXPECT_EQ(source.ownerUID(10), 0u);
    EXPECT_FALSE(source.ownerUID(11));
}

TEST(LinuxProcessSource, OwnerOfRealProcesses) {
    const ProcessSource& source = ProcessSource::system();
    EXPECT_EQ(source.ownerUID(source.ownPID()), ::geteuid());
    EXPECT_EQ(source.ownUID(), ::geteuid());
    if (::geteuid() != 0) GTEST_SKIP() << "starting a process of another user needs root";
    test::ChildProcess child(
        {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "/bin/sleep", "30"});
    ASSERT_GT(child.pid(), 0);
    // setpriv switches the ids before it execs sleep, so once the short name is sleep the new user
    // is in force.
    ASSERT_TRUE(test::waitUntil([&] { return source.shortName(child.pid()) == "sleep"; }));
    EXPECT_EQ(source.ownerUID(child.pid()), 65534u);
}

TEST(LinuxProcessSource, ReadsThisProcess) {
    const ProcessSource& source = ProcessSource::system();
    const auto pids = source.allPIDs();
    EXPECT_NE(std::find(pids.begin(), pids.end(), source.ownPID()), pids.end());
    const auto info = source.info(source.ownPID());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->parentPID, getppid());
    EXPECT_GT(info->residentBytes, 0u);
    const auto path = source.executablePath(source.ownPID());
    ASSERT_TRUE(path);
    // This holds only while the test binary is called test_platform.
    EXPECT_TRUE(path->endsWith("test_platform"));
}

TEST(LinuxProcessSource, NamesOfProcessesWhoseProgramLinkIsUnreadable) {
    struct Case {
        QByteArray cmdline;
        QByteArray comm;
        const char* name;
    };
    // The first word of the command line names the process only where it agrees with the short
    // name, which Linux cuts to 15 bytes. "gnome-session-b" begins the file name
    // gnome-session-binary, so the full name is used; fakename does not match sleep, so sleep is.
    const Case cases[] = {
        {QByteArray("sshd: root@pts/0\0", 17), "sshd", "sshd"},
        {QByteArray("postgres: 15/main: checkpointer\0", 32), "postgres", "postgres"},
        {QByteArray("/usr/sbin/sshd\0-D\0", 18), "sshd", "sshd"},
        {QByteArray("/usr/libexec/gnome-session-binary\0", 34), "gnome-session-b", "gnome-session-binary"},
        {QByteArray("fakename\0", 9), "sleep", "sleep"},             // exec -a fakename sleep
        {QByteArray("/opt/other/tool\0", 16), "sleep", "sleep"},      // exec -a /opt/other/tool sleep
        {QByteArray("-bash\0", 6), "bash", "bash"},                    // a login shell
        {QByteArray("/usr/bin/python3\0/usr/bin/networkd-dispatcher\0", 46), "networkd-dispat", "networkd-dispat"},
        {QByteArray(), "kworker-ish", "kworker-ish"},                  // nothing on the command line
    };
    test::TempDir proc;
    for (const Case& c : cases) {
        // Both files are overwritten for each row, since the rows share id 10.
        proc.write(QStringLiteral("10/cmdline"), c.cmdline);
        proc.write(QStringLiteral("10/comm"), c.comm + '\n');
        EXPECT_EQ(processName(10, LinuxProcessSource(proc.path())), QString::fromUtf8(c.name)) << c.cmdline.constData();
    }
}

TEST(LinuxProcessSource, ExecWithAnotherNameIsNamedByItsProgram) {
    // exec -a changes only the first word of the command line; the short name and the program link
    // are those of sleep.
    test::ChildProcess child({"/bin/bash", "-c", "exec -a fakename /bin/sleep 30"});
    ASSERT_GT(child.pid(), 0);
    ASSERT_TRUE(test::waitUntil([&] { return ProcessSource::system().shortName(child.pid()) == "sleep"; }));
    EXPECT_EQ(processName(child.pid()), QStringLiteral("sleep"));
}

TEST(LinuxProcessSource, CPUClockOfRealProcesses) {
    const auto own = LinuxProcessSource::cpuClockNanos(::getpid());
    ASSERT_TRUE(own.has_value());
    // Volatile, so the compiler cannot drop the loop that is there only to use CPU time.
    volatile std::uint64_t spin = 0;
    std::optional<std::uint64_t> later = own;
    while (later && *later == *own) {
        for (int i = 0; i < 100000; ++i) spin = spin + std::uint64_t(i);
        later = LinuxProcessSource::cpuClockNanos(::getpid());
    }
    ASSERT_TRUE(later.has_value());
    EXPECT_GT(*later, *own) << "counts what this process runs";

    test::ChildProcess child({"/bin/sleep", "30"});
    ASSERT_EQ(::kill(child.pid(), SIGSTOP), 0);
    int status = 0;
    // WUNTRACED lets waitpid return once the child has stopped; only from then on can two readings
    // be expected to be equal.
    ASSERT_EQ(::waitpid(child.pid(), &status, WUNTRACED), child.pid());
    const auto stopped = LinuxProcessSource::cpuClockNanos(child.pid());
    ASSERT_TRUE(stopped.has_value());
    EXPECT_EQ(LinuxProcessSource::cpuClockNanos(child.pid()), stopped) << "a process that does not run keeps its time";
    ::kill(child.pid(), SIGCONT);
    EXPECT_EQ(LinuxProcessSource::cpuClockNanos(0x7ffffff0), std::nullopt) << "no such process";
}
