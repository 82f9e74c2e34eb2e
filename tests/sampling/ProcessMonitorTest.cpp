#include "sampling/ProcessMonitor.h"
#include "support/FakeClock.h"
#include "support/ChildProcess.h"
#include "support/FakeProcessSource.h"
#include "support/TempDir.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace tavimo;
using test::FakeClock;
using test::FakeProcessSource;

namespace {

constexpr std::uint64_t kSecond = 1'000'000'000ull;

const ProcessSample* find(const std::vector<ProcessSample>& list, std::int32_t pid) {
    for (const auto& s : list)
        if (s.pid == pid) return &s;
    return nullptr;
}

} // namespace

TEST(ProcessMonitor, FirstSampleReadsZeroWithNamesAndParents) {
    FakeProcessSource src;
    FakeClock clock;
    src.add(10, "/usr/bin/a", 5 * kSecond, 1);
    src.add(11, "/usr/bin/b", 9 * kSecond, 10);
    ProcessMonitor m(src, clock);
    const auto list = m.sample();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], (ProcessSample{10, QStringLiteral("a"), 0, 1}));
    EXPECT_EQ(list[1], (ProcessSample{11, QStringLiteral("b"), 0, 10}));
}

TEST(ProcessMonitor, SharesAreOfTheWholeMachineCappedAndSortedStably) {
    FakeProcessSource src;
    src.cores = 4;
    FakeClock clock;
    src.add(1, "/a", 0);
    src.add(2, "/b", 0);
    src.add(3, "/c", 0);
    src.add(4, "/d", 0);
    src.add(5, "/e", 0);
    ProcessMonitor m(src, clock);
    m.sample();
    clock.advance(2);
    src.setCPU(1, 2 * kSecond);   // one core for 2 s of 4 cores = 25 %
    src.setCPU(2, 10 * kSecond);  // five cores' worth: capped at 100
    src.setCPU(3, 2 * kSecond);   // same share as pid 1, listed later
    src.add(6, "/new", 50 * kSecond);  // seen for the first time: 0
    const auto list = m.sample();
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list[0].pid, 2);
    EXPECT_DOUBLE_EQ(list[0].cpuPercentOfMac, 100.0);
    EXPECT_EQ(list[1].pid, 1);
    EXPECT_DOUBLE_EQ(list[1].cpuPercentOfMac, 25.0);
    EXPECT_EQ(list[2].pid, 3);
    // Equal zero shares keep the listing order.
    EXPECT_EQ(list[3].pid, 4);
    EXPECT_EQ(list[4].pid, 5);
    EXPECT_EQ(list[5].pid, 6);
    EXPECT_DOUBLE_EQ(list[5].cpuPercentOfMac, 0.0);
}

TEST(ProcessMonitor, ReusedPidIsANewProcessWithItsOwnNameAndTime) {
    FakeProcessSource src;
    FakeClock clock;
    src.add(7, "/bin/first", 10 * kSecond).info->startTime = 100;
    src.add(8, "/bin/other", 1 * kSecond).info->startTime = 100;
    ProcessMonitor m(src, clock);
    m.sample();
    clock.advance(1);
    // New processes under the same ids: one with less CPU time than the old one,
    // one with more (which must not read as the old process's use).
    src.add(7, "/bin/second", 1 * kSecond).info->startTime = 900;
    src.add(8, "/bin/third", 5 * kSecond).info->startTime = 900;
    auto list = m.sample();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(find(list, 7)->name, QStringLiteral("second"));
    EXPECT_EQ(find(list, 7)->cpuPercentOfMac, 0.0);
    EXPECT_EQ(find(list, 8)->name, QStringLiteral("third"));
    EXPECT_EQ(find(list, 8)->cpuPercentOfMac, 0.0) << "seen for the first time";
    clock.advance(1);
    src.setCPU(7, 1 * kSecond + kSecond / 2);
    list = m.sample();
    EXPECT_EQ(find(list, 7)->name, QStringLiteral("second"));
    EXPECT_GT(find(list, 7)->cpuPercentOfMac, 0.0);
    EXPECT_EQ(src.pathLookups, 4) << "names are looked up once per process";
}

TEST(ProcessMonitor, NamesAreLookedUpOnlyForNewPidsAndAfresheAfterAGap) {
    FakeProcessSource src;
    FakeClock clock;
    src.add(1, "/a");
    src.add(2, "/b");
    ProcessMonitor m(src, clock);
    m.sample();
    EXPECT_EQ(src.pathLookups, 2);
    m.sample();
    EXPECT_EQ(src.pathLookups, 2);
    src.remove(2);
    m.sample();
    src.add(2, "/b-renamed");
    const auto list = m.sample();
    EXPECT_EQ(src.pathLookups, 3);
    EXPECT_EQ(find(list, 2)->name, QStringLiteral("b-renamed"));
}

TEST(ProcessMonitor, NameFollowsTheProgramAfterAnExec) {
    // A launcher script run by the shell, and a helper sampled between its fork and
    // its exec: each keeps its pid and start time when it becomes the real program.
    FakeProcessSource src;
    src.cores = 1;
    FakeClock clock;
    src.add(20, "/usr/bin/dash", 0);
    src.add(21, "/usr/sbin/runuser", 0);
    ProcessMonitor m(src, clock);
    m.sample();
    clock.advance(1);
    src.exec(20, "/usr/lib/meeting/meeting");
    src.exec(21, "/usr/bin/Mail");
    src.setCPU(20, kSecond / 2);
    auto list = m.sample();
    EXPECT_EQ(find(list, 20)->name, QStringLiteral("meeting"));
    EXPECT_EQ(find(list, 21)->name, QStringLiteral("Mail"));
    EXPECT_DOUBLE_EQ(find(list, 20)->cpuPercentOfMac, 50.0) << "the same process: its time runs on";
    const int lookups = src.pathLookups;
    clock.advance(1);
    list = m.sample();
    EXPECT_EQ(find(list, 20)->name, QStringLiteral("meeting"));
    EXPECT_EQ(src.pathLookups, lookups) << "no exec since: the name is kept";
}

// Only the processes of the app's own user are the user's; for an app running as root, all are.
// Whose a process is, is read with its name: when first seen and after an exec.
TEST(ProcessMonitor, MarksTheProcessesOfTheAppsOwnUser) {
    struct Case {
        const char* what;
        std::uint32_t appUser;
        std::optional<std::uint32_t> owner;
        bool usersOwn;
    };
    const Case cases[] = {
        {"the user's", 1000, 1000, true},
        {"root's", 1000, 0, false},
        {"another user's", 1000, 1001, false},
        {"unreadable", 1000, std::nullopt, false},
        {"root's, the app running as root", 0, 0, true},
        {"a user's, the app running as root", 0, 1000, true},
        {"unreadable, the app running as root", 0, std::nullopt, true},
    };
    for (const Case& c : cases) {
        FakeProcessSource src;
        FakeClock clock;
        src.user = c.appUser;
        src.add(30, "/usr/bin/python3").owner = c.owner;
        ProcessMonitor m(src, clock);
        EXPECT_EQ(find(m.sample(), 30)->usersOwn, c.usersOwn) << c.what;
    }

    FakeProcessSource src;
    FakeClock clock;
    src.add(31, "/usr/bin/bash");
    ProcessMonitor m(src, clock);
    EXPECT_TRUE(find(m.sample(), 31)->usersOwn);
    // The user runs a program that is set to run as root.
    src.exec(31, "/usr/bin/sudo");
    src.entries.at(31).owner = 0;
    clock.advance(1);
    EXPECT_FALSE(find(m.sample(), 31)->usersOwn);
}

TEST(ProcessMonitor, RealScriptThatExecsAProgramOfItsOwnNameIsNamedAfterTheProgram) {
    // A script named "sleep" runs in the shell with the short name "sleep"; once it
    // execs /bin/sleep the short name stays and only the program changed.
    test::TempDir dir;
    const QString script = dir.write(QStringLiteral("sleep"), "#!/bin/sh\nread go < \"$1\"\nexec /bin/sleep 30\n");
    ASSERT_EQ(::chmod(QFile::encodeName(script).constData(), 0755), 0);
    const QByteArray fifo = QFile::encodeName(dir.file(QStringLiteral("go")));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    test::ChildProcess child({QFile::encodeName(script), fifo});
    ASSERT_GT(child.pid(), 0);
    // Each sample sees the program settled, waiting (a sample in the middle of an
    // exec reads a layout not yet made, and is set right by the sample after it).
    const auto waiting = [&] { return test::ChildProcess::state(child.pid()) == 'S'; };
    ASSERT_TRUE(test::ChildProcess::eventually(waiting));
    const QString shell = processName(child.pid());
    ASSERT_NE(shell, QStringLiteral("sleep")) << "the script runs in its shell";

    ProcessMonitor m;
    auto list = m.sample();
    ASSERT_NE(find(list, child.pid()), nullptr);
    EXPECT_EQ(find(list, child.pid())->name, shell);

    const int go = ::open(fifo.constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(go, 0);
    ASSERT_EQ(::write(go, "\n", 1), 1);
    ::close(go);
    ASSERT_TRUE(test::ChildProcess::eventually(
        [&] { return processName(child.pid()) == QStringLiteral("sleep") && waiting(); }));
    list = m.sample();
    ASSERT_NE(find(list, child.pid()), nullptr);
    EXPECT_EQ(find(list, child.pid())->name, QStringLiteral("sleep"));
}

TEST(ProcessMonitor, UnreadableTaskIsLeftOutAndSameInstantGivesZero) {
    FakeProcessSource src;
    FakeClock clock;
    src.add(1, "/a", 0);
    src.add(2, "/hidden", 0).info = std::nullopt;
    ProcessMonitor m(src, clock);
    m.sample();
    src.setCPU(1, kSecond);
    auto list = m.sample();  // no time passed
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].pid, 1);
    EXPECT_EQ(list[0].cpuPercentOfMac, 0.0);
}

TEST(ProcessMonitor, FailedListingForgetsEverything) {
    FakeProcessSource src;
    FakeClock clock;
    src.add(1, "/a", 0);
    ProcessMonitor m(src, clock);
    m.sample();
    src.listingFails = true;
    clock.advance(1);
    EXPECT_TRUE(m.sample().empty());
    src.listingFails = false;
    src.setCPU(1, kSecond);
    clock.advance(1);
    const auto list = m.sample();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].cpuPercentOfMac, 0.0);
}

TEST(ProcessMonitor, RealProcessesIncludeThisOne) {
    ProcessMonitor m;
    m.sample();
    const auto list = m.sample();
    const auto* self = find(list, std::int32_t(ProcessSource::system().ownPID()));
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->name, QStringLiteral("test_sampling"));
    for (const auto& s : list) {
        EXPECT_GE(s.cpuPercentOfMac, 0.0);
        EXPECT_LE(s.cpuPercentOfMac, 100.0);
        EXPECT_FALSE(s.name.isEmpty());
    }
}
