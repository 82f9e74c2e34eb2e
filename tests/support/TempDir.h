#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace tavimo::test {

// A scratch folder for fixture trees (a fake /proc or /sys), removed afterwards.
class TempDir {
public:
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

private:
    QTemporaryDir dir_;
};

} // namespace tavimo::test
