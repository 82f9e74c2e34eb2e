/*
 * Checks that several administrator commands are sent as one request and that each command's own
 * result is recovered from the answer. runAdminBatch() puts status notes among the steps, and
 * these notes let it fill one flag per step. Some tests only look at the request the fake runner
 * recorded, some run the joined text in a real shell, and one feeds in prepared outcomes that
 * carry no notes. Without notes no step may be reported as done.
 */
#include "platform/AdminBatch.h"
#include "platform/linux/LinuxCommandRunner.h"
#include "support/FakeCommandRunner.h"

#include <gtest/gtest.h>

using namespace tavimo;
using tavimo::test::FakeCommandRunner;

namespace {

// Runs the batch for real, without privileges, the way the administrator runner
// runs it: the pieces joined with "; " in one shell.
void runForReal(FakeCommandRunner& runner) {
    // A shell given "a; b" ends with the status of the last command alone, so a failure further up
    // shows only through the notes. Running a real shell tests that the notes and the steps work
    // together as shell text.
    runner.adminHandler = [](const QStringList& pieces) {
        LinuxCommandRunner shell;
        return LinuxCommandRunner::adminResult(
            shell.runProcess(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), pieces.join(QStringLiteral("; "))}),
            false);
    };
}

// Drops the status notes and keeps the order, so tests can compare steps without depending on how
// a note is worded.
QStringList stepsOf(const QStringList& pieces) {
    QStringList steps;
    for (const QString& p : pieces)
        if (!isAdminBatchNote(p)) steps << p;
    return steps;
}

} // namespace

// With no steps there is no failure, so the batch counts as a success and the user is not prompted
// for nothing.
TEST(AdminBatch, EmptyBatchAsksNothing) {
    FakeCommandRunner runner;
    const AdminBatchResult r = runAdminBatch(runner, {});
    EXPECT_TRUE(runner.adminCalls.empty());
    EXPECT_TRUE(r.allSucceeded());
    EXPECT_FALSE(r.message);
}

TEST(AdminBatch, OnePromptCarriesEveryStepInOrder) {
    FakeCommandRunner runner;
    runAdminBatch(runner, {QStringLiteral("/bin/true"), QStringLiteral("/bin/false"), QStringLiteral("/bin/true")});
    ASSERT_EQ(runner.adminCalls.size(), 1u);
    EXPECT_EQ(stepsOf(runner.adminCalls[0]),
              (QStringList{QStringLiteral("/bin/true"), QStringLiteral("/bin/false"), QStringLiteral("/bin/true")}));
}

// A failed step does not stop the ones after it. A step may be a small script itself: "true &&
// false" and "echo oops >&2; false" each count once, by their final status, and a missing tool is
// an ordinary failure.
TEST(AdminBatch, EachStepsStatusIsNotedEvenWhenTheLastSucceeds) {
    struct Case {
        QStringList steps;
        std::vector<bool> succeeded;
    };
    const std::vector<Case> cases{
        {{"true", "true"}, {true, true}},
        {{"false", "true"}, {false, true}},
        {{"true", "echo oops >&2; false"}, {true, false}},
        {{"false", "false", "true"}, {false, false, true}},
        {{"exit_code_127_missing_tool_xyz", "true"}, {false, true}},
        {{"true && false", "true"}, {false, true}},
    };
    for (const Case& c : cases) {
        FakeCommandRunner runner;
        runForReal(runner);
        const AdminBatchResult r = runAdminBatch(runner, c.steps);
        EXPECT_EQ(r.succeeded, c.succeeded) << c.steps.join(" | ").toStdString();
        EXPECT_FALSE(r.notRun);
        // A message is present exactly when at least one step failed.
        EXPECT_EQ(r.allSucceeded(), !r.message.has_value());
    }
}

TEST(AdminBatch, FailedStepsOutputIsTheMessageWithoutTheStatusNote) {
    FakeCommandRunner runner;
    runForReal(runner);
    const AdminBatchResult r = runAdminBatch(runner, {QStringLiteral("true"), QStringLiteral("echo 'renice: 12: No such process' >&2; false")});
    // ASSERT, because the next line dereferences the message.
    ASSERT_TRUE(r.message);
    EXPECT_EQ(*r.message, QStringLiteral("renice: 12: No such process"));
}

TEST(AdminBatch, NoStepIsKnownToHaveRunWithoutTheBatchsReport) {
    struct Case {
        AdminOutcome outcome;
        QString message;
    };
    const Case cases[] = {
        {AdminOutcome::cancelled(), QStringLiteral("Cancelled.")},
        {AdminOutcome::noPrompt(), QStringLiteral("No administrator prompt is available on this system.")},
        {AdminOutcome::failed(QStringLiteral("sh: killed")), QStringLiteral("sh: killed")},
        // Its wait ended while it ran as root: not known to have run, nor known not to have.
        {AdminOutcome::unfinished(QStringLiteral("The admin step did not finish within 5 minutes.")),
         QStringLiteral("The admin step did not finish within 5 minutes.")},
    };
    for (const Case& c : cases) {
        FakeCommandRunner runner;
        runner.adminResults.push_back(c.outcome);
        // The steps are never executed here; the queued outcome answers for the whole batch.
        const AdminBatchResult r = runAdminBatch(runner, {QStringLiteral("a"), QStringLiteral("b")});
        // notRun and unfinished are opposites in these cases, both taken from mayHaveRun. The
        // caller needs the difference: after an unfinished batch the system may already have
        // changed, even though every step flag is false.
        EXPECT_EQ(r.notRun, !c.outcome.mayHaveRun) << c.message.toStdString();
        EXPECT_EQ(r.unfinished, c.outcome.mayHaveRun) << c.message.toStdString();
        EXPECT_EQ(r.noPrompt, c.outcome.kind == AdminOutcome::Kind::noPrompt) << c.message.toStdString();
        EXPECT_EQ(r.succeeded, (std::vector<bool>{false, false}));
        EXPECT_EQ(r.message, c.message);
    }
}
