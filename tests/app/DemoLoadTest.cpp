#include "app/DemoLoad.h"
#include "support/ChildProcess.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace tavimo;

namespace {

// Running, and not a zombie left for its parent.
bool isRunning(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && close + 2 < text.size() && text.at(close + 2) != 'Z';
}

// The child has reached its load loop: its load threads run beside the main one.
// Before that it has not yet noted its parent, so ending the parent earlier tests nothing.
bool loadStarted(pid_t pid) {
    QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    return tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() > 1;
}

} // namespace

TEST(DemoLoad, SwitchMatchesOnlyTheExactArgument) {
    struct Case {
        std::vector<const char*> args;
        bool expected;
    };
    const std::vector<Case> cases = {
        {{"Tavimo", "--demo-load"}, true},
        {{"Tavimo", "-v", "--demo-load", "x"}, true},
        {{"Tavimo", "--demo-loads"}, false},
        {{"Tavimo", "x--demo-load"}, false},
        {{"Tavimo", "--demo-load=1"}, false},
        {{"Tavimo"}, false},
        // The program name is no argument.
        {{"--demo-load"}, false},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv;
        for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
        EXPECT_EQ(hasDemoLoadSwitch(int(argv.size()), argv.data()), c.expected) << c.args.back();
    }
}

// The real app binary started as a child among other arguments keeps running while
// its parent lives and ends with status 0 soon after the parent is killed.
TEST(DemoLoad, ChildEndsWhenItsParentEnds) {
    const QByteArray app = qgetenv("TAVIMO_BINARY_DIR") + "/Tavimo+.app/bin/tavimo";
    ASSERT_EQ(access(app.constData(), X_OK), 0) << app.constData();
    // Orphans are handed to this process, so the child's exit status can be read here.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t parent = fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        close(fds[0]);
        char* argv[] = {const_cast<char*>(app.constData()), const_cast<char*>("--verbose"),
                        const_cast<char*>("--demo-load"), const_cast<char*>("extra"), nullptr};
        pid_t child = 0;
        if (posix_spawn(&child, app.constData(), nullptr, nullptr, argv, environ) != 0) _exit(3);
        if (write(fds[1], &child, sizeof child) != sizeof child) _exit(4);
        for (;;) pause();
    }
    close(fds[1]);
    pid_t child = 0;
    ASSERT_EQ(read(fds[0], &child, sizeof child), ssize_t(sizeof child));
    close(fds[0]);

    // While the parent lives the child keeps running. A loaded machine may take a
    // while to start the app binary.
    test::ChildProcess::eventually([&] { return !isRunning(child) || loadStarted(child); });
    ASSERT_TRUE(loadStarted(child)) << "the child did not start its load";
    QThread::msleep(100);
    EXPECT_TRUE(isRunning(child)) << "the child ended while its parent was alive";
    int status = 0;

    kill(parent, SIGKILL);
    pid_t reaped;
    while ((reaped = waitpid(parent, &status, 0)) < 0 && errno == EINTR) {}
    ASSERT_EQ(reaped, parent) << strerror(errno);

    // The child looks at its parent once a second; its own busy threads and a
    // loaded machine can delay that look by seconds, so the wait is for its end.
    pid_t ended = 0;
    test::ChildProcess::eventually([&] { return (ended = waitpid(child, &status, WNOHANG)) != 0; });
    if (ended != child) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the child still ran a minute after its parent ended";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}
