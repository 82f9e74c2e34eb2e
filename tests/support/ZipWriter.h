#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QString>
#include <archive.h>
#include <filesystem>
#include <archive_entry.h>
#include <vector>

namespace tavimo::test {

// Writes zip fixtures entry by entry, including the ones a safe unpacker must refuse.
struct ZipEntry {
    enum class Kind { file, dir, link, device };
    QByteArray path;
    QByteArray data;           // a file's contents, or a link's target
    Kind kind = Kind::file;
    int mode = 0644;
};

// Sets the Unix mode in the central directory of every device entry.
inline bool patchSpecialModes(const QString& zipPath, const std::vector<ZipEntry>& entries) {
    QFile file(zipPath);
    if (!file.open(QIODevice::ReadWrite)) return false;
    QByteArray bytes = file.readAll();
    qsizetype at = 0;
    for (const ZipEntry& e : entries) {
        at = bytes.indexOf(QByteArrayView("PK\x01\x02", 4), at);
        if (at < 0) return false;
        if (e.kind == ZipEntry::Kind::device) {
            const quint32 mode = 0020000u | quint32(e.mode);
            const quint32 attributes = mode << 16;
            for (int i = 0; i < 4; ++i) bytes[at + 38 + i] = char((attributes >> (8 * i)) & 0xff);
            bytes[at + 5] = 3;  // made by Unix, so the mode is read
        }
        at += 4;
    }
    file.seek(0);
    return file.write(bytes) == bytes.size();
}

inline bool writeZip(const QString& zipPath, const std::vector<ZipEntry>& entries) {
    archive* out = archive_write_new();
    archive_write_set_format_zip(out);
    if (archive_write_open_filename(out, QFile::encodeName(zipPath).constData()) != ARCHIVE_OK) {
        archive_write_free(out);
        return false;
    }
    bool ok = true;
    for (const ZipEntry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.path.constData());
        archive_entry_set_perm(entry, e.mode);
        switch (e.kind) {
        case ZipEntry::Kind::file: archive_entry_set_filetype(entry, AE_IFREG); archive_entry_set_size(entry, e.data.size()); break;
        case ZipEntry::Kind::dir: archive_entry_set_filetype(entry, AE_IFDIR); break;
        case ZipEntry::Kind::link:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.data.constData());
            break;
        // Zip writers store no special files; the mode is patched in below, as a crafted zip would hold it.
        case ZipEntry::Kind::device: archive_entry_set_filetype(entry, AE_IFREG); break;
        }
        ok = archive_write_header(out, entry) == ARCHIVE_OK && ok;
        if (e.kind == ZipEntry::Kind::file && !e.data.isEmpty())
            ok = archive_write_data(out, e.data.constData(), size_t(e.data.size())) == e.data.size() && ok;
        archive_entry_free(entry);
    }
    ok = archive_write_close(out) == ARCHIVE_OK && ok;
    archive_write_free(out);
    return ok && patchSpecialModes(zipPath, entries);
}

// A zip of the folder `folder`, holding it under its own name, links kept as links.
inline bool zipFolder(const QString& folder, const QString& zipPath) {
    const QDir parent = QFileInfo(folder).dir();
    std::vector<ZipEntry> entries{{QFileInfo(folder).fileName().toUtf8() + '/', {}, ZipEntry::Kind::dir, 0755}};
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QByteArray name = parent.relativeFilePath(info.filePath()).toUtf8();
        const int mode = (info.permissions() & QFile::ExeOwner) ? 0755 : 0644;
        if (info.isSymLink()) {
            const std::string target = std::filesystem::read_symlink(QFile::encodeName(info.filePath()).toStdString()).string();
            entries.push_back({name, QByteArray::fromStdString(target), ZipEntry::Kind::link, 0777});
        } else if (info.isDir()) {
            entries.push_back({name + '/', {}, ZipEntry::Kind::dir, 0755});
        } else {
            QFile f(info.filePath());
            if (!f.open(QIODevice::ReadOnly)) return false;
            entries.push_back({name, f.readAll(), ZipEntry::Kind::file, mode});
        }
    }
    return writeZip(zipPath, entries);
}

} // namespace tavimo::test
