#include "platform/linux/LinuxFileFacts.h"

#include <QFile>
#include <QTimeZone>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavimo {

namespace {

FileFacts::Entry entryOf(const struct stat& st) {
    return {S_ISDIR(st.st_mode), std::int64_t(st.st_blocks) * 512};
}

// Visits everything below the open folder `fd`, which it closes.
void walk(int fd, const std::function<void(const FileFacts::Entry&)>& visit) {
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent* d = ::readdir(dir)) {
        const char* name = d->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        bool isFolder = d->d_type == DT_DIR;
        if (!isFolder) {
            struct stat st {};
            if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            const FileFacts::Entry e = entryOf(st);
            visit(e);
            isFolder = e.isFolder;
        } else {
            visit({true, 0});
        }
        if (!isFolder) continue;
        const int child = ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0) walk(child, visit);
    }
    ::closedir(dir);
}

} // namespace

std::optional<FileFacts::Entry> LinuxFileFacts::entry(const QString& path) const {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    return entryOf(st);
}

bool LinuxFileFacts::forEachBelow(const QString& folder, const std::function<void(const Entry&)>& visit) const {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    walk(fd, visit);
    return true;
}

std::optional<QDateTime> LinuxFileFacts::creationDate(const QString& path) const {
    struct statx sx {};
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) != 0 ||
        !(sx.stx_mask & STATX_BTIME))
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(std::int64_t(sx.stx_btime.tv_sec) * 1000 + sx.stx_btime.tv_nsec / 1'000'000,
                                          QTimeZone::utc());
}

FileFacts& FileFacts::system() {
    static LinuxFileFacts facts;
    return facts;
}

} // namespace tavimo
