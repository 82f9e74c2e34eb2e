/*
 * Packs a folder into a zip by walking its tree and writing one entry per item, each name starting
 * with the folder's own name. `pack` checks the folder and opens the archive, `writeTree` walks
 * and names, `writeEntry` writes the header and, for regular files, `writeFileData` streams the
 * content. The first failure at any step ends the walk, and `pack` then deletes the partial zip.
 * Unpacking is handed to ZipPackageImage.
 */
#include "platform/linux/LibarchiveZipArchiver.h"

#include "platform/linux/ZipPackageImage.h"

#include <QFile>
#include <QFileInfo>
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tavimo {

namespace {
struct WriterCloser {
    void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryCloser {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

// Writes exactly `size` bytes, the length already promised in the entry's header. A file that grew
// meanwhile is cut there; one that shrank makes read return 0 and fails. A file of 100000 bytes
// goes out as 65536 and 34464.
bool writeFileData(archive* out, const fs::path& path, qint64 size) {
    // O_NOFOLLOW makes the open fail if a link has replaced the file since lstat.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[1 << 16];
    qint64 left = size;
    bool ok = true;
    while (ok && left > 0) {
        const ssize_t n = ::read(fd, buffer, size_t(std::min<qint64>(left, sizeof buffer)));
        ok = n > 0 && archive_write_data(out, buffer, size_t(n)) == n;
        left -= n;
    }
    ::close(fd);
    return ok;
}

// One entry named `name` for the item at `path`, its data included.
bool writeEntry(archive* out, const fs::path& path, const QByteArray& name) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    std::unique_ptr<archive_entry, EntryCloser> entry(archive_entry_new());
    archive_entry_set_pathname(entry.get(), name.constData());
    archive_entry_set_mtime(entry.get(), st.st_mtime, 0);
    // Keeps only the rwx bits; setuid, setgid and sticky are dropped.
    archive_entry_set_perm(entry.get(), st.st_mode & 0777);
    if (S_ISDIR(st.st_mode)) {
        archive_entry_set_filetype(entry.get(), AE_IFDIR);
        return archive_write_header(out, entry.get()) == ARCHIVE_OK;
    }
    if (S_ISLNK(st.st_mode)) {
        std::error_code error;
        const fs::path target = fs::read_symlink(path, error);
        if (error) return false;
        archive_entry_set_filetype(entry.get(), AE_IFLNK);
        archive_entry_set_symlink(entry.get(), target.c_str());
        return archive_write_header(out, entry.get()) == ARCHIVE_OK;
    }
    // Sockets, pipes and devices fail the whole pack rather than being left out silently.
    if (!S_ISREG(st.st_mode)) return false;
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_size(entry.get(), st.st_size);
    return archive_write_header(out, entry.get()) == ARCHIVE_OK && writeFileData(out, path, st.st_size);
}

bool writeTree(archive* out, const fs::path& top) {
    // For "/a/Docs" the entries are "Docs/", "Docs/sub/" and "Docs/sub/x.txt".
    const QByteArray topName = QFile::encodeName(QFileInfo(QFile::decodeName(top.c_str())).fileName());
    if (!writeEntry(out, top, topName + '/')) return false;
    std::error_code error;
    fs::recursive_directory_iterator it(top, fs::directory_options::none, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const fs::path relative = it->path().lexically_relative(top);
        QByteArray name = topName + '/' + QByteArray(relative.c_str());
        // is_directory follows links, so a link to a folder needs the second test, or its name
        // would get the slash of a folder. The walk does not descend into such links.
        if (it->is_directory(error) && !it->is_symlink(error)) name += '/';
        if (!writeEntry(out, it->path(), name)) return false;
    }
    // A failed step also turns the iterator into the end one; only `error` tells an unreadable
    // folder from a finished walk.
    return !error;
}
} // namespace

bool LibarchiveZipArchiver::pack(const QString& folder, const QString& zip) {
    const fs::path top(QFile::encodeName(QFileInfo(folder).absoluteFilePath()).toStdString());
    struct stat st {};
    if (folder.isEmpty() || ::lstat(top.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    std::unique_ptr<archive, WriterCloser> out(archive_write_new());
    if (!out || archive_write_set_format_zip(out.get()) != ARCHIVE_OK) return false;
    const QByteArray target = QFile::encodeName(zip);
    if (archive_write_open_filename(out.get(), target.constData()) != ARCHIVE_OK) return false;
    const bool written = writeTree(out.get(), top);
    // Closing writes the zip's central directory, so its failure spoils the archive even when
    // every entry was written.
    const bool closed = archive_write_close(out.get()) == ARCHIVE_OK;
    if (written && closed) return true;
    ::unlink(target.constData());
    return false;
}

bool LibarchiveZipArchiver::unpack(const QString& zip, const QString& into) { return ZipPackageImage().attach(zip, into); }

ZipArchiver& ZipArchiver::system() {
    static LibarchiveZipArchiver archiver;
    return archiver;
}

} // namespace tavimo
