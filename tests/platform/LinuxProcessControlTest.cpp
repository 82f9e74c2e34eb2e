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

int ioprioClass(pid_t pid) {
    const long value = ::syscall(SYS_ioprio_get, 1, pid);
    return value < 0 ? -1 : int(value >> 13);
}

// Waits (briefly) for a state change that a signal causes in another process.
bool becomes(pid_t pid, bool stopped) {
    for (int i = 0; i < 200; ++i) {
        if ((ChildProcess::state(pid) == 'T') == stopped) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

} // namespace

// The point of this form of background priority: its owner can set it and take it
// back again without any privilege.
TEST(LinuxProcessControl, BackgroundPriorityIsUndoneWithoutPrivileges) {
    const bool root = ::geteuid() == 0;
    ChildProcess target(root ? QList<QByteArray>{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                                 "--clear-groups", "/bin/sleep", "30"}
                             : QList<QByteArray>{"/bin/sleep", "30"});
    ASSERT_GT(target.pid(), 0);
    // Let setpriv hand over to sleep before the uid is relied on.
    for (int i = 0; i < 200 && ChildProcess::state(target.pid()) != 'S'; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    const pid_t checker = ::fork();
    ASSERT_GE(checker, 0);
    if (checker == 0) {
        if (root && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(100);
        LinuxProcessControl control;
        int failures = 0;
        if (!control.setBackground(target.pid(), true)) failures |= 1;
        if (::sched_getscheduler(target.pid()) != SCHED_BATCH || ioprioClass(target.pid()) != 3) failures |= 2;
        if (!control.setBackground(target.pid(), false)) failures |= 4;
        if (::sched_getscheduler(target.pid()) != SCHED_OTHER || ioprioClass(target.pid()) != 0) failures |= 8;
        ::_exit(failures);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(checker, &status, 0), checker);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "bit 1 set, 2 state, 4 clear, 8 state after clear; 100 no drop";
}

TEST(LinuxProcessControl, NiceAppliesToTheProcessAndGoneProcessesFail) {
    ChildProcess target({"/bin/sleep", "30"});
    LinuxProcessControl control;
    ASSERT_TRUE(control.setNice(target.pid(), 10));
    errno = 0;
    EXPECT_EQ(::getpriority(PRIO_PROCESS, id_t(target.pid())), 10);
    EXPECT_TRUE(control.isAlive(target.pid()));
    const pid_t gone = target.pid();
    target.end();
    EXPECT_FALSE(control.isAlive(gone));
    EXPECT_FALSE(control.setNice(gone, 10));
    EXPECT_FALSE(control.setBackground(gone, true));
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
        for (int i = 0; i < 200 && ChildProcess::state(target.pid()) != 'T'; ++i) ::usleep(5000);
        ::kill(::getpid(), SIGKILL);  // no destructors, no clean-up: a crash
    }
    int status = 0;
    ASSERT_EQ(::waitpid(owner, &status, 0), owner);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the owner could not set up the guard";
    EXPECT_TRUE(becomes(target.pid(), false));
}
