#pragma once

#include "platform/CommandRunner.h"

namespace tavimo {

// Tools started with the limits the app was started with; the administrator prompt
// through polkit's pkexec.
class LinuxCommandRunner final : public CommandRunner {
public:
    ProcessResult runProcess(const QString& path, const QStringList& arguments) override;
    AdminOutcome runAdmin(const QStringList& commands) override;

    // How one run of the privileged shell line went. `viaPrompt` is false when the
    // app already runs as root and no prompt stood in between.
    static AdminOutcome adminResult(const ProcessResult& result, bool viaPrompt);

private:
    // runProcess, with `input` (when given) on the program's standard input.
    static ProcessResult run(const QString& path, const QStringList& arguments, const QByteArray* input);
};

} // namespace tavimo
