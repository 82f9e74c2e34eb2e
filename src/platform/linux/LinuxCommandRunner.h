#pragma once

#include "platform/CommandRunner.h"

#include <chrono>

namespace tavimo {

// How long a run may take before it is ended and counted as a failure.
struct RunBounds {
    // A plain tool: the ones the app runs answer within seconds, and two minutes is longer
    // than systemd lets a unit take to stop.
    std::chrono::milliseconds process = std::chrono::minutes(2);
    // The administrator prompt and the line behind it: time to notice the prompt, type a
    // password (again, when mistyped) and run the batch.
    std::chrono::milliseconds admin = std::chrono::minutes(5);
};

// Tools started with the limits the app was started with; the administrator prompt
// through polkit's pkexec. A run that passes its bound, or whose lane job is called off,
// is ended with all it started and fails.
class LinuxCommandRunner final : public CommandRunner {
public:
    explicit LinuxCommandRunner(RunBounds bounds = {});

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
        // Ended by the app before its end: false where it was out of the app's reach (behind
        // the prompt, running as root), so it goes on.
        bool ended = true;
        // False where it was called off before it was started.
        bool started = true;
    };
    // runProcess, with `input` (when given) on the program's standard input, ended after `bound`.
    static Run run(const QString& path, const QStringList& arguments, const QByteArray* input,
                   std::chrono::milliseconds bound);

    RunBounds bounds_;
};

} // namespace tavimo
