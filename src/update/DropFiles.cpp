/*
 * Does file work with raw POSIX descriptors so that links, pipes and files changing under the
 * reader can be refused. Both readers open their source through one helper, which checks the type
 * on the open descriptor, and they count the bytes they really receive instead of relying on the
 * size reported beforehand. Writers share one loop for partial writes and flush to disk before
 * they report success. The functions keep no state between calls.
 */
#include "update/DropFiles.h"

#include "platform/Sha256.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavimo::dropfiles {

namespace {
// A descriptor of the regular file at `path`, opened without following a link and
// without waiting on a pipe; -1 otherwise.
int openRegular(const QString& path, struct stat& st) {
    // O_NONBLOCK lets the open of a pipe return at once, so the type check below can turn it away.
    // That check uses fstat on the descriptor, not the path, so it concerns the very file that is
    // read later.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A write may take part of the data: of 100 bytes it may accept 60, and the loop goes on with the
// remaining 40.
bool writeAll(int fd, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= n;
    }
    return true;
}
} // namespace

std::optional<QByteArray> readSmall(const QString& path, qint64 limit) {
    struct stat st {};
    const int fd = openRegular(path, st);
    if (fd < 0) return std::nullopt;
    QByteArray out;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // Counted before appending: with a limit of 100, a file of 100 bytes passes and one of 101
        // gives none. An empty file gives an empty array, not none.
        if (n < 0 || out.size() + n > limit) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(buffer, n);
    }
    ::close(fd);
    return out;
}

Streamed stream(const QString& from, const QString& to, std::optional<qint64> exactSize) {
    Streamed result;
    struct stat st {};
    const int in = openRegular(from, st);
    if (in < 0) return result;
    if (exactSize && st.st_size != *exactSize) {
        ::close(in);
        return result;
    }
    int out = -1;
    if (!to.isEmpty()) {
        // O_EXCL makes an existing `to` fail here, and the return comes before the unlink further
        // down, so a file that already stood there is kept.
        out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (out < 0) {
            ::close(in);
            result.status = Streamed::Status::unwritable;
            return result;
        }
    }
    Sha256 digest;
    static constexpr qint64 chunk = 1 << 16;
    QByteArray buffer(chunk, Qt::Uninitialized);
    result.status = Streamed::Status::done;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), size_t(chunk));
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) break;
        // Catches growth after the size check: with 100 expected and 70 read, a piece of 40 makes
        // 110 and ends the copy before it is hashed or written.
        if (n < 0 || (exactSize && result.size + n > *exactSize)) {
            result.status = Streamed::Status::unreadable;
            break;
        }
        digest.add(QByteArrayView(buffer.constData(), n));
        result.size += n;
        if (out >= 0 && !writeAll(out, buffer.constData(), n)) {
            result.status = Streamed::Status::unwritable;
            break;
        }
    }
    ::close(in);
    // Data counts as done once fsync succeeds, as write alone may leave it in the cache. An
    // earlier failure keeps its own status.
    if (out >= 0 && (::fsync(out) != 0 || ::close(out) != 0) && result.status == Streamed::Status::done)
        result.status = Streamed::Status::unwritable;
    if (result.status != Streamed::Status::done) {
        if (out >= 0) ::unlink(QFile::encodeName(to).constData());
        return result;
    }
    if (exactSize && result.size != *exactSize) result.status = Streamed::Status::unreadable;
    result.sha256 = digest.finishHex();
    return result;
}

bool writeReplacing(const QString& path, const QByteArray& bytes) {
    const QFileInfo info(path);
    // The temporary file shares the target's folder, since rename replaces a file in one step only
    // within a file system. For "a.json" the pattern is ".a.json.XXXXXX", which mkostemp fills in
    // place.
    QByteArray temp = QFile::encodeName(info.dir().filePath(QStringLiteral(".") + info.fileName() + QStringLiteral(".XXXXXX")));
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // mkostemp creates the file readable by its owner alone, hence the fchmod. The fsync comes
    // before the rename so that the final name doesn't point at contents not yet on disk.
    const bool written = writeAll(fd, bytes.constData(), bytes.size()) && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !written || ::rename(temp.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(temp.constData());
        return false;
    }
    return true;
}

bool isRealFolder(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace tavimo::dropfiles
