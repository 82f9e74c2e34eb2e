// The speed test of one folder: a file written and read back with caching off.
#include "disk/DiskSpeedTester.h"

#include "platform/Clock.h"
#include "platform/RandomBytes.h"
#include "platform/VolumeSource.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavimo {

namespace {

constexpr std::int64_t kMiB = 1'048'576;
constexpr std::size_t kBlockBytes = 8 * 1'048'576;
// Space that must stay free beyond the test file itself, in MiB.
constexpr int kReserveMB = 2048;

const QString kCouldNotWrite = QStringLiteral("Couldn't write to this drive.");

// Memory from `posix_memalign` must go back through `free`, not `delete`.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

} // namespace

QString DiskSpeedTester::couldNotWriteText() { return kCouldNotWrite; }

// Walks the path from the top and makes each missing part: `/home/a/.cache` is checked as `/home`,
// `/home/a`, then whole. Existing folders keep their permissions, and links to folders are
// followed.
bool DiskSpeedTester::makeFolder(const QString& folder) {
    const QByteArray path = QFile::encodeName(QDir::cleanPath(folder));
    struct stat st {};
    for (qsizetype slash = path.indexOf('/', 1);; slash = path.indexOf('/', slash + 1)) {
        const QByteArray part = slash < 0 ? path : path.left(slash);
        // Only a part that does not exist is made. Other errors, such as a plain file in the
        // middle of the path, end the walk with false.
        if (::stat(part.constData(), &st) != 0 && (errno != ENOENT || ::mkdir(part.constData(), 0700) != 0))
            return false;
        if (slash < 0) break;
    }
    // The loop accepts anything that exists, so this last check turns down a plain file at the end
    // of the path.
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Times two passes over one temporary file: 8 MiB blocks written and flushed, then the file
// reopened and read to its end. Once the file has been created, each way out goes through
// `removeFile`.
DiskSpeedTester::Outcome DiskSpeedTester::runTest(int sizeMB, const QString& folder, const Progress& progress,
                                                  const VolumeSource& volumes, const Clock& clock) {
    auto fail = [](const QString& text) { return Outcome{text, 0, 0}; };
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/.Tavimo-speedtest.tmp"));

    const std::optional<VolumeSource::Capacity> capacity = volumes.capacity(folder);
    // An unreadable capacity counts as no free space, so the test is refused rather than risk
    // filling the disk.
    const std::int64_t free = capacity ? capacity->available : 0;
    // A 512 MB test needs more than 512 + 2048 = 2560 MiB free; exactly that much is still
    // refused.
    if ((std::int64_t(sizeMB) + kReserveMB) * kMiB >= free) return fail(QStringLiteral("Not enough free space to test."));

    // Whole blocks only: 512 gives 64 blocks, 20 gives 2 (16 MiB), and anything below 8 still
    // writes one.
    const int blocks = sizeMB >= 8 ? sizeMB / 8 : 1;
    void* raw = nullptr;
    // `O_DIRECT` needs an aligned buffer and transfer size; 4096-byte alignment and 8 MiB blocks
    // meet the usual sector sizes.
    if (::posix_memalign(&raw, 4096, kBlockBytes) != 0) return fail(kCouldNotWrite);
    const std::unique_ptr<void, FreeDeleter> buffer(raw);
    // Random bytes hardly compress, so storage that compresses data still has to move the full
    // amount.
    fillRandom(buffer.get(), kBlockBytes);

    // A stale test file of the user's own from an interrupted run goes first; anything
    // else at that name (a folder, a link planted by someone) is left alone and the
    // exclusive create below refuses it.
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid())
        ::unlink(path.constData());
    const int createFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    bool direct = true;
    int fd = ::open(path.constData(), createFlags | O_DIRECT, 0600);
    if (fd < 0 && errno == EINVAL) {
        // The file system refuses uncached I/O (tmpfs, some overlays): cached writes,
        // flushed, and the cache dropped before the read.
        direct = false;
        fd = ::open(path.constData(), createFlags, 0600);
    }
    if (fd < 0) return fail(kCouldNotWrite);
    // The device and inode noted here identify the file for the reopening and the removal below.
    struct stat created {};
    ::fstat(fd, &created);
    // Deletes the test file only while that name still holds the file created here.
    auto removeFile = [&] {
        struct stat now {};
        if (::lstat(path.constData(), &now) == 0 && now.st_dev == created.st_dev && now.st_ino == created.st_ino)
            ::unlink(path.constData());
    };

    const std::uint64_t t0 = clock.uptimeNanos();
    for (int i = 0; i < blocks; ++i) {
        // A short write counts as a failure too, since the speed is worked out from whole blocks.
        if (::write(fd, buffer.get(), kBlockBytes) != ssize_t(kBlockBytes)) {
            ::close(fd);
            removeFile();
            return fail(QStringLiteral("Writing the test file failed."));
        }
    }
    // The flush lies inside the timed span, so data still held in a cache does not count as
    // written.
    if (direct)
        ::fsync(fd);
    else
        ::fdatasync(fd);
    const std::uint64_t t1 = clock.uptimeNanos();
    ::close(fd);

    progress(QStringLiteral("reading…"));
    fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | (direct ? O_DIRECT : 0));
    struct stat opened {};
    // The name may lead to another file by now. Only the one created above is read; otherwise the
    // descriptor is given up and the test fails below.
    if (fd >= 0 && (::fstat(fd, &opened) != 0 || opened.st_dev != created.st_dev || opened.st_ino != created.st_ino)) {
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) {
        removeFile();
        return fail(QStringLiteral("Couldn't read the test file."));
    }
    // The kernel drops only clean pages, so this relies on the flush after writing. Without it the
    // read would measure memory.
    if (!direct) ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    // Reopening the file and dropping the cache stay outside the read time.
    const std::uint64_t t2 = clock.uptimeNanos();
    std::int64_t bytesRead = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.get(), kBlockBytes);
        if (n <= 0) break;
        bytesRead += n;
    }
    const std::uint64_t t3 = clock.uptimeNanos();
    ::close(fd);
    removeFile();

    const double writeSeconds = double(t1 - t0) / 1e9;
    const double readSeconds = double(t3 - t2) / 1e9;
    // Guards the divisions below against a zero time, and a read that returned nothing against
    // passing as a speed of 0.
    if (!(writeSeconds > 0) || !(readSeconds > 0) || bytesRead == 0)
        return fail(QStringLiteral("The speed test didn't finish."));
    // Speeds are in MiB per second: 64 blocks of 8 MiB written in 0.5 s give 1024.
    return Outcome{std::nullopt, double(blocks) * double(kBlockBytes) / double(kMiB) / writeSeconds,
                   double(bytesRead) / double(kMiB) / readSeconds};
}

} // namespace tavimo
