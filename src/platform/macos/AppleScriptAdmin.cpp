#include "platform/macos/AppleScriptAdmin.h"

namespace tavimo::macos {

QString adminScriptSource(const QStringList& commands) {
    QString line = commands.join(QStringLiteral("; "));
    // Backslashes first, or the quotes' own escapes would be doubled too.
    line.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    line.replace(QLatin1String("\""), QLatin1String("\\\""));
    return QStringLiteral("do shell script \"") + line + QStringLiteral("\" with administrator privileges");
}

std::optional<QString> adminResultFromError(bool failed, std::optional<int> errorNumber,
                                            const std::optional<QString>& errorMessage) {
    if (!failed) return std::nullopt;
    if (errorNumber && *errorNumber == -128) return QStringLiteral("Cancelled.");
    if (errorMessage) return *errorMessage;
    return QStringLiteral("An admin step failed.");
}

} // namespace tavimo::macos
