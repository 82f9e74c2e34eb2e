#pragma once

#include "platform/CommandRunner.h"

#include <chrono>
#include <optional>

namespace tavimo {

// How long the app waits before it gives up on a run.
struct RunBounds {
    // A plain tool: the ones the app runs answer within seconds, and two minutes is longer
    // than systemd lets a unit take to stop.
    std::chrono::milliseconds process = std::chrono::minutes(2);
    // The administrator prompt: time to notice it and type a password (again, when
    // mistyped). Only the wait for the person: once the line runs as root it is work the
    // user allowed, and no bound cuts it.
    std::chrono::milliseconds admin = std::chrono::minutes(5);
};

// Tools started with the limits the app was started with, on no input of the app's; the
// administrator prompt through polkit's pkexec. A tool that passes its bound, or whose
// lane job is called off, is ended with all it started and fails; a tool that has exited
// is done though a program it started still holds its output. An administrator line is
// ended only while it waits at the prompt; once it runs as root a call-off stops the wait
// for it, not the line, which finishes on its own.
class LinuxCommandRunner final : public CommandRunner {
public:
    // What a tool leaves in memory at most: the first and the last part of its output,
    // what lies between is dropped (a batch's notes come last).
    static constexpr qsizetype kOutputHead = 6 << 20;
    static constexpr qsizetype kOutputTail = 2 << 20;
    // How long a tool that has exited is still read from, while a program it started
    // keeps its output open.
    static constexpr std::chrono::milliseconds kAfterExit{250};
    // The line the privileged shell writes first: from then on it runs as root.
    static constexpr char kStartedLine[] = "tavimo-admin-line-started";

    // `prompt`: the program that asks for the password and then runs its arguments as
    // root; none where the app already runs as root. By default pkexec unless the app
    // runs as root.
    explicit LinuxCommandRunner(RunBounds bounds = {}, std::optional<QString> prompt = defaultPrompt());
    static std::optional<QString> defaultPrompt();

    ProcessResult runProcess(const QString& path, const QStringList& arguments) override;
    AdminOutcome runAdmin(const QStringList& commands) override;
    bool asksForPassword() const override;

    // How one run of the privileged shell line went. `viaPrompt` is false when the
    // app already runs as root and no prompt stood in between.
    static AdminOutcome adminResult(const ProcessResult& result, bool viaPrompt);
    // The failure of an administrator line that did not end within `bound`.
    static QString adminTimeoutText(std::chrono::milliseconds bound);

private:
    enum class End { exited, timedOut, calledOff };
    struct Run {
        ProcessResult result;
        End end = End::exited;
        // Ended by the app before its end: false where it goes on (out of the app's reach
        // behind the prompt, or a line running as root, which is never cut).
        bool ended = true;
        // Whether anything of it may have run: false where it was called off before it was
        // started, or (an administrator line) ended before it wrote kStartedLine.
        bool started = true;
    };
    // A plain tool, or an administrator line run directly as root or behind the prompt.
    enum class Line { tool, asRoot, viaPrompt };
    // runProcess, with `input` (when given) on the program's standard input, ended after
    // `bound`. An administrator line is bounded only until it writes kStartedLine (which is
    // taken out of its output) and never ended after that.
    static Run run(const QString& path, const QStringList& arguments, const QByteArray* input,
                   std::chrono::milliseconds bound, Line admin = Line::tool);

    RunBounds bounds_;
    std::optional<QString> prompt_;
};

} // namespace tavimo
