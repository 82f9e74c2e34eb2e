#include "app/AppDelegate.h"
#include "platform/QuitSignals.h"
#include "support/AppModelFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

using namespace tavimo;
using namespace tavimo::test;

namespace {

// Lets queued work run until `done` holds or two seconds have passed.
template <class Pred>
bool processEventsUntil(Pred done) {
    QDeadlineTimer deadline(2000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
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
        if (entry.startsWith("HOME=") || entry.startsWith("XDG_RUNTIME_DIR=") || entry.startsWith("QT_QPA_PLATFORM=") ||
            entry.startsWith("XDG_CONFIG_HOME="))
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
    // The app is up once it answers for later copies.
    const QString socket = runtime.file(QStringLiteral("Tavimo.sock"));
    const bool up = processEventsUntil([&] { return QFileInfo::exists(socket); });
    kill(pid, SIGTERM);
    int status = 0;
    QDeadlineTimer deadline(5000);
    pid_t ended = 0;
    while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && !deadline.hasExpired()) QThread::msleep(20);
    if (ended != pid) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the app did not end after SIGTERM";
    }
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
