#include "disk/TrashMoves.h"

namespace tavimo {

namespace {

// Whether `below` lies strictly inside the folder `folder`.
bool isInside(const QString& below, const QString& folder) {
    if (folder == u"/") return below.size() > 1 && below.startsWith(u'/');
    return below.size() > folder.size() && below.startsWith(folder) && below.at(folder.size()) == u'/';
}

} // namespace

bool isAtOrBelow(const QString& path, const QStringList& moved) {
    for (const QString& m : moved)
        if (path == m || isInside(path, m)) return true;
    return false;
}

bool holdsAnyOf(const QString& path, const QStringList& moved) {
    for (const QString& m : moved)
        if (isInside(m, path)) return true;
    return false;
}

} // namespace tavimo
