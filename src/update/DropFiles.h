#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

// File work in drop folders, which another machine fills: nothing there is read or
// written through a link, nothing but a regular file is read (a pipe would block, a
// device never end), and reads stop at the size they expect.
namespace tavimo::dropfiles {

// The regular file at `path` whole; none when it is missing, a link or anything but a
// regular file, unreadable, or longer than `limit` bytes.
std::optional<QByteArray> readSmall(const QString& path, qint64 limit);

struct Streamed {
    enum class Status { done, unreadable, unwritable };
    Status status = Status::unreadable;
    qint64 size = 0;
    QString sha256;
};
// Reads the regular file at `from` (never through a link) from start to end, hashing
// it, and writes it to the new file `to` (created here; never through a link) unless
// `to` is empty. With `exactSize` set, a file of any other size is unreadable before a
// byte is read, and so is one that grows while it is read.
Streamed stream(const QString& from, const QString& to, std::optional<qint64> exactSize = std::nullopt);

// Writes `bytes` to a new file beside `path` and renames it over `path`, so a link
// there is replaced, never followed.
bool writeReplacing(const QString& path, const QByteArray& bytes);

// A folder itself, not a link to one.
bool isRealFolder(const QString& path);

} // namespace tavimo::dropfiles
