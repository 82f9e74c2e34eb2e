#include "platform/linux/FreedesktopTrash.h"

#include "platform/CleanupScript.h"
#include "platform/FileFacts.h"
#include "platform/PathBytes.h"
#include "platform/linux/LinuxVolumeSource.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavimo {

namespace {

// A Trash entry's own name is capped so that the record's name (the entry's name, a
// number added for a collision and ".trashinfo") stays within a file name's 255 bytes;
// the record keeps the whole original path.
constexpr qsizetype kNameBytes = 240;

QString cappedName(QString name) {
    while (pathBytes(name).size() > kNameBytes) {
        name.chop(1);
        if (!name.isEmpty() && name.back().isHighSurrogate()) name.chop(1);
    }
    return name;
}

QByteArray infoPath(const QString& trash, const QString& name) {
    return pathBytes(trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"));
}

bool writeAll(int fd, const QByteArray& bytes) {
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

// Makes `path` a folder private to the user when missing. With `ownOnly` the folder
// must be a real folder of the user's, as a volume's Trash folders must be.
bool makeFolder(const QString& path, bool linkAllowed, bool ownOnly = false) {
    const QByteArray p = pathBytes(path);
    if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    if ((linkAllowed ? ::stat(p.constData(), &st) : ::lstat(p.constData(), &st)) != 0) return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    if (ownOnly && st.st_uid != ::geteuid()) {
        errno = EACCES;
        return false;
    }
    return true;
}

// Moves `from` to `to` unless something stands at `to` already.
int renameNoReplace(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL) return -1;
    // A file system without the flag: the record made first already holds the name
    // against movers that follow the standard.
    struct stat st {};
    if (::lstat(to.constData(), &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from.constData(), to.constData());
}

// The mount point holding `path` (a canonical path): the longest that is `path` or
// one of its folders; empty when the table names none.
QString mountHolding(const QString& path, const QStringList& mounts) {
    QString best;
    for (const QString& m : mounts) {
        const bool holds = m == QLatin1String("/") || path == m || path.startsWith(m + QLatin1Char('/'));
        if (holds && m.size() > best.size()) best = m;
    }
    return best;
}

// `path` with every link resolved; empty when it does not exist. Read on the path's
// bytes, so a folder whose name is not UTF-8 is found too.
QString canonicalPath(const QString& path) {
    char* resolved = ::realpath(pathBytes(path).constData(), nullptr);
    if (!resolved) return {};
    const QString canonical = pathFromBytes(resolved);
    std::free(resolved);
    return canonical;
}

// `path` with its existing part made canonical (links resolved); the rest as it is.
QString canonicalAsFarAsItExists(const QString& path) {
    QString rest;
    for (QString at = QDir::cleanPath(path);; at = QFileInfo(at).path()) {
        const QString canonical = canonicalPath(at);
        if (!canonical.isEmpty()) return QDir::cleanPath(canonical + rest);
        if (at == QLatin1String("/") || at == QLatin1String(".")) return QDir::cleanPath(path);
        rest.prepend(QLatin1Char('/') + QFileInfo(at).fileName());
    }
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
    const int fd = ::open(pathBytes(trash).constData(), kFolderFlags);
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
    return ::lstat(pathBytes(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX);
}

} // namespace

FreedesktopTrash::FreedesktopTrash(const FileFacts& files, QString mountTable)
    : files_(files), mountTable_(std::move(mountTable)) {}

QString FreedesktopTrash::location() const {
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QStringLiteral("/Trash"));
}

bool FreedesktopTrash::moveToTrash(const QString& path, QString* error) {
    const auto fail = [error](int code) {
        if (error) *error = qt_error_string(code);
        return false;
    };
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const qsizetype slash = absolute.lastIndexOf(QLatin1Char('/'));
    const QString name = absolute.mid(slash + 1);
    struct stat st {};
    if (::lstat(pathBytes(absolute).constData(), &st) != 0) return fail(errno);
    if (name.isEmpty()) return fail(EBUSY);
    const QString folder = canonicalPath(slash > 0 ? absolute.left(slash) : QStringLiteral("/"));
    if (folder.isEmpty()) return fail(ENOENT);
    const QString original = (folder == QLatin1String("/") ? QString() : folder) + QLatin1Char('/') + name;

    // The volume's Trash: the home Trash for the home Trash's own volume, else the
    // volume's own Trash folder, where the record gives the path from the volume's top.
    QStringList mounts;
    QFile table(mountTable_);
    if (table.open(QIODevice::ReadOnly)) mounts = mountPoints(table.readAll());
    const QString home = location();
    // The folder's volume: an entry that is a mount point itself stays on its parent's.
    const QString top = mountHolding(folder, mounts);
    QString trash = home;
    QString recorded = original;
    if (!top.isEmpty() && top != mountHolding(canonicalAsFarAsItExists(home), mounts)) {
        const QString root = top == QLatin1String("/") ? QString() : top;
        const QString uid = QString::number(::getuid());
        const QString shared = root + QStringLiteral("/.Trash");
        recorded = original.mid(root.size() + 1);
        trash = shared + QLatin1Char('/') + uid;
        if (!isSharedTrash(shared) || !makeFolder(trash, false, true) || !makeTrashFolders(trash, false)) {
            trash = root + QStringLiteral("/.Trash-") + uid;
            if (!makeFolder(trash, false, true) || !makeTrashFolders(trash, false)) return fail(errno);
        }
    } else if (!QDir().mkpath(QFileInfo(home).path()) || !makeTrashFolders(home, true)) {
        // Qt's own move reported success while it left the file in the current folder
        // when the data folder was missing: here the folders are made first, or nothing moves.
        return fail(errno);
    }

    const QDateTime now = QDateTime::currentDateTime();
    const QByteArray from = pathBytes(absolute);
    // A name taken between the record and the rename (by a mover that made no
    // record first) is given up and the next one reserved.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::optional<QString> slot = reserveName(trash, name, recorded, now);
        if (!slot) return fail(errno);
        if (renameNoReplace(from, pathBytes(trash + QStringLiteral("/files/") + *slot)) == 0) return true;
        const int code = errno;
        releaseName(trash, *slot);
        if (code != EEXIST) return fail(code);
    }
    return fail(EEXIST);
}

bool FreedesktopTrash::makeTrashFolders(const QString& trash, bool linkAllowed) {
    return makeFolder(trash, linkAllowed) && makeFolder(trash + QStringLiteral("/files"), linkAllowed) &&
           makeFolder(trash + QStringLiteral("/info"), linkAllowed);
}

std::optional<QString> FreedesktopTrash::reserveName(const QString& trash, const QString& name,
                                                     const QString& original, const QDateTime& when) {
    const QByteArray record = "[Trash Info]\nPath=" + pathBytes(original).toPercentEncoding("/") +
                              "\nDeletionDate=" +
                              when.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toLatin1() + "\n";
    int failure = 0;
    const std::optional<QString> chosen = firstFreeName(cappedName(name), [&](const QString& candidate) {
        if (failure) return false;
        struct stat st {};
        const QByteArray entry = pathBytes(trash + QStringLiteral("/files/") + candidate);
        if (::lstat(entry.constData(), &st) == 0) return true;
        if (errno != ENOENT) {
            failure = errno;
            return false;
        }
        const QByteArray info = infoPath(trash, candidate);
        const int fd = ::open(info.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) return true;
            failure = errno;
            return false;
        }
        const bool written = writeAll(fd, record);
        const int code = errno;
        if (::close(fd) != 0 || !written) {
            failure = written ? errno : code;
            if (failure == 0) failure = EIO;
            ::unlink(info.constData());
        }
        return false;
    });
    if (failure) {
        errno = failure;
        return std::nullopt;
    }
    if (!chosen) errno = EEXIST;
    return chosen;
}

void FreedesktopTrash::releaseName(const QString& trash, const QString& name) {
    ::unlink(infoPath(trash, name).constData());
}

std::optional<std::int64_t> FreedesktopTrash::measure() const {
    const QString trash = location();
    struct stat st {};
    if (::lstat(pathBytes(trash).constData(), &st) != 0)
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
        // Only a whole path: the Trash folders under it are emptied.
        if (line.fileSystem != QLatin1String("autofs") && line.path.startsWith(u'/') && !points.contains(line.path))
            points << line.path;
    return points;
}

Trash& Trash::system() {
    static FreedesktopTrash trash(FileFacts::system());
    return trash;
}

} // namespace tavimo
