/*
 * Builds the AppleScript source for shell commands run as administrator, and maps the script's
 * error to an outcome.
 */
#include "platform/macos/AppleScriptAdmin.h"

namespace tavimo::macos {

QString adminScriptSource(const QStringList& commands) {
    // With ";" a command that fails does not by itself stop the next one.
    QString line = commands.join(QStringLiteral("; "));
    // Backslashes first, or the quotes' own escapes would be doubled too.
    line.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    line.replace(QLatin1String("\""), QLatin1String("\\\""));
    return QStringLiteral("do shell script \"") + line + QStringLiteral("\" with administrator privileges");
}

AdminOutcome adminResultFromError(bool failed, std::optional<int> errorNumber,
                                  const std::optional<QString>& errorMessage) {
    if (!failed) return AdminOutcome::ran();
    // A failure without a number counts as failed, not as cancelled.
    if (errorNumber && *errorNumber == -128) return AdminOutcome::cancelled();
    return AdminOutcome::failed(errorMessage);
}

} // namespace tavimo::macos
