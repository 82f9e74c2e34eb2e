/*
 * Reduces a relative path to its plain parts, or refuses it, by its text alone and without asking
 * the file system.
 */
#include "platform/linux/TreePaths.h"

#include <QStringList>

namespace tavimo::tree {

QString cleanRelative(const QString& path) {
    if (path.isEmpty() || path.startsWith(u'/')) return {};
    QStringList kept;
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
        // Refused even where the path would stay inside, as in "a/../b".
        if (part == QLatin1String("..")) return {};
        if (part != QLatin1String(".")) kept << part;
    }
    return kept.join(u'/');
}

bool isInsideLink(const QString& target) { return !cleanRelative(target).isEmpty(); }

} // namespace tavimo::tree
