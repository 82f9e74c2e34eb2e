/*
 * Checks the commands that the macOS and Linux tables build, and how the tables read the system's
 * answers. Steps such as renice come as one command text, while keepAwake and traceroute come as a
 * ToolLine, a program with its argument list. The answers are supplied by the tests:
 * FakeCommandRunner gives MacCommandTable queued results, and LinuxCommandTable takes callbacks
 * for the power profile, the inhibitor list and whether a process runs. The final test instead
 * runs the Linux renice text in a real shell against a forked child.
 */
#include "platform/linux/LinuxCommandTable.h"
#include "platform/macos/MacCommandTable.h"
#include "support/ChildProcess.h"
#include "support/FakeCommandRunner.h"

#include "platform/linux/LinuxCommandRunner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using namespace tavimo;
using tavimo::test::FakeCommandRunner;

TEST(MacCommandTable, CommandTexts) {
    FakeCommandRunner runner;
    const macos::MacCommandTable mac(runner);
    EXPECT_EQ(mac.renice(-20, {10, 11}), QStringLiteral("/usr/bin/renice -n -20 -p 10 11"));
    EXPECT_EQ(mac.renice(0, {7}), QStringLiteral("/usr/bin/renice -n 0 -p 7"));
    EXPECT_EQ(mac.freeMemory(), QStringLiteral("/usr/sbin/purge"));
    EXPECT_EQ(mac.setLowPowerMode(false), QStringLiteral("/usr/bin/pmset -a lowpowermode 0"));
    EXPECT_EQ(mac.setLowPowerMode(true), QStringLiteral("/usr/bin/pmset -a lowpowermode 1"));
    EXPECT_EQ(mac.setGPUSwitch(1), QStringLiteral("/usr/bin/pmset -a gpuswitch 1"));
    EXPECT_EQ(mac.setGPUSwitch(2), QStringLiteral("/usr/bin/pmset -a gpuswitch 2"));
    EXPECT_EQ(mac.setGPUWiredLimit(57344), QStringLiteral("/usr/sbin/sysctl iogpu.wired_limit_mb=57344"));
    EXPECT_EQ(mac.setGPUWiredLimit(0), QStringLiteral("/usr/sbin/sysctl iogpu.wired_limit_mb=0"));
    // With -w, caffeinate ends when process 321 does, so the hold cannot outlast it.
    EXPECT_EQ(mac.keepAwake(321), (ToolLine{QStringLiteral("/usr/bin/caffeinate"),
                                            {"-i", "-m", "-s", "-w", "321"}}));
    EXPECT_EQ(mac.traceroute(QStringLiteral("192.0.2.7")),
              (ToolLine{QStringLiteral("/usr/sbin/traceroute"), {"-n", "-q", "1", "-w", "1", "-m", "24", "--", "192.0.2.7"}}));
    // An IPv6 address selects traceroute6 with the same arguments. The -- before the address keeps
    // it from being read as an option.
    EXPECT_EQ(mac.traceroute(QStringLiteral("2001:db8::1")),
              (ToolLine{QStringLiteral("/usr/sbin/traceroute6"), {"-n", "-q", "1", "-w", "1", "-m", "24", "--", "2001:db8::1"}}));
}

// The answer is true only when the settings list gpuswitch and the battery output names an
// internal battery. The second command is run only if the first condition holds.
TEST(MacCommandTable, GPUSwitchListingAsksForTheBatteryOnlyAfterGpuswitch) {
    struct Case {
        QString settings;
        QString battery;
        bool listed;
        std::size_t runs;
    };
    // The first row has a battery but no gpuswitch line, so its battery text must stay unread: one
    // run, not two.
    const std::vector<Case> cases{
        {"System-wide power settings:\n SleepDisabled 0\n", "-InternalBattery-0 (id=1)", false, 1},
        {"Currently in use:\n gpuswitch            2\n", "Now drawing from 'AC Power'\n", false, 2},
        {"Currently in use:\n gpuswitch            2\n",
         "Now drawing from 'AC Power'\n -InternalBattery-0 (id=4653155)\t100%; charged\n", true, 2},
    };
    for (const Case& c : cases) {
        FakeCommandRunner runner;
        // Both results are queued for every case, so an unneeded second call would succeed and
        // show up in the count below.
        runner.processResults = {{0, c.settings}, {0, c.battery}};
        EXPECT_EQ(macos::MacCommandTable(runner).powerSettingsListGPUSwitch(), c.listed) << c.settings.toStdString();
        // An assertion that stops the test, because the lines below index into calls.
        ASSERT_EQ(runner.calls.size(), c.runs);
        EXPECT_EQ(runner.calls[0].arguments, QStringList{"-g"});
        if (c.runs == 2) {
            EXPECT_EQ(runner.calls[1].arguments, (QStringList{"-g", "batt"}));
        }
    }
}

TEST(LinuxCommandTable, StandInsAndStepsWithoutEquivalent) {
    const LinuxCommandTable linux;
    // On Linux, renice -p changes a single thread, so the text lists the entries of each process's
    // task directory, whose names (%f) are the thread ids. -mindepth 1 leaves out the task
    // directory itself. Errors from find are dropped so that a process that has gone adds no id
    // and no message, and renice's own report of old and new values is dropped too.
    EXPECT_EQ(linux.renice(-20, {10, 11}),
              QStringLiteral("/usr/bin/renice -n -20 -p $(/usr/bin/find /proc/10/task /proc/11/task -mindepth 1 "
                             "-maxdepth 1 -printf '%f ' 2>/dev/null) >/dev/null"));
    // sync comes first because drop_caches frees only clean pages. The redirection needs a shell
    // to run it.
    EXPECT_EQ(linux.freeMemory(), QStringLiteral("/bin/sync && echo 1 > /proc/sys/vm/drop_caches"));
    EXPECT_EQ(linux.setLowPowerMode(false), QStringLiteral("/usr/bin/powerprofilesctl set balanced"));
    EXPECT_EQ(linux.setLowPowerMode(true), QStringLiteral("/usr/bin/powerprofilesctl set power-saver"));
    // Steps without a Linux counterpart give a result that tests as false instead of a command.
    EXPECT_FALSE(linux.setGPUSwitch(1));
    EXPECT_FALSE(linux.setGPUWiredLimit(12288));
    EXPECT_FALSE(linux.powerSettingsListGPUSwitch());
    EXPECT_FALSE(linux.excludeFromBackup(QStringLiteral("/tmp")));
    const std::optional<ToolLine> awake = linux.keepAwake(77);
    ASSERT_TRUE(awake);
    EXPECT_EQ(awake->program, QStringLiteral("/usr/bin/systemd-inhibit"));
    EXPECT_TRUE(awake->arguments.contains(QStringLiteral("--pid=77")));
    EXPECT_EQ(linux.traceroute(QStringLiteral("192.0.2.7")),
              (ToolLine{QStringLiteral("/usr/sbin/traceroute"), {"-n", "-q", "1", "-w", "1", "-m", "24", "--", "192.0.2.7"}}));
    EXPECT_EQ(linux.traceroute(QStringLiteral("2001:db8::1")),
              (ToolLine{QStringLiteral("/usr/bin/traceroute6"), {"-n", "-q", "1", "-w", "1", "-m", "24", "--", "2001:db8::1"}}));
}

// An inhibitor counts only while it runs and the system lists it as this app's.
TEST(LinuxCommandTable, KeepAwakeHoldsOnlyWhenListed) {
    const QString listed = QStringLiteral(
        "ModemManager   0 root  781 ModemManager    sleep      ModemManager needs to reset devices delay\n"
        "Tavimo+     1000 ann  4321 systemd-inhibit idle:sleep Boost                               block\n");
    struct Case {
        const char* what;
        // nullopt stands for a list that could not be read, an empty QString for one that was read
        // and has no rows.
        std::optional<QString> list;
        bool running;
        bool holds;
    };
    const std::vector<Case> cases{
        {"listed and running", listed, true, true},
        {"gone at once (no bus)", std::nullopt, false, false},
        {"running, but the list cannot be read", std::nullopt, true, false},
        {"running, never listed", QStringLiteral("ModemManager 0 root 781 ModemManager sleep x delay\n"), true, false},
        {"listed, but ended", listed, false, false},
        {"empty list", QString(), true, false},
    };
    for (const Case& c : cases) {
        int lists = 0;
        // The callbacks give, in order, the power profile, the inhibitor list and whether a
        // process runs. The list callback counts its calls, and the last one knows only process
        // 4321.
        const LinuxCommandTable table([] { return std::optional<QString>(); }, LinuxBlockTools::system(),
                                      [&] { ++lists; return c.list; },
                                      [&](std::int32_t pid) { return pid == 4321 && c.running; });
        EXPECT_EQ(table.keepAwakeHolds(4321), c.holds) << c.what;
        // An inhibitor that never shows up may be looked for repeatedly, but at most ten times, so
        // the call comes to an end.
        EXPECT_LE(lists, 10) << c.what;
    }
    EXPECT_FALSE(LinuxCommandTable::listShows(listed, 781)) << "another program's inhibitor";
    // 432 is only the beginning of 4321: the id must match as a whole number.
    EXPECT_FALSE(LinuxCommandTable::listShows(listed, 432));
}

TEST(LinuxCommandTable, OnlyThePowerSaverProfileCountsAsLowPower) {
    struct Case {
        std::optional<QString> profile;
        bool on;
    };
    const std::vector<Case> cases{
        {QStringLiteral("power-saver"), true},
        {QStringLiteral("balanced"), false},
        {QStringLiteral("performance"), false},
        {std::nullopt, false},  // the daemon does not run
    };
    for (const Case& c : cases) {
        // The profile is read through the callback, so no power daemon is needed here.
        const LinuxCommandTable table([&] { return c.profile; });
        EXPECT_EQ(table.lowPowerModeEnabled(), c.on) << c.profile.value_or(QStringLiteral("none")).toStdString();
    }
}

namespace {

// The nice value of every thread of `pid`, by thread id.
std::map<int, int> threadNices(pid_t pid) {
    std::map<int, int> nices;
    for (const QString& tid : QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // getpriority may return -1 as a real nice value, so only errno, cleared beforehand, tells
        // a failure. A thread that ended since the listing is left out.
        errno = 0;
        const int nice = ::getpriority(PRIO_PROCESS, id_t(tid.toInt()));
        if (errno == 0) nices[tid.toInt()] = nice;
    }
    return nices;
}

} // namespace

// Run for real on a process with two threads (raising a nice value needs no privilege):
// every thread gets the value, and an id that has gone fails nothing.
TEST(LinuxCommandTable, ReniceReachesEveryThread) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child stays paused in both threads and never runs on into the test framework; the
    // SIGKILL below ends it.
    if (child == 0) {
        std::thread second([] { ::pause(); });
        ::pause();
        ::_exit(0);
    }
    // The second thread starts some time after fork returns, so its entry in /proc has to be
    // waited for.
    test::ChildProcess::eventually([&] { return threadNices(child).size() >= 2; });
    ASSERT_EQ(threadNices(child).size(), 2u);

    LinuxCommandRunner shell;
    // Far above the highest process id Linux hands out, so it cannot belong to a running process.
    const int gone = 999999999;
    const ProcessResult r = shell.runProcess(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), LinuxCommandTable().renice(7, {child, gone})});
    // Read before the kill, since the thread entries in /proc go with the process.
    const std::map<int, int> nices = threadNices(child);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // renice reports failure if any id it gets is unknown, so status 0 shows that the gone process
    // never reached it.
    EXPECT_EQ(r.status, 0) << r.output.toStdString();
    EXPECT_EQ(r.output, QString()) << "nothing but errors would reach a failed batch's message";
    for (const auto& [tid, nice] : nices) EXPECT_EQ(nice, 7) << "thread " << tid;
}
