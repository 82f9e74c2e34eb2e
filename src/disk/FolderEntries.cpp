#include "disk/FolderEntries.h"

#include <QDirIterator>

namespace tavimo {

QStringList folderEntries(const QString& folder) {
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) found << it.next();
    return found;
}

} // namespace tavimo
