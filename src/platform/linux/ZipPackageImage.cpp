#include "platform/linux/ZipPackageImage.h"

#include "platform/linux/TreePaths.h"

#include <QDir>
#include <QFileInfo>
#include <archive.h>
#include <archive_entry.h>
#include <memory>

namespace tavimo {

namespace {
struct ArchiveCloser {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct DiskCloser {
    void operator()(archive* a) const { archive_write_free(a); }
};

// Copies one entry's data. `charged` bytes of it are taken from the cap already (the
// length its header declares, which the file gets whatever data comes); every byte
// that reaches past them is counted as it comes, since neither need be true.
bool copyData(archive* in, archive* out, qint64 charged, qint64& budget) {
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        const int r = archive_read_data_block(in, &block, &size, &offset);
        if (r == ARCHIVE_EOF) return true;
        if (r != ARCHIVE_OK) return false;
        if (offset < 0 || qint64(size) > budget + charged - offset) return false;
        const qint64 end = offset + qint64(size);
        if (end > charged) {
            budget -= end - charged;
            charged = end;
        }
        if (archive_write_data_block(out, block, size, offset) != ARCHIVE_OK) return false;
    }
}
} // namespace

ZipPackageImage::ZipPackageImage() : ZipPackageImage(Limits{}) {}

ZipPackageImage::ZipPackageImage(Limits limits) : limits_(limits) {}

bool ZipPackageImage::attach(const QString& image, const QString& mountPoint) {
    // A root with no link on its way, so the check against writing through links covers every path.
    const QString root = QFileInfo(mountPoint).canonicalFilePath();
    if (root.isEmpty() || !QDir(root).isEmpty()) return false;

    std::unique_ptr<archive, ArchiveCloser> in(archive_read_new());
    std::unique_ptr<archive, DiskCloser> out(archive_write_disk_new());
    if (!in || !out) return false;
    archive_read_support_format_zip(in.get());
    archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                  ARCHIVE_EXTRACT_NO_OVERWRITE);
    if (archive_read_open_filename(in.get(), QFile::encodeName(image).constData(), 1 << 16) != ARCHIVE_OK) return false;

    qint64 entries = 0;
    qint64 budget = limits_.maxBytes;
    archive_entry* entry = nullptr;
    for (;;) {
        const int r = archive_read_next_header(in.get(), &entry);
        if (r == ARCHIVE_EOF) return entries > 0;
        if (r != ARCHIVE_OK || ++entries > limits_.maxEntries) return false;

        const char* name = archive_entry_pathname(entry);
        const QString relative = tree::cleanRelative(name ? QString::fromUtf8(name) : QString());
        if (relative.isEmpty() || archive_entry_hardlink(entry)) return false;
        const mode_t type = archive_entry_filetype(entry);
        if (type == AE_IFLNK) {
            const char* target = archive_entry_symlink(entry);
            if (!target || !tree::isInsideLink(QString::fromUtf8(target))) return false;
        } else if (type != AE_IFREG && type != AE_IFDIR) {
            return false;
        }
        // Owner keeps read and write; set-id and sticky bits never survive.
        archive_entry_set_perm(entry, (archive_entry_perm(entry) & 0755) | 0600 | (type == AE_IFDIR ? 0100 : 0));
        // The file is made as long as its header says even when no data follows: a
        // declared length counts against the cap before anything is written.
        const qint64 declared = type == AE_IFREG && archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
        if (declared < 0 || declared > budget) return false;
        budget -= declared;
        archive_entry_set_pathname(entry, QFile::encodeName(root + u'/' + relative).constData());
        if (archive_write_header(out.get(), entry) != ARCHIVE_OK) return false;
        if (type == AE_IFREG && !copyData(in.get(), out.get(), declared, budget)) return false;
        if (archive_write_finish_entry(out.get()) != ARCHIVE_OK) return false;
    }
}

PackageImage& PackageImage::system() {
    static ZipPackageImage image;
    return image;
}

} // namespace tavimo
