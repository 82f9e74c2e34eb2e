#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavimo::test {

// A scratch folder for fixture trees (a fake /proc or /sys), removed afterwards.
class TempDir {
public:
    TempDir() = default;
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // Removed by bytes, so entries whose names are not UTF-8 go too (Qt's own removal
    // cannot name them).
    ~TempDir() {
        nftw(
            QFile::encodeName(dir_.path()).constData(),
            [](const char* path, const struct stat*, int, struct FTW* at) {
                if (at->level > 0) ::remove(path);
                return 0;
            },
            16, FTW_DEPTH | FTW_PHYS);
    }

    QString path() const { return dir_.path(); }
    QString file(const QString& relative) const { return dir_.filePath(relative); }

    // Writes `contents` at `relative`, creating the folders on the way.
    QString write(const QString& relative, const QByteArray& contents) const {
        return writeTo(dir_.filePath(relative), contents);
    }
    static QString writeTo(const QString& full, const QByteArray& contents) {
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile f(full);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(contents);
        return full;
    }

    // Writes `contents` at `relative`, given as the bytes of its path (a name that is
    // not UTF-8, as found in old archives), the folders on the way made; false when
    // it cannot be written.
    bool writeBytes(const QByteArray& relative, const QByteArray& contents) const {
        QByteArray at = QFile::encodeName(dir_.path());
        const QList<QByteArray> parts = relative.split('/');
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            at += '/' + parts[i];
            ::mkdir(at.constData(), 0700);
        }
        at += '/' + parts.back();
        const int fd = ::open(at.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        const bool written = ::write(fd, contents.constData(), std::size_t(contents.size())) == contents.size();
        return ::close(fd) == 0 && written;
    }
    // The bytes of the path of `relative` (given as bytes).
    QByteArray bytesOf(const QByteArray& relative) const { return QFile::encodeName(dir_.path()) + '/' + relative; }

private:
    QTemporaryDir dir_;
};

} // namespace tavimo::test
