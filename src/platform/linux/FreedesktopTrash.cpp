#include "platform/linux/FreedesktopTrash.h"

#include "platform/FileFacts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace tavimo {

namespace {

bool makePrivateFolder(const QString& path) {
    if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0) return true;
    return errno == EEXIST && QFileInfo(path).isDir();
}

// Qt 6.4 reports success but drops the file into the current folder when the data
// folder is missing, so the home Trash is made first (private, as the standard asks).
bool prepareHomeTrash(const QString& trash) {
    return QDir().mkpath(QFileInfo(trash).path()) && makePrivateFolder(trash) &&
           makePrivateFolder(trash + QStringLiteral("/files")) && makePrivateFolder(trash + QStringLiteral("/info"));
}

// A path inside "files" of the home Trash, or of a mount's own Trash folder
// (".Trash-UID", or "UID" inside a shared ".Trash").
bool isInTrashFiles(const QString& trashed, const QString& homeTrash) {
    if (!QDir::isAbsolutePath(trashed)) return false;
    const QFileInfo filesFolder(QFileInfo(trashed).path());
    if (filesFolder.fileName() != QLatin1String("files")) return false;
    const QFileInfo trash(filesFolder.path());
    if (trash.filePath() == homeTrash) return true;
    const QString uid = QString::number(::getuid());
    return trash.fileName() == QLatin1String(".Trash-") + uid ||
           (trash.fileName() == uid && QFileInfo(trash.path()).fileName() == QLatin1String(".Trash"));
}

} // namespace

FreedesktopTrash::FreedesktopTrash(const FileFacts& files) : files_(files) {}

QString FreedesktopTrash::location() const {
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QStringLiteral("/Trash"));
}

bool FreedesktopTrash::moveToTrash(const QString& path) {
    const QString trash = location();
    if (!prepareHomeTrash(trash)) return false;
    QString trashed;
    if (!QFile::moveToTrash(path, &trashed)) return false;
    return isInTrashFiles(trashed, trash);
}

std::optional<std::int64_t> FreedesktopTrash::measure() const {
    const QString trash = location();
    struct stat st {};
    if (::lstat(QFile::encodeName(trash).constData(), &st) != 0)
        return errno == ENOENT ? std::optional<std::int64_t>(0) : std::nullopt;
    return allocatedSizeBelow(trash, files_);
}

Trash& Trash::system() {
    static FreedesktopTrash trash(FileFacts::system());
    return trash;
}

} // namespace tavimo
