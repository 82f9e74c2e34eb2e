/*
 * Runs real shell commands through the launcher and checks the rules for its callbacks: output
 * arrives in pieces, then one end, and nothing once the context object is gone. Tests collect the
 * calls in a Seen, and those that expect some wait for them with waitUntil, since they arrive
 * asynchronously.
 */
#include "platform/linux/QtProcessLauncher.h"
#include "support/WaitUntil.h"

#include <QObject>
#include <gtest/gtest.h>
#include <signal.h>

using namespace tavimo;

namespace {

// The handlers capture this, so a Seen must stay in place for as long as the launcher may still
// call them.
struct Seen {
    QByteArray output;
    int ends = 0;
    bool outputAfterEnd = false;
    ProcessLauncher::Handlers handlers() {
        return {[this](const QByteArray& data) {
                    // Sticky, so one late piece is remembered whatever follows.
                    outputAfterEnd = outputAfterEnd || ends > 0;
                    output += data;
                },
                [this] { ++ends; }};
    }
};

ToolLine shell(const QString& script) { return {QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}}; }

} // namespace

TEST(QtProcessLauncher, StreamsTheOutputThenReportsTheEndOnce) {
    QtProcessLauncher launcher;
    QObject context;
    Seen seen;
    // Standard error goes nowhere; the last piece has no line end.
    auto process = launcher.launch(shell(QStringLiteral("echo one; echo noise >&2; printf two")), &context, seen.handlers());
    ASSERT_TRUE(process);
    ASSERT_TRUE(test::waitUntil([&] { return seen.ends > 0; }));
    EXPECT_EQ(seen.output, QByteArray("one\ntwo"));
    EXPECT_EQ(seen.ends, 1);
    EXPECT_FALSE(seen.outputAfterEnd);
}

TEST(QtProcessLauncher, AToolThatCannotStartGivesNoProcess) {
    QtProcessLauncher launcher;
    QObject context;
    Seen seen;
    EXPECT_FALSE(launcher.launch({QStringLiteral("/nonexistent/tool"), {}}, &context, seen.handlers()));
    EXPECT_EQ(seen.ends, 0);
}

TEST(QtProcessLauncher, ATerminatedToolStillReportsItsEnd) {
    QtProcessLauncher launcher;
    QObject context;
    Seen seen;
    // exec puts sleep in the shell's place, so terminate reaches the sleeping program itself and
    // not a shell waiting for it.
    auto process = launcher.launch(shell(QStringLiteral("echo started; exec sleep 30")), &context, seen.handlers());
    ASSERT_TRUE(process);
    ASSERT_TRUE(test::waitUntil([&] { return !seen.output.isEmpty(); }));
    process->terminate();
    ASSERT_TRUE(test::waitUntil([&] { return seen.ends > 0; }));
    EXPECT_EQ(seen.output, QByteArray("started\n"));
}

TEST(QtProcessLauncher, AToolOutlivingItsContextIsKilledWithoutCallingBack) {
    QtProcessLauncher launcher;
    Seen seen;
    qint64 pid = 0;
    {
        QObject context;
        // exec keeps the process id, so the $$ printed by the shell is also the id of sleep.
        auto process = launcher.launch(shell(QStringLiteral("echo $$; exec sleep 30")), &context, seen.handlers());
        ASSERT_TRUE(process);
        ASSERT_TRUE(test::waitUntil([&] { return seen.output.endsWith('\n'); }));
        pid = seen.output.trimmed().toLongLong();
    }
    ASSERT_GT(pid, 0);
    // Signal 0 only tests for existence and would still succeed for a zombie, so the failure shows
    // that the process was also waited for.
    EXPECT_NE(::kill(pid_t(pid), 0), 0);  // killed and reaped
    EXPECT_EQ(seen.ends, 0);
}
