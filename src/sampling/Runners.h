#pragma once

#include "platform/CommandRunner.h"

namespace tavimo {

// The program's two ways to run a tool. Both block; call runProcess off the main
// thread unless the caller must wait anyway.
inline ProcessResult runProcess(const QString& path, const QStringList& arguments) {
    return CommandRunner::current().runProcess(path, arguments);
}

// Joins `commands` with "; " into one shell line run behind one administrator
// prompt. None = success or nothing to do; "Cancelled." = prompt dismissed.
inline std::optional<QString> runAdmin(const QStringList& commands) {
    if (commands.isEmpty()) return std::nullopt;
    return CommandRunner::current().runAdmin(commands);
}

inline const QString& cancelledText() {
    static const QString text = QStringLiteral("Cancelled.");
    return text;
}

} // namespace tavimo
