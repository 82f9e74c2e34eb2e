#include "platform/linux/FreedesktopTrash.h"

#include "platform/FileFacts.h"
#include "platform/linux/LinuxVolumeSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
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

// Keeps the system's text of the first failure of an emptying.
struct Failure {
    std::optional<QString> text;
    void note(int error) {
        if (!text) text = qt_error_string(error);
    }
};

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool ownedByUser(const struct stat& st) { return st.st_uid == ::geteuid(); }

// Opens the folder `name` inside `parent`. A folder of the user's that the user
// closed to themselves (read-only trees such as module caches) is opened up first.
int openFolderIn(int parent, const char* name) {
    const int fd = ::openat(parent, name, kFolderFlags);
    if (fd >= 0 || errno != EACCES) return fd;
    struct stat st {};
    if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) || !ownedByUser(st)) {
        errno = EACCES;
        return -1;
    }
    if (::fchmodat(parent, name, st.st_mode | S_IRWXU, 0) != 0) return -1;
    return ::openat(parent, name, kFolderFlags);
}

// Removes everything inside the open folder `fd`, which it closes. Entries are
// removed through the folder's descriptor, so a link is removed and never followed,
// and nothing is read of files but their type.
void removeContents(int fd, Failure& failure) {
    struct stat self {};
    if (::fstat(fd, &self) == 0 && ownedByUser(self) && (self.st_mode & S_IRWXU) != S_IRWXU)
        ::fchmod(fd, self.st_mode | S_IRWXU);
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        failure.note(errno);
        ::close(fd);
        return;
    }
    while (const dirent* d = ::readdir(dir)) {
        const char* name = d->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        bool isFolder = d->d_type == DT_DIR;
        if (d->d_type == DT_UNKNOWN) {
            struct stat st {};
            isFolder = ::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        if (isFolder) {
            const int child = openFolderIn(::dirfd(dir), name);
            if (child < 0) {
                failure.note(errno);
                continue;
            }
            removeContents(child, failure);
        }
        if (::unlinkat(::dirfd(dir), name, isFolder ? AT_REMOVEDIR : 0) != 0) failure.note(errno);
    }
    ::closedir(dir);
}

// Empties one Trash folder; one that does not exist is empty already.
void emptyTrashFolder(const QString& trash, Failure& failure) {
    const int fd = ::open(QFile::encodeName(trash).constData(), kFolderFlags);
    if (fd < 0) {
        if (errno != ENOENT) failure.note(errno);
        return;
    }
    for (const char* part : {"files", "info", "expunged"}) {
        const int child = openFolderIn(fd, part);
        if (child >= 0)
            removeContents(child, failure);
        else if (errno != ENOENT)
            failure.note(errno);
    }
    ::close(fd);
}

// A volume's shared ".Trash" counts only as the standard allows: a real folder with
// the sticky bit, so no other user can have planted the user's folder in it.
bool isSharedTrash(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX);
}

} // namespace

FreedesktopTrash::FreedesktopTrash(const FileFacts& files, QString mountTable)
    : files_(files), mountTable_(std::move(mountTable)) {}

QString FreedesktopTrash::location() const {
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QStringLiteral("/Trash"));
}

bool FreedesktopTrash::moveToTrash(const QString& path, QString* error) {
    const QString trash = location();
    if (!prepareHomeTrash(trash)) {
        if (error) *error = qt_error_string(errno);
        return false;
    }
    QFile file(path);
    if (!file.moveToTrash() || !isInTrashFiles(file.fileName(), trash)) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

std::optional<std::int64_t> FreedesktopTrash::measure() const {
    const QString trash = location();
    struct stat st {};
    if (::lstat(QFile::encodeName(trash).constData(), &st) != 0)
        return errno == ENOENT ? std::optional<std::int64_t>(0) : std::nullopt;
    return allocatedSizeBelow(trash, files_);
}

std::optional<QString> FreedesktopTrash::empty() {
    Failure failure;
    emptyTrashFolder(location(), failure);
    QFile table(mountTable_);
    if (table.open(QIODevice::ReadOnly)) {
        const QString uid = QString::number(::getuid());
        for (const QString& mount : mountPoints(table.readAll())) {
            const QString root = mount == QLatin1String("/") ? QString() : mount;
            const QString shared = root + QStringLiteral("/.Trash");
            if (isSharedTrash(shared)) emptyTrashFolder(shared + QLatin1Char('/') + uid, failure);
            emptyTrashFolder(root + QStringLiteral("/.Trash-") + uid, failure);
        }
    }
    return failure.text;
}

QStringList FreedesktopTrash::mountPoints(const QByteArray& mountInfo) {
    QStringList points;
    for (const LinuxVolumeSource::MountLine& line : LinuxVolumeSource::parseMountInfo(mountInfo))
        if (line.fileSystem != QLatin1String("autofs") && !points.contains(line.path)) points << line.path;
    return points;
}

Trash& Trash::system() {
    static FreedesktopTrash trash(FileFacts::system());
    return trash;
}

} // namespace tavimo
