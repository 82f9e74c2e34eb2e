#include "boost/CPULimiter.h"
#include "boost/ChangeJournal.h"
#include "platform/ProcessControl.h"
#include "platform/ProcessSource.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <sys/prctl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

using namespace tavimo;
using tavimo::test::ChildProcess;
using namespace std::chrono_literals;

TEST(CPULimiterController, Table) {
    struct Case {
        const char* what;
        double fraction, used, limit, cores;
        double next;
    };
    const std::vector<Case> cases{
        // One busy core on 8 with a 60 % cap: the target of 4.8 cores is above its use.
        {"under the cap stays free", 1.0, 1.0, 0.60, 8, 1.0},
        // 8 of 8 cores with a 45 % cap: halfway from 1 to 0.45.
        {"first slice of a full load", 1.0, 8.0, 0.45, 8, 0.725},
        {"settles at the cap", 0.45, 0.45 * 8, 0.45, 8, 0.45},
        {"overshoot pulls down", 0.5, 6.0, 0.25, 8, 0.5 * (0.25 * 8 * 0.5 / 6.0) + 0.25},
        {"never below the floor", 0.03, 8.0, 0.001, 8, CPULimiter::minRunFraction},
        {"idle process grows back", 0.3, 0.01, 0.25, 8, 0.35},
        {"idle growth stops at 1", 0.98, 0.0, 0.25, 8, 1.0},
        {"just above idle is measured", 0.5, 0.0101, 0.5, 2, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(CPULimiter::nextRunFraction(c.fraction, c.used, c.limit, c.cores), c.next, 1e-9) << c.what;

    // From idle to free running within 20 slices (2 s).
    double f = CPULimiter::minRunFraction;
    int slices = 0;
    while (f < 1.0) {
        f = CPULimiter::nextRunFraction(f, 0.0, 0.5, 8);
        ++slices;
    }
    EXPECT_EQ(slices, 20);
}

TEST(CPULimiterController, ConvergesOnAFullyBusyMachine) {
    // A process that would use every core, at f of its free use per slice.
    double f = 1.0;
    for (int i = 0; i < 40; ++i) f = CPULimiter::nextRunFraction(f, f * 8, 0.45, 8);
    EXPECT_NEAR(f, 0.45, 1e-3);
}

TEST(CPULimiter, NothingStartsUntilStartAndAGoneProcessGetsNoLimiter) {
    ChildProcess child({"/bin/sleep", "30"});
    CPULimiter limiter(child.pid(), 50);
    EXPECT_FALSE(limiter.isRunning());
    EXPECT_EQ(limiter.limitPercent(), 50);
    limiter.setLimitPercent(30);
    EXPECT_EQ(limiter.limitPercent(), 30);

    const pid_t gone = child.pid();
    child.end();
    CPULimiter late(gone, 50);
    late.start();
    EXPECT_FALSE(late.isRunning());
}

namespace {

double cpuSeconds(pid_t pid) {
    clockid_t clock{};
    timespec ts{};
    if (::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &ts) != 0) return -1;
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Cores used by `pid` over `span` of wall time.
double coresUsed(pid_t pid, std::chrono::milliseconds span) {
    const double before = cpuSeconds(pid);
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(span);
    const double after = cpuSeconds(pid);
    return (after - before) / std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Waits for `condition` (a state another process or thread reaches).
template <class F>
bool eventually(F condition) {
    return ChildProcess::eventually(condition);
}

} // namespace

// One real busy process, capped to a fifth of a core. On a loaded machine a slice
// can stretch and one measuring window can catch the controller off its mark, so the
// cap must show in one of several windows; uncapped, the process would use a whole
// core in every one of them.
TEST(CPULimiter, CapsARealProcessAndAlwaysLeavesItRunning) {
    ChildProcess child(ChildProcess::busyLoop());
    ASSERT_GT(child.pid(), 0);
    const double cores = double(std::max(1, ProcessSource::system().activeProcessorCount()));
    CPULimiter limiter(child.pid(), 20.0 / cores);
    limiter.start();
    ASSERT_TRUE(limiter.isRunning());

    double used = 1.0;
    for (int window = 0; window < 20 && used >= 0.55; ++window) used = coresUsed(child.pid(), 500ms);
    EXPECT_LT(used, 0.55) << "uncapped it would use a whole core";
    // Capped, it still runs part of every slice: its CPU time keeps growing.
    const double before = cpuSeconds(child.pid());
    EXPECT_TRUE(eventually([&] { return cpuSeconds(child.pid()) > before + 0.01; }))
        << "it must still run at least part of every slice";

    // Catch the process in the stopped part of a slice, then stop the limiter there.
    EXPECT_TRUE(eventually([&] { return ChildProcess::state(child.pid()) == 'T'; }))
        << "a capped process spends most of each slice stopped";
    limiter.stop();
    EXPECT_FALSE(limiter.isRunning());
    EXPECT_NE(ChildProcess::state(child.pid()), 'T');
    // Over the next slices the loop ends and never stops the process again.
    for (int i = 0; i < 60; ++i) {
        ASSERT_NE(ChildProcess::state(child.pid()), 'T') << "stopped again after stop() returned";
        std::this_thread::sleep_for(5ms);
    }
}

// A process that has ended but is not reaped yet still takes signals: the limiter
// must see it as gone all the same.
TEST(CPULimiter, EndsWhenTheProcessIsAZombie) {
    ChildProcess child({"/bin/sh", "-c", "i=0; while [ $i -lt 20000 ]; do i=$((i+1)); done"});
    CPULimiter limiter(child.pid(), 50.0);
    limiter.start();
    ASSERT_TRUE(eventually([&] { return ChildProcess::state(child.pid()) == 'Z'; }));
    EXPECT_TRUE(eventually([&] { return !limiter.isRunning(); }));
}

TEST(CPULimiter, ThreadNameShowsTheWholePidOrNone) {
    EXPECT_EQ(CPULimiter::threadName(1234), "CPULimiter 1234");
    EXPECT_EQ(CPULimiter::threadName(4194304), "CPULimiter");
    EXPECT_EQ(CPULimiter::threadName(12345), "CPULimiter");
}

TEST(CPULimiter, EndsByItselfWhenTheProcessExits) {
    ChildProcess child(ChildProcess::busyLoop());
    CPULimiter limiter(child.pid(), 10.0);
    limiter.start();
    std::this_thread::sleep_for(250ms);
    ASSERT_TRUE(limiter.isRunning());
    child.end();
    EXPECT_TRUE(eventually([&] { return !limiter.isRunning(); }));
}

// The app dies while the limiter holds the process stopped: the process runs again.
TEST(CPULimiter, AbnormalEndOfTheOwnerResumesTheProcess) {
    ChildProcess target(ChildProcess::busyLoop());
    const pid_t owner = ::fork();
    ASSERT_GE(owner, 0);
    if (owner == 0) {
        CPULimiter limiter(target.pid(), 1.0);
        limiter.start();
        eventually([&] { return ChildProcess::state(target.pid()) == 'T'; });
        if (ChildProcess::state(target.pid()) != 'T') ::_exit(1);
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(owner, &status, 0), owner);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the owner never caught the process stopped";
    EXPECT_TRUE(eventually([&] { return ChildProcess::state(target.pid()) != 'T'; }));
    // And it stays running: nothing is left that could stop it again.
    std::this_thread::sleep_for(150ms);
    EXPECT_NE(ChildProcess::state(target.pid()), 'T');
}

namespace {

// Kills every process named `name`, as `pkill -9 -x name` would.
void killByName(const QByteArray& name) {
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const int pid = entry.toInt(&ok);
        if (!ok) continue;
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name) ::kill(pid, SIGKILL);
    }
}

} // namespace

// A kill of the app by its name (pkill -9, killall -9) while the limiter holds the
// process stopped: the guard has a name of its own, outlives it, and resumes the process.
TEST(CPULimiter, KillByTheAppsNameResumesTheProcess) {
    ChildProcess target(ChildProcess::busyLoop());
    const QByteArray name = QByteArray("tvm-owner-") + QByteArray::number(::getpid() % 100000);
    const pid_t owner = ::fork();
    ASSERT_GE(owner, 0);
    if (owner == 0) {
        ::prctl(PR_SET_NAME, name.constData(), 0, 0, 0);
        CPULimiter limiter(target.pid(), 1.0);
        limiter.start();
        eventually([&] { return ChildProcess::state(target.pid()) == 'T'; });
        if (ChildProcess::state(target.pid()) != 'T') ::_exit(1);
        killByName(name);
        ::_exit(2);  // not reached: the kill took this process too
    }
    int status = 0;
    ASSERT_EQ(::waitpid(owner, &status, 0), owner);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the owner never caught the process stopped, or outlived its kill";
    EXPECT_TRUE(eventually([&] { return ChildProcess::state(target.pid()) != 'T'; }))
        << "the process must run again";
}

// While it runs, the limiter's stopped process is on the journal; once it ends, not.
TEST(CPULimiter, JournalHoldsTheStoppedProcessWhileItRuns) {
    test::TempDir dir;
    ChangeJournal journal(dir.file(QStringLiteral("j.json")), QStringLiteral("boot"));
    ChildProcess child(ChildProcess::busyLoop());
    {
        CPULimiter limiter(child.pid(), 10.0, ProcessControl::system(), ProcessSource::system(), &journal);
        limiter.start();
        const std::vector<ProcessChange> entries = journal.entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].pid, child.pid());
        EXPECT_EQ(entries[0].kind, ProcessChange::Kind::stopped);
        EXPECT_EQ(entries[0].startTime, ProcessSource::system().info(child.pid())->startTime);
        limiter.stop();
        EXPECT_TRUE(journal.entries().empty());
    }
}
