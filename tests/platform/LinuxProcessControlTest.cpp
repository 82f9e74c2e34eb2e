#include "platform/linux/LinuxProcessControl.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>

#include <chrono>
#include <thread>

using namespace tavimo;
using tavimo::test::ChildProcess;

namespace {

constexpr uid_t kNobody = 65534;

// Waits for a state change that a signal causes in another process.
bool becomes(pid_t pid, bool stopped) {
    return ChildProcess::eventually([&] { return (ChildProcess::state(pid) == 'T') == stopped; });
}

} // namespace

// Where no user manager runs and the control-group tree cannot be written (an
// ordinary user on a machine without a desktop session), there is no background
// priority: the call fails, so the caller's own fallback runs.
TEST(LinuxProcessControl, NoWayToHoldBackFailsTheCall) {
    ChildProcess target({"/bin/sleep", "30"});
    const pid_t checker = ::fork();
    ASSERT_GE(checker, 0);
    if (checker == 0) {
        if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(100);
        LinuxProcessControl control(QStringLiteral("/proc"), nullptr);
        ::_exit(control.planBackground(target.pid()) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(checker, &status, 0), checker);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1 a plan without any way; 100 no drop";
}

TEST(LinuxProcessControl, NiceAppliesToTheProcessAndGoneProcessesFail) {
    ChildProcess target({"/bin/sleep", "30"});
    LinuxProcessControl control;
    ASSERT_TRUE(control.setNice(target.pid(), 10));
    errno = 0;
    EXPECT_EQ(::getpriority(PRIO_PROCESS, id_t(target.pid())), 10);
    EXPECT_EQ(control.niceValue(target.pid()), 10);
    EXPECT_TRUE(control.isAlive(target.pid()));
    const pid_t gone = target.pid();
    target.end();
    EXPECT_FALSE(control.isAlive(gone));
    EXPECT_FALSE(control.setNice(gone, 10));
    EXPECT_FALSE(control.niceValue(gone));
    EXPECT_EQ(control.pin(gone), nullptr);
}

// A process of another user that would refuse any signal from us is still alive, so
// that restoring it is not skipped.
TEST(LinuxProcessControl, AnotherUsersProcessIsAlive) {
    const pid_t checker = ::fork();
    ASSERT_GE(checker, 0);
    if (checker == 0) {
        if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(100);
        if (::kill(1, 0) == 0 || errno != EPERM) ::_exit(101);  // the premise: init refuses us
        ::_exit(LinuxProcessControl().isAlive(1) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(checker, &status, 0), checker);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1 not alive; 100 no drop; 101 signal not refused";
}

TEST(LinuxProcessControl, PinnedProcessSignalsOnlyThatProcess) {
    ChildProcess target({"/bin/sleep", "30"});
    LinuxProcessControl control;
    std::unique_ptr<PinnedProcess> pinned = control.pin(target.pid());
    ASSERT_NE(pinned, nullptr);
    EXPECT_TRUE(pinned->cpuTimeNanos().has_value());
    ASSERT_TRUE(pinned->signal(SIGSTOP));
    EXPECT_TRUE(becomes(target.pid(), true));
    ASSERT_TRUE(pinned->signal(SIGCONT));
    EXPECT_TRUE(becomes(target.pid(), false));
    target.end();
    EXPECT_FALSE(pinned->signal(SIGCONT));
    EXPECT_FALSE(pinned->cpuTimeNanos().has_value());
}

// The owner of a stopped process ends abnormally: the guard resumes the process.
TEST(LinuxProcessControl, StoppedProcessResumesWhenItsOwnerDies) {
    ChildProcess target({"/bin/sleep", "30"});
    const pid_t owner = ::fork();
    ASSERT_GE(owner, 0);
    if (owner == 0) {
        LinuxProcessControl control;
        std::unique_ptr<PinnedProcess> pinned = control.pin(target.pid());
        if (!pinned || !pinned->resumeIfOwnerEnds() || !pinned->signal(SIGSTOP)) ::_exit(1);
        ChildProcess::eventually([&] { return ChildProcess::state(target.pid()) == 'T'; });
        ::kill(::getpid(), SIGKILL);  // no destructors, no clean-up: a crash
    }
    int status = 0;
    ASSERT_EQ(::waitpid(owner, &status, 0), owner);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the owner could not set up the guard";
    EXPECT_TRUE(becomes(target.pid(), false));
}
