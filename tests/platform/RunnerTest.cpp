#include "platform/CommandRunner.h"
#include "platform/linux/LinuxCommandRunner.h"
#include "platform/macos/AppleScriptAdmin.h"
#include "support/HungCommand.h"
#include "support/PromptStandIn.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <future>
#include <signal.h>
#include <unistd.h>

using namespace tavimo;

TEST(RunProcess, MissingToolGivesMinusOneAndNoText) {
    LinuxCommandRunner runner;
    const ProcessResult r = runner.runProcess(QStringLiteral("/no/such/tool"), {});
    EXPECT_EQ(r.status, -1);
    EXPECT_TRUE(r.output.isEmpty());
}

TEST(RunProcess, BothStreamsArriveInOneTextInOrderWritten) {
    LinuxCommandRunner runner;
    // The writes alternate between the streams, so collecting each stream apart would lose the
    // order.
    const ProcessResult r = runner.runProcess(QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("echo one; echo two >&2; echo three; exit 3")});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.output, QStringLiteral("one\ntwo\nthree\n"));
}

TEST(RunProcess, ArgumentsPassWithoutAShell) {
    LinuxCommandRunner runner;
    // A shell would expand $HOME and try to run x; getting the text back as it stands shows that
    // none was involved.
    const ProcessResult r = runner.runProcess(QStringLiteral("/bin/echo"), {QStringLiteral("$HOME; `x` \"q\"")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, QStringLiteral("$HOME; `x` \"q\"\n"));
}

TEST(RunProcess, LargeOutputDoesNotBlock) {
    LinuxCommandRunner runner;
    // A million bytes exceed what a pipe holds by default, so the tool can end only if its output
    // is read while it runs.
    const ProcessResult r = runner.runProcess(QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("head -c 1000000 /dev/zero | tr '\\0' a")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output.size(), 1000000);
}

TEST(StringFromData, InvalidUtf8BecomesReplacementCharacters) {
    EXPECT_EQ(stringFromData(QByteArray("ok \xff\xfe end")), QString::fromUtf8("ok \uFFFD\uFFFD end"));
    EXPECT_EQ(stringFromData(QByteArray("caf\xc3\xa9")), QString::fromUtf8("café"));
    LinuxCommandRunner runner;
    // printf turns the octal \377 into the byte 0xFF, so the same conversion is checked on a
    // tool's real output.
    const ProcessResult r = runner.runProcess(QStringLiteral("/usr/bin/printf"), {QStringLiteral("a\\377b")});
    EXPECT_EQ(r.output, QString::fromUtf8("a\uFFFDb"));
}

TEST(ShellQuote, AnyTextComesBackUnchangedThroughTheShell) {
    LinuxCommandRunner runner;
    const QStringList values = {
        QStringLiteral("plain"), QStringLiteral("with space"), QStringLiteral("it's"),
        QStringLiteral("$(touch /tmp/tavimo-pwned)"), QStringLiteral("a;b|c&d"), QStringLiteral("\"quoted\" \\ back"),
        QStringLiteral("'; rm -rf / #"), QString(), QStringLiteral("new\nline"),
    };
    for (const QString& v : values) {
        // printf %s adds no line end, so the output can be compared with the value exactly.
        const ProcessResult r = runner.runProcess(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("printf %s ") + shellQuote(v)});
        EXPECT_EQ(r.output, v) << v.toStdString();
    }
}

TEST(RunAdmin, ResultTable) {
    using Kind = AdminOutcome::Kind;
    struct Case { ProcessResult run; bool viaPrompt; Kind kind; std::optional<QString> message; };
    // Statuses 126 and 127 speak for the prompt only when one was used: 126 is a cancel with
    // viaPrompt and a plain failure without. A failure's message is the output without its line
    // end, or the stock sentence when there is none; the output of a successful run gives no
    // message.
    const std::vector<Case> cases = {
        {{0, QStringLiteral("noise")}, true, Kind::ran, std::nullopt},
        {{126, {}}, true, Kind::cancelled, QStringLiteral("Cancelled.")},
        {{127, {}}, true, Kind::noPrompt, QStringLiteral("No administrator prompt is available on this system.")},
        {{-1, {}}, true, Kind::noPrompt, QStringLiteral("No administrator prompt is available on this system.")},
        {{1, QStringLiteral("renice: 99: No such process\n")}, true, Kind::failed, QStringLiteral("renice: 99: No such process")},
        {{1, {}}, true, Kind::failed, QStringLiteral("An admin step failed.")},
        {{126, {}}, false, Kind::failed, QStringLiteral("An admin step failed.")},
        {{2, QStringLiteral("boom")}, false, Kind::failed, QStringLiteral("boom")},
    };
    for (const Case& c : cases) {
        const AdminOutcome outcome = LinuxCommandRunner::adminResult(c.run, c.viaPrompt);
        EXPECT_EQ(outcome.kind, c.kind) << c.run.status;
        EXPECT_EQ(outcome.message(), c.message) << c.run.status;
    }
}

TEST(RunAdmin, EmptyListAsksNothing) {
    LinuxCommandRunner runner;
    EXPECT_EQ(runner.runAdmin({}), AdminOutcome::ran());
}

TEST(RunAdmin, ALineLongerThanOneArgumentMayBeStillRunsWhole) {
    if (::geteuid() != 0) GTEST_SKIP() << "without root the line would go to the password prompt";
    // About 300 KiB: more than Linux lets one argument hold.
    QStringList commands;
    // The assignments supply the length, and n records how far the shell got: 19999 means that the
    // last one was executed.
    for (int i = 0; i < 20000; ++i) commands << QStringLiteral("n=%1").arg(i);
    // read fails when standard input has nothing left, and that triggers the message; leftover
    // text would make it succeed and stay silent. Status 3 makes the outcome a failure, the kind
    // that carries the output in its message.
    commands << QStringLiteral("read extra || echo \"ran to $n, nothing left to read\" >&2; exit 3");
    const AdminOutcome outcome = LinuxCommandRunner().runAdmin(commands);
    EXPECT_EQ(outcome.kind, AdminOutcome::Kind::failed);
    EXPECT_EQ(outcome.message(), QStringLiteral("ran to 19999, nothing left to read"));
}

TEST(AppleScriptAdmin, SourceEscapesTheLineForTheLiteral) {
    // Two commands become one line joined by a semicolon, inside a single AppleScript string
    // literal.
    EXPECT_EQ(macos::adminScriptSource({QStringLiteral("renice -20 -p 12"), QStringLiteral("purge")}),
              QStringLiteral("do shell script \"renice -20 -p 12; purge\" with administrator privileges"));
    // Inside the literal backslashes are doubled and quotes get a backslash, so a\b is written as
    // a\\b.
    EXPECT_EQ(macos::adminScriptSource({QStringLiteral("echo \"a\\b\"")}),
              QStringLiteral("do shell script \"echo \\\"a\\\\b\\\"\" with administrator privileges"));
}

TEST(AppleScriptAdmin, ErrorTable) {
    EXPECT_EQ(macos::adminResultFromError(false, std::nullopt, std::nullopt), AdminOutcome::ran());
    EXPECT_EQ(macos::adminResultFromError(true, -128, QStringLiteral("User canceled.")), AdminOutcome::cancelled());
    EXPECT_EQ(macos::adminResultFromError(true, -128, QStringLiteral("User canceled.")).message(), QStringLiteral("Cancelled."));
    EXPECT_EQ(macos::adminResultFromError(true, 1, QStringLiteral("boom")).message(), QStringLiteral("boom"));
    EXPECT_EQ(macos::adminResultFromError(true, 1, QString()).message(), QString()) << "a message text is kept as it is";
    // Only an absent message is replaced by the stock sentence.
    EXPECT_EQ(macos::adminResultFromError(true, 1, std::nullopt).message(), QStringLiteral("An admin step failed."));
}

// A tool that never ends, or an administrator prompt nobody answers, is ended with all it
// started once its bound has passed, and fails as a failure (a tool as one that could not
// run; the line behind the prompt as one that did not run at all).
TEST(RunBounds, ALineThatNeverEndsIsEndedAfterItsBoundAndFails) {
    const std::chrono::milliseconds bound(300);
    // The rows differ in how the command hangs. beside picks hung.besideLine() over the plain
    // line, and longLine puts 20000 assignments in front of the admin line.
    struct Case {
        const char* name;
        bool admin;
        bool beside;
        bool longLine;
    };
    const std::vector<Case> cases = {
        {"tool", false, false, false},
        {"tool whose shell waits for what it started", false, true, false},
        {"admin line behind a prompt nobody answers", true, false, false},
        {"admin line longer than one argument behind a prompt nobody answers", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::HungCommand hung;
        test::PromptStandIn prompt;
        LinuxCommandRunner runner({.process = bound, .admin = bound}, prompt.program());
        const QString line = c.beside ? hung.besideLine() : hung.line();
        if (c.admin) {
            QStringList commands;
            if (c.longLine)
                for (int i = 0; i < 20000; ++i) commands << QStringLiteral("n=%1").arg(i);
            commands << line;
            EXPECT_EQ(runner.runAdmin(commands), AdminOutcome::failed(LinuxCommandRunner::adminTimeoutText(bound)));
            EXPECT_FALSE(hung.pid(std::chrono::milliseconds(0))) << "the line ran though the prompt was never answered";
            const std::optional<pid_t> asked = prompt.pid(std::chrono::milliseconds(0));
            ASSERT_TRUE(asked) << "the prompt was never shown";
            // Signal 0 sends nothing and fails once the process is gone.
            EXPECT_NE(::kill(*asked, 0), 0) << "the prompt was left up";
        } else {
            EXPECT_EQ(runner.runProcess(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), line}), ProcessResult{});
        }
        // A shell that had not yet written its id had started nothing either.
        if (const std::optional<pid_t> pid = hung.pid(std::chrono::milliseconds(0))) {
            EXPECT_TRUE(test::HungCommand::groupEnds(*pid)) << "left running after its bound";
        }
    }
}

// The bound is for the person at the prompt. Once the line runs as root it is work the
// user allowed: it runs to its end, however long that takes, and is reported as it ended.
TEST(RunBounds, NoBoundCutsALineThatRunsAsRoot) {
    const std::chrono::milliseconds bound(300);
    for (const bool viaPrompt : {true, false}) {
        SCOPED_TRACE(viaPrompt ? "behind the prompt" : "run as root without a prompt");
        if (!viaPrompt && ::geteuid() != 0) {
            // Not GTEST_SKIP, which would return from the test and mark the whole of it skipped,
            // including the prompt half that has already run.
            std::printf("skipped the line run as root: the tests do not run as root\n");
            continue;
        }
        test::PromptStandIn prompt;
        const QString started = prompt.file(QStringLiteral("started"));
        const QString done = prompt.file(QStringLiteral("done"));
        // Two marker files with a gate between them: started appears when the line begins, done
        // only if it goes on after the gate.
        const QStringList line{QStringLiteral("touch ") + shellQuote(started), prompt.waitAtGate(),
                               QStringLiteral("touch ") + shellQuote(done)};
        // runAdmin blocks until the line ends, so it runs on another thread while this one answers
        // the prompt and opens the gate.
        auto running = std::async(std::launch::async, [&] {
            LinuxCommandRunner runner({.process = bound, .admin = bound},
                                      viaPrompt ? std::optional<QString>(prompt.program()) : std::nullopt);
            return runner.runAdmin(line);
        });
        // Also stops when runAdmin has returned, so a line that ends too early fails the checks
        // below and does not hang the test.
        auto until = [&](const std::function<bool()>& done) {
            while (!done() && running.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {}
        };
        if (viaPrompt) until([&] { return prompt.answer(); });
        until([&] { return QFile::exists(started); });
        ASSERT_TRUE(QFile::exists(started)) << "the line never started";
        // Well past the bound, the line still runs and is still waited for.
        const bool cut = running.wait_for(bound * 3) == std::future_status::ready;
        // The gate is opened before cut is checked, since the line must end for running.get() to
        // return.
        until([&] { return prompt.openGate(); });
        EXPECT_FALSE(cut) << "the bound cut the line part way";
        EXPECT_EQ(running.get(), AdminOutcome::ran());
        EXPECT_TRUE(QFile::exists(done)) << "the line did not run to its end";
    }
}

// A tool is done when it exits, though a program it started keeps its output open (that
// program is left alone: the caller may rely on it); a tool reads nothing of the app's
// (the app's own standard input here never ends); its output is kept within a cap, the
// head and the end.
TEST(RunProcess, AToolIsDoneAtItsExitReadsNothingOfTheAppsAndIsKeptWithinACap) {
    // 20 seconds are far below the 1000 of the sleeping program, so a runner that waited for the
    // output to close would hit this bound and not return status 3.
    LinuxCommandRunner runner({.process = std::chrono::seconds(20)});
    test::TempDir dir;
    const QString leftPid = dir.file(QStringLiteral("left"));
    // The app's standard input: a pipe that nothing is written to and that stays open.
    int stdinPipe[2];
    // The write end stays open in this process, so a read from the pipe never sees the end of
    // input: a cat that inherited it would hang until the bound.
    ASSERT_EQ(::pipe(stdinPipe), 0);
    const int savedStdin = ::dup(STDIN_FILENO);
    ::dup2(stdinPipe[0], STDIN_FILENO);
    struct Case {
        const char* name;
        QString line;
        std::function<void(const ProcessResult&)> check;
    };
    // In the first row $! is the id of the background sleep, saved to a file so that the test can
    // find and end it later.
    const Case cases[] = {
        {"exits while what it started holds the output",
         QStringLiteral("echo hi; sleep 1000 & echo $! > %1; exit 3").arg(shellQuote(leftPid)),
         [](const ProcessResult& r) { EXPECT_EQ(r, (ProcessResult{3, QStringLiteral("hi\n")})); }},
        {"reads its standard input", QStringLiteral("cat; echo end"),
         [](const ProcessResult& r) { EXPECT_EQ(r, (ProcessResult{0, QStringLiteral("end\n")})); }},
        {"prints 20 MB", QStringLiteral("head -c 20000000 /dev/zero | tr '\\0' a; echo; echo END"),
         [](const ProcessResult& r) {
             EXPECT_EQ(r.status, 0);
             // The size is exactly head plus tail, so nothing is inserted where the middle was cut
             // out.
             EXPECT_EQ(r.output.size(), LinuxCommandRunner::kOutputHead + LinuxCommandRunner::kOutputTail);
             EXPECT_TRUE(r.output.startsWith(QStringLiteral("aaaa")));
             EXPECT_TRUE(r.output.endsWith(QStringLiteral("aaaa\nEND\n")));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The checks use EXPECT, which does not leave the test, so standard input is put back
        // below even after a failed row.
        c.check(runner.runProcess(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), c.line}));
    }
    ::dup2(savedStdin, STDIN_FILENO);
    ::close(savedStdin);
    ::close(stdinPipe[0]);
    ::close(stdinPipe[1]);
    QFile left(leftPid);
    ASSERT_TRUE(left.open(QIODevice::ReadOnly));
    const pid_t pid = pid_t(left.readAll().trimmed().toInt());
    ASSERT_GT(pid, 0);
    // Here signal 0 must succeed: the sleep is still running, and the test itself kills it
    // afterwards.
    EXPECT_EQ(::kill(pid, 0), 0) << "what the tool started was ended";
    ::kill(pid, SIGKILL);
}

TEST(RunBounds, TheAdminTimeoutSaysTheBound) {
    using std::chrono::milliseconds;
    // Whole minutes are given in minutes, other bounds in seconds: 90 seconds is not a whole
    // number of minutes. 300 ms reads as 1 second, not 0, and a count of one takes the singular.
    const std::vector<std::pair<milliseconds, QString>> cases = {
        {std::chrono::minutes(5), QStringLiteral("The admin step did not finish within 5 minutes.")},
        {std::chrono::minutes(1), QStringLiteral("The admin step did not finish within 1 minute.")},
        {std::chrono::seconds(90), QStringLiteral("The admin step did not finish within 90 seconds.")},
        {std::chrono::seconds(1), QStringLiteral("The admin step did not finish within 1 second.")},
        {milliseconds(300), QStringLiteral("The admin step did not finish within 1 second.")},
    };
    for (const auto& [bound, text] : cases) EXPECT_EQ(LinuxCommandRunner::adminTimeoutText(bound), text) << bound.count();
}
