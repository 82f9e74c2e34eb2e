/*
 * Lists one folder and hands its entries to the visitor, typed from the listing where that says
 * enough and otherwise from a status read. Sizes, link count and inode are filled in just for
 * entries that are neither folders nor links. The result is true even when the visitor ends the
 * listing early.
 */
#include "platform/linux/LinuxFolderReader.h"

#include "platform/PathBytes.h"
#include "platform/linux/PackageFolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavimo {

bool LinuxFolderReader::list(const QString& folder, const std::function<bool(const Entry&)>& visit) const {
    const int fd = ::open(pathBytes(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    DIR* dir = ::fdopendir(fd);
    // On success fdopendir takes over fd, and closedir closes it; on failure fd is still ours to
    // close.
    if (!dir) {
        ::close(fd);
        return false;
    }
    Entry e;
    while (const dirent* d = ::readdir(dir)) {
        const char* name = d->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        e = Entry{};
        e.name = pathFromBytes(name);
        // The listing already says folder or link; only the rest needs a status read.
        if (d->d_type == DT_DIR) {
            e.type = isPackageFolderName(e.name) ? Entry::Type::package : Entry::Type::folder;
        } else if (d->d_type == DT_LNK) {
            e.type = Entry::Type::symbolicLink;
        } else {
            struct stat st {};
            // An entry whose status cannot be read, perhaps removed meanwhile, is skipped and the
            // listing goes on.
            if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (S_ISDIR(st.st_mode)) {
                e.type = isPackageFolderName(e.name) ? Entry::Type::package : Entry::Type::folder;
            } else if (S_ISLNK(st.st_mode)) {
                e.type = Entry::Type::symbolicLink;
            } else {
                e.isRegularFile = S_ISREG(st.st_mode);
                // st_blocks counts 512-byte units whatever the file system's block size: 8 blocks
                // are 4096 bytes.
                e.allocatedBytes = std::int64_t(st.st_blocks) * 512;
                e.fileSize = std::int64_t(st.st_size);
                e.linkCount = std::uint64_t(st.st_nlink);
                e.device = std::uint64_t(st.st_dev);
                e.inode = std::uint64_t(st.st_ino);
            }
        }
        if (!visit(e)) break;
    }
    ::closedir(dir);
    return true;
}

FolderReader& FolderReader::system() {
    static LinuxFolderReader reader;
    return reader;
}

} // namespace tavimo
