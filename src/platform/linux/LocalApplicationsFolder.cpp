/*
 * Names the folder for copies of the app and writes the desktop entry that lists it in the menu;
 * system() hands out one shared instance set to the user's own folders.
 */
#include "platform/linux/LocalApplicationsFolder.h"

#include "platform/linux/XdgAutostartItem.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

namespace tavimo {

LocalApplicationsFolder::LocalApplicationsFolder(QString folder, QString menuFolder)
    : folder_(std::move(folder)), menuFolder_(std::move(menuFolder)) {}

QString LocalApplicationsFolder::entryPath() const { return menuFolder_ + QStringLiteral("/tavimo.desktop"); }

// Returns an error text, or nothing on success. QSaveFile writes to a temporary file that replaces
// the entry only in commit(), so a failure leaves an earlier entry whole, and a failed write is
// reported there too.
std::optional<QString> LocalApplicationsFolder::addToMenu(const QString& app) {
    if (!QDir().mkpath(menuFolder_)) return QStringLiteral("The folder %1 can't be created.").arg(menuFolder_);
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=Tavimo+\nExec=") +
                          XdgAutostartItem::execValue(QDir(app).filePath(QStringLiteral("bin/tavimo"))) +
                          QStringLiteral("\nTerminal=false\nCategories=System;Utility;\n");
    file.write(entry.toUtf8());
    if (!file.commit()) return file.errorString();
    return std::nullopt;
}

ApplicationsFolder& ApplicationsFolder::system() {
    static LocalApplicationsFolder folder(
        QDir::homePath() + QStringLiteral("/.local/opt"),
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications"));
    return folder;
}

} // namespace tavimo
