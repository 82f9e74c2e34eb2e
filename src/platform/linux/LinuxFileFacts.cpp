/*
 * Reads file facts straight from system calls: single entries through lstat and statx, whole trees
 * by walking open folders. Both walks recurse on folder descriptors, which fdopendir takes over
 * and closedir releases, and hand each entry to the caller's visitor before going into it. They do
 * not follow links below the starting folder. forEachBelow also visits hidden entries, while
 * walkVisible skips them and lets the visitor keep it out of a folder.
 */
#include "platform/linux/LinuxFileFacts.h"

#include "platform/PathBytes.h"
#include "platform/linux/PackageFolders.h"

#include <QTimeZone>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavimo {

namespace {

// st_blocks counts units of 512 bytes whatever the file system's block size, so 8 blocks make 4096
// bytes. This is space on disk, not the file's length.
FileFacts::Entry entryOf(const struct stat& st) {
    return {S_ISDIR(st.st_mode), std::int64_t(st.st_blocks) * 512};
}

// walk visits hidden entries, so it needs this test: going into "." or ".." would loop or climb
// out of the tree.
bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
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
        if (isDotOrDotDot(name)) continue;
        // Some file systems leave the type unknown, so anything not marked as a folder is settled
        // by fstatat.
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
        // O_NOFOLLOW makes the open fail if a link has taken the folder's place since it was
        // listed.
        const int child = ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0) walk(child, visit);
    }
    ::closedir(dir);
}

// Walks the visible entries of the open folder `fd`, which it closes; `path` is the
// folder's path with a trailing '/', given back as it came.
void walkVisibleIn(int fd, QByteArray& path, const std::function<bool(const FileFacts::Item&)>& visit) {
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    // One buffer serves all levels: from "/a/" (base 3), entry b makes "/a/b", and the next entry
    // cuts it back to 3 first.
    const qsizetype base = path.size();
    FileFacts::Item item;
    while (const dirent* d = ::readdir(dir)) {
        const char* name = d->d_name;
        if (name[0] == '.') continue;
        path.truncate(base);
        path += name;
        // The item is reused, so without this a folder would show the previous file's inode and
        // length.
        item = {};
        item.path = pathFromBytes(path);
        if (d->d_type == DT_DIR) {
            item.entry.isFolder = true;
        } else {
            struct stat st {};
            if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            item.entry = entryOf(st);
            item.isRegularFile = S_ISREG(st.st_mode);
            item.device = st.st_dev;
            item.inode = st.st_ino;
            item.length = st.st_size;
            if (item.entry.isFolder) item.entry.allocatedBytes = 0;
        }
        item.entry.isPackage = item.entry.isFolder && isPackageFolderName(pathFromBytes(name));
        // A false answer keeps the walk out of that folder only; its siblings still follow.
        if (!visit(item) || !item.entry.isFolder) continue;
        const int child = ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) continue;
        path += '/';
        walkVisibleIn(child, path, visit);
    }
    path.truncate(base);
    ::closedir(dir);
}

} // namespace

std::optional<FileFacts::Entry> LinuxFileFacts::entry(const QString& path) const {
    struct stat st {};
    if (::lstat(pathBytes(path).constData(), &st) != 0) return std::nullopt;
    Entry e = entryOf(st);
    e.isPackage = e.isFolder && isPackageFolderName(path.mid(path.lastIndexOf(u'/') + 1));
    return e;
}

// False means the starting folder could not be opened; folders further down that cannot be opened
// are passed over.
bool LinuxFileFacts::walkVisible(const QString& folder, const std::function<bool(const Item&)>& visit) const {
    QByteArray path = pathBytes(folder);
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    if (!path.endsWith('/')) path += '/';
    walkVisibleIn(fd, path, visit);
    return true;
}

bool LinuxFileFacts::forEachBelow(const QString& folder, const std::function<void(const Entry&)>& visit) const {
    const int fd = ::open(pathBytes(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    walk(fd, visit);
    return true;
}

std::optional<QDateTime> LinuxFileFacts::creationDate(const QString& path) const {
    struct statx sx {};
    // statx can succeed without a creation time, so the returned mask must be checked too.
    if (::statx(AT_FDCWD, pathBytes(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) != 0 ||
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
