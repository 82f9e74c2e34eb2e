/*
 * Answers the cleanup's platform questions for Linux: which folders it may touch, how much space
 * is free, where removed files go and which commands move them. The paths and the user come from
 * one Places value. prepareDestination() reserves a name in the Trash before cleanupSteps() builds
 * the commands for it, and releaseDestination() gives the name back if no folder came of it.
 */
#include "platform/linux/LinuxSystemCleanup.h"

#include "platform/CleanupScript.h"
#include "platform/Trash.h"
#include "platform/linux/FreedesktopTrash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace tavimo {

namespace {

// Does not follow a link at the end of the path, so a link to a folder fails the S_ISDIR tests
// below.
std::optional<struct stat> lstatOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    return st;
}

// Only ENOENT proves absence. With any other error, such as a denied lookup, the path counts as
// present and releaseDestination() keeps the reservation.
bool exists(const QString& path) { return lstatOf(path).has_value() || errno != ENOENT; }

} // namespace

LinuxSystemCleanup::Places LinuxSystemCleanup::Places::current() {
    Places p;
    p.temporaryFolder = qEnvironmentVariable("TMPDIR");
    p.trash = Trash::system().location();
    p.uid = ::getuid();
    return p;
}

LinuxSystemCleanup::LinuxSystemCleanup(Places places) : places_(std::move(places)) {}

bool LinuxSystemCleanup::isPrivateTemporaryFolder(const QString& folder, uid_t uid) {
    if (!QDir::isAbsolutePath(folder)) return false;
    // Cleaning turns "/tmp/" into "/tmp" and resolves "..", which both the comparison below and
    // the walk up the parents depend on.
    const QString path = QDir::cleanPath(folder);
    if (path == QLatin1String("/tmp") || path == QLatin1String("/")) return false;
    const std::optional<struct stat> own = lstatOf(path);
    // The mask 07777 takes in the setuid, setgid and sticky bits, so mode 01700 is refused as well
    // as 0755.
    if (!own || !S_ISDIR(own->st_mode) || own->st_uid != uid || (own->st_mode & 07777) != 0700) return false;
    // Each folder above must be the administrator's, and may let others write only
    // when it is sticky and the folder below is the administrator's as well.
    bool childIsRoots = own->st_uid == 0;
    // For /tmp/user/1000, with /tmp/user owned by root and closed to other writers, that parent
    // passes and then counts as root's child, so the sticky /tmp passes too. For /tmp/mine owned
    // by the user, /tmp is refused, since the folder directly below it is not root's.
    for (QString parent = QFileInfo(path).path();; parent = QFileInfo(parent).path()) {
        const std::optional<struct stat> st = lstatOf(parent);
        if (!st || !S_ISDIR(st->st_mode) || st->st_uid != 0) return false;
        if ((st->st_mode & (S_IWGRP | S_IWOTH)) && !((st->st_mode & S_ISVTX) && childIsRoots)) return false;
        if (parent == QLatin1String("/")) return true;
        // The parent just checked has owner 0 and is the child in the next round.
        childIsRoots = true;
    }
}

gid_t LinuxSystemCleanup::primaryGroup(uid_t uid) {
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* found = nullptr;
    // An unknown user is no error for getpwuid_r: it returns 0 and leaves the result null, so both
    // are tested.
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) return found->pw_gid;
    return ::getgid();
}

SystemCleanupPlatform::Roots LinuxSystemCleanup::roots() const {
    Roots r;
    r.crashReports = places_.crashReports;
    r.systemLogs = places_.systemLogs;
    // Judged anew at each call, so a folder whose mode or owner has changed drops out.
    if (isPrivateTemporaryFolder(places_.temporaryFolder, places_.uid))
        r.temporary << QDir::cleanPath(places_.temporaryFolder);
    return r;
}

std::optional<SystemCleanupPlatform::Capacity> LinuxSystemCleanup::homeCapacity(const QString& home) const {
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(home).constData(), &st) != 0) return std::nullopt;
    // Nothing on Linux is purgeable: what is free for important use is what is free.
    const std::int64_t available = std::int64_t(st.f_bavail) * std::int64_t(st.f_frsize);
    return Capacity{available, available};
}

std::optional<SystemCleanupPlatform::Destination> LinuxSystemCleanup::prepareDestination(const QString& home,
                                                                                        const QString& name,
                                                                                        const QDateTime& when) {
    const QString trash = places_.trash;
    // The privileged steps write into "files": no part of the Trash may be a link.
    if (!QDir().mkpath(QFileInfo(trash).path()) || !FreedesktopTrash::makeTrashFolders(trash, false))
        return std::nullopt;
    // The original path handed over is the name directly below the home folder.
    const std::optional<QString> fresh =
        FreedesktopTrash::reserveName(trash, name, home + QLatin1Char('/') + name, when);
    if (!fresh) return std::nullopt;
    return Destination{trash + QStringLiteral("/files"), *fresh};
}

void LinuxSystemCleanup::releaseDestination(const Destination& destination) {
    if (exists(destination.folder())) return;
    // The destination's trash is the "files" folder, so its parent is the Trash that reserveName()
    // was given.
    FreedesktopTrash::releaseName(QFileInfo(destination.trash).path(), destination.name);
}

SystemCleanupPlatform::Steps LinuxSystemCleanup::cleanupSteps(const Destination& destination,
                                                              const QStringList& files, std::uint32_t uid,
                                                              const QStringList& snapshots) const {
    // With -n an existing file is not overwritten, and with -T an existing folder at the target is
    // not taken as a place to move into.
    const CleanupScriptDialect dialect{QStringLiteral("mv -n -T --"), QString::number(primaryGroup(uid)),
                                       std::nullopt,
                                       QStringLiteral("/usr/bin/setpriv --reuid=%1 --regid=%2 --clear-groups --")};
    return cleanupScriptSteps(dialect, destination, files, uid, snapshots);
}

SystemCleanupPlatform& SystemCleanupPlatform::system() {
    static LinuxSystemCleanup cleanup;
    return cleanup;
}

} // namespace tavimo
