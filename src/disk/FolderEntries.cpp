/*
 * Lists one folder through the system FolderReader and joins each name to the folder's path.
 */
#include "disk/FolderEntries.h"

#include "platform/FolderReader.h"

namespace tavimo {

QStringList folderEntries(const QString& folder) {
    QStringList found;
    // "/" already ends in a slash; another would give "//etc".
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    FolderReader::system().list(folder, [&](const FolderReader::Entry& e) {
        found << prefix + e.name;
        return true;
    });
    return found;
}

} // namespace tavimo
