#include "app/AppDelegate.h"
#include "platform/QuitSignals.h"
#include "support/AppModelFixture.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSocketNotifier>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace tavimo;
using namespace tavimo::test;

namespace {

// Only a hung app reaches this; every wait below ends on an event.
constexpr int outerBoundMs = 120'000;

// Lets queued work run until `done` holds, each turn woken by an event.
template <class Pred>
bool processEventsUntil(Pred done) {
    QTimer bound;
    bound.setSingleShot(true);
    bound.start(outerBoundMs);
    while (!done() && bound.isActive()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

} // namespace

TEST(Quit, EachQuitSignalRunsTheQuitWork) {
    for (const int signo : {SIGTERM, SIGINT, SIGHUP}) {
        AppModelFixture f;
        auto model = f.make();
        f.processes.add(77, "/x/boosted");
        model->setBoostedPIDs({77});
        bool ran = false;
        QuitSignals::install([&] {
            AppDelegate::applicationWillTerminate(*model);
            ran = true;
        });
        ASSERT_EQ(raise(signo), 0);
        ASSERT_TRUE(processEventsUntil([&] { return ran; })) << signo;
        using C = FakeProcessControl::Change;
        EXPECT_EQ(f.control.changes, (std::vector<C>{{77, C::nice, 0}})) << signo;
    }
    QuitSignals::install({});
}

// The real app ends in order on SIGTERM (its quit work runs and it exits with
// status 0) instead of being killed by the signal.
TEST(Quit, RunningAppQuitsInOrderOnSigterm) {
    const QByteArray app = qgetenv("TAVIMO_BINARY_DIR") + "/Tavimo+.app/bin/tavimo";
    ASSERT_TRUE(QFileInfo(QString::fromLocal8Bit(app)).isExecutable()) << app.constData();
    TempDir home;
    TempDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    std::vector<QByteArray> env;
    for (char** e = environ; *e; ++e) {
        const QByteArray entry(*e);
        // The app gets a home of its own, and every XDG folder follows it there.
        if (entry.startsWith("HOME=") || entry.startsWith("XDG_RUNTIME_DIR=") || entry.startsWith("QT_QPA_PLATFORM=") ||
            (entry.startsWith("XDG_") && entry.contains("_HOME=")))
            continue;
        env.push_back(entry);
    }
    env.push_back("HOME=" + home.path().toLocal8Bit());
    env.push_back("XDG_RUNTIME_DIR=" + runtime.path().toLocal8Bit());
    env.push_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> envp;
    for (QByteArray& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(app.constData()), nullptr};

    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, app.constData(), nullptr, nullptr, argv, envp.data()), 0);
    const int exited = int(syscall(SYS_pidfd_open, pid, 0));
    ASSERT_GE(exited, 0) << "pidfd_open: " << std::strerror(errno);
    // The app is up once it answers for later copies: its socket shows in the runtime
    // folder, after its signal handlers are in place. Waited for by the folder's change
    // or the app's end, however long a loaded machine takes to start it.
    const QString socket = runtime.file(QStringLiteral("Tavimo.sock"));
    bool up = QFileInfo::exists(socket);
    if (!up) {
        QEventLoop loop;
        QFileSystemWatcher folder({runtime.path()});
        QObject::connect(&folder, &QFileSystemWatcher::directoryChanged, &loop, [&] {
            if (QFileInfo::exists(socket)) loop.quit();
        });
        QSocketNotifier ended(exited, QSocketNotifier::Read);
        QObject::connect(&ended, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
        QTimer::singleShot(outerBoundMs, &loop, &QEventLoop::quit);
        if (!QFileInfo::exists(socket)) loop.exec();
        up = QFileInfo::exists(socket);
    }
    kill(pid, SIGTERM);
    pollfd end{exited, POLLIN, 0};
    const bool ended = poll(&end, 1, outerBoundMs) == 1;
    close(exited);
    int status = 0;
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the app did not end after SIGTERM";
    }
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(up) << "the app never came up";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(AppDelegate, ShowInDock) {
    struct Case {
        const char* what;
        std::optional<QVariant> stored;
        bool shown;
    };
    const std::vector<Case> cases = {
        {"missing", std::nullopt, true},
        {"true", QVariant(true), true},
        {"false", QVariant(false), false},
        {"a text", QVariant(QStringLiteral("no")), true},
        {"a number", QVariant(0), true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        Defaults defaults(dir.file(QStringLiteral("d.ini")));
        if (c.stored) defaults.setValue(QStringLiteral("showInDock"), *c.stored);
        EXPECT_EQ(AppDelegate::showInDock(defaults), c.shown) << c.what;
    }
}
