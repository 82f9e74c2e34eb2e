/*
 * Lists the folders that hold apps and the names of desktop entries. otherAppNames() walks the
 * entry folders afresh on each call, and their order decides which of two entries with the same id
 * counts. InstalledApps::system() builds the one shared instance from the user's home and data
 * folders.
 */
#include "platform/linux/LinuxInstalledApps.h"

#include "platform/linux/DesktopEntryFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QStandardPaths>

namespace tavimo {

LinuxInstalledApps::LinuxInstalledApps(QStringList appFolders, QStringList bundleFolders, QStringList entryFolders)
    : appFolders_(std::move(appFolders)),
      bundleFolders_(std::move(bundleFolders)),
      entryFolders_(std::move(entryFolders)) {}

QStringList LinuxInstalledApps::otherAppNames() const {
    QStringList names;
    QSet<QString> seen;
    for (const QString& folder : entryFolders_) {
        QStringList files;
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) files << it.next();
        // The iterator promises no order, so sorting keeps the result repeatable within a folder.
        files.sort();
        for (const QString& path : std::as_const(files)) {
            // The desktop file id: the path below the folder with '/' as '-'.
            const QString id = path.mid(folder.size() + 1).replace(u'/', u'-');
            if (seen.contains(id)) continue;
            // The id is claimed before the file is read: a hidden or unreadable entry still masks
            // a later folder's entry of that id. Below /usr/share/applications, kde/foo.desktop
            // has the id kde-foo.desktop.
            seen.insert(id);
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) continue;
            const QHash<QString, QString> keys = desktopEntryKeys(file.readAll());
            const QString name = keys.value(QStringLiteral("Name"));
            if (keys.value(QStringLiteral("Type")) != QLatin1String("Application") ||
                keys.value(QStringLiteral("Hidden")) == QLatin1String("true") || name.isEmpty())
                continue;
            // Duplicates are judged by id, so two entries with different ids may add the same
            // name.
            names << name;
        }
    }
    return names;
}

InstalledApps& InstalledApps::system() {
    static const QString home = QDir::homePath();
    static const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    static LinuxInstalledApps apps(
        {QStringLiteral("/Applications"), home + QStringLiteral("/Applications"), QStringLiteral("/opt"),
         QStringLiteral("/var/lib/flatpak/app"), dataHome + QStringLiteral("/flatpak/app")},
        {QStringLiteral("/Applications"), home + QStringLiteral("/Applications")},
        QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation));
    return apps;
}

} // namespace tavimo
