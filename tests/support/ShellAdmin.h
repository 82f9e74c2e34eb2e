#pragma once

#include "platform/CommandRunner.h"
#include "platform/linux/LinuxCommandRunner.h"

#include <QStringList>

namespace tavimo::test {

// Runs the pieces of one administrator batch with the shell, as the user running the
// tests and without a prompt: the steps carried out for real against files of a test's own.
inline AdminOutcome runAdminInShell(const QStringList& pieces) {
    LinuxCommandRunner shell;
    return LinuxCommandRunner::adminResult(
        shell.runProcess(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), pieces.join(QStringLiteral("; "))}), false);
}

} // namespace tavimo::test
