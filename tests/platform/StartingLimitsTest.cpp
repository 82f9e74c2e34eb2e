/*
 * Lowers the soft open-file limit of the test process, has raiseOpenFileLimit() raise it again,
 * then starts a shell through a table of ways and compares the limit each child reports. Each
 * child writes its own limit into a file, which the loop waits for and compares with starting_.
 * The limit belongs to the whole process, so the fixture puts the former one back after the test.
 */
#include "platform/CommandRunner.h"
#include "platform/StartingLimits.h"
#include "platform/ToolPreview.h"
#include "platform/linux/LinuxCommandRunner.h"
#include "platform/linux/LinuxProcessControl.h"
#include "platform/linux/QtProcessLauncher.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"
#include "update/Relaunch.h"

#include <QFile>
#include <QObject>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string_view>

#include <sys/resource.h>
#include <unistd.h>

using namespace tavimo;

namespace {

// The app as started with a soft open-file limit below its hard one, then raised.
class StartingLimits : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before_), 0);
        if (before_.rlim_max < 256) GTEST_SKIP() << "a hard open-file limit of " << before_.rlim_max << " leaves no room";
        // Half the hard limit leaves room for raising: a hard limit of 1024 gives 512, one of
        // 524288 gives 1000.
        starting_ = std::min<rlim_t>(1000, before_.rlim_max / 2);
        // The hard limit stays as it was, since a process without privileges could not raise it
        // again afterwards.
        const rlimit low{starting_, before_.rlim_max};
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
        raised_ = raiseOpenFileLimit();
    }
    void TearDown() override { ::setrlimit(RLIMIT_NOFILE, &before_); }

    rlimit before_{};
    rlim_t starting_ = 0;
    int raised_ = 0;
};

// A shell line that writes its soft open-file limit into the file named by $0.
const QString writeLimit = QStringLiteral("ulimit -Sn > \"$0\"");

} // namespace

// Every way the app starts a program, attached or detached, with or without the
// administrator runner, gives it the limit the app was started with, while the app
// keeps the raised one.
TEST_F(StartingLimits, EveryStartedProgramGetsTheLimitTheAppWasStartedWith) {
    rlimit now{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &now), 0);
    EXPECT_EQ(now.rlim_cur, before_.rlim_max);
    // The return value is an int, so a larger or unlimited hard limit is expected as 1 << 30, that
    // is 1073741824.
    EXPECT_EQ(rlim_t(raised_), std::min<rlim_t>(before_.rlim_max, 1 << 30));

    test::TempDir dir;
    LinuxCommandRunner runner;
    QtProcessLauncher launcher;
    QObject context;
    LinuxProcessControl control;
    ToolPreview preview([](const QString& file) {
        return ToolLine{QStringLiteral("/bin/sh"), {QStringLiteral("-c"), writeLimit, file}};
    });
    const QString tree = dir.file(QStringLiteral("Tavimo+.app"));
    // The script stands in bin below the tree, so ../../ leads out of the tree to "relaunched" in
    // the temporary folder.
    const QString relauncher = dir.write(QStringLiteral("Tavimo+.app/bin/tavimo"),
                                              "#!/bin/sh\nulimit -Sn > \"$(dirname \"$0\")/../../relaunched\"\n");
    QFile::setPermissions(relauncher, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const struct {
        const char* way;
        std::function<bool(const QString& file)> start;
    } ways[] = {
        {"runner", [&](const QString& file) {
             return runner.runProcess(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), writeLimit, file}).status == 0;
         }},
        {"administrator runner", [&](const QString& file) {
             // runAdmin takes shell text rather than an argument list, so the path is quoted here
             // instead of passed as $0.
             return runner.runAdmin({QStringLiteral("ulimit -Sn > ") + shellQuote(file)}).kind == AdminOutcome::Kind::ran;
         }},
        {"launcher", [&](const QString& file) {
             return bool(launcher.launch({QStringLiteral("/bin/sh"), {QStringLiteral("-c"), writeLimit, file}}, &context,
                                         {[](const QByteArray&) {}, [] {}}));
         }},
        {"detached", [&](const QString& file) {
             return control.startDetached(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), writeLimit, file}).has_value();
         }},
        {"preview", [&](const QString& file) {
             // No result is read from show(); a preview that fails to start is noticed below, when
             // no file appears in time.
             preview.show(file, {});
             return true;
         }},
        {"relaunch", [&](const QString&) { return startRelaunchShell(tree, QStringLiteral("0")); }},
    };
    for (const auto& w : ways) {
        const QString file = w.way == std::string_view("relaunch") ? dir.file(QStringLiteral("relaunched"))
                                                                   : dir.file(QString::fromLatin1(w.way));
        // Not as root, a password prompt stands in front of the administrator runner.
        if (w.way == std::string_view("administrator runner") && ::geteuid() != 0) continue;
        ASSERT_TRUE(w.start(file)) << w.way;
        QFile written(file);
        // The redirection creates the file before ulimit writes to it, so going by existence alone
        // could read an empty file.
        ASSERT_TRUE(test::waitUntil([&] { return written.exists() && written.size() > 0; })) << w.way;
        ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << w.way;
        // Text that is no number, such as "unlimited", converts to 0, which cannot match, as
        // starting_ is at least 128.
        EXPECT_EQ(written.readAll().trimmed().toULongLong(), starting_) << w.way;
    }
}
