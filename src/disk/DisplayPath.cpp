/*
 * Shortens a path for display by a plain text prefix test, without touching the disk.
 */
#include "disk/DisplayPath.h"

namespace tavimo {

QString displayPath(const QString& path, const QString& home) {
    if (home.isEmpty() || home == QLatin1String("/") || !path.startsWith(home)) return path;
    if (path.size() == home.size()) return QStringLiteral("~");
    // With home "/home/al", "/home/alice" passes the prefix test but lies outside it.
    if (path.at(home.size()) != u'/') return path;
    return QLatin1Char('~') + path.mid(home.size());
}

} // namespace tavimo
