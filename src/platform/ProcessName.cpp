/*
 * Names a process from its executable's path, falling back to the short name and then to its
 * number, so the result is never empty.
 */
#include "platform/ProcessName.h"

#include "platform/CommandRunner.h"

namespace tavimo {

namespace {

QString lastPathComponent(const QString& path) {
    // Trailing slashes go first, so "/opt/tool/" gives "tool"; a bare "/" gives an empty name, and
    // the caller moves on to the short name.
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
    const int slash = p.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? p : p.mid(slash + 1);
}

// Cuts at the first zero byte; without one the bytes stay whole.
QByteArray upToFirstZero(const QByteArray& bytes) {
    const int zero = bytes.indexOf('\0');
    return zero < 0 ? bytes : bytes.left(zero);
}

} // namespace

QString processName(std::int32_t pid, const ProcessSource& source) {
    if (const auto path = source.executablePath(pid)) {
        const QByteArray bytes = upToFirstZero(*path);
        if (!bytes.isEmpty()) {
            const QString name = lastPathComponent(stringFromData(bytes));
            if (!name.isEmpty()) return name;
        }
    }
    if (const auto shortName = source.shortName(pid)) {
        const QByteArray bytes = upToFirstZero(*shortName);
        if (!bytes.isEmpty()) return stringFromData(bytes);
    }
    return QStringLiteral("Process ") + QString::number(pid);
}

} // namespace tavimo
