#include "disk/SameContent.h"

#include "platform/PathBytes.h"
#include "platform/Sha256.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace tavimo {

namespace {

constexpr qint64 kMiB = 1'048'576;

// Reads up to `size` bytes, fewer only at the end of the file; -1 on a read error.
qint64 readChunk(QFile& file, char* into, qint64 size) {
    qint64 done = 0;
    while (done < size) {
        const qint64 n = file.read(into + done, size - done);
        if (n < 0) return -1;
        if (n == 0) break;
        done += n;
    }
    return done;
}

// Opens the file by its path's bytes, which Qt's own file name codec would not keep.
// Comparing contents is not the user opening the file: where the system allows it (the
// file is the app's user's, or the app runs as root) the read leaves its access time,
// which tells what counts as old, as it was.
bool openForReading(QFile& file, const QString& path) {
    const QByteArray name = pathBytes(path);
    int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOATIME);
    if (fd < 0 && errno == EPERM) fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    if (file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) return true;
    ::close(fd);
    return false;
}

struct Member {
    qsizetype index;
    std::unique_ptr<QFile> file;
    std::vector<char> chunk;
    qint64 length = 0;
};

} // namespace

std::optional<QString> headTailFingerprint(const QString& path) {
    QFile file;
    if (!openForReading(file, path)) return std::nullopt;
    const qint64 length = file.size();
    std::vector<char> chunk(kMiB);
    Sha256 digest;
    qint64 n = readChunk(file, chunk.data(), kMiB);
    if (n > 0) digest.add(QByteArrayView(chunk.data(), n));
    if (length > 2 * kMiB && file.seek(length - kMiB)) {
        n = readChunk(file, chunk.data(), kMiB);
        if (n > 0) digest.add(QByteArrayView(chunk.data(), n));
    }
    digest.add(QByteArray::number(length));
    return digest.finishHex();
}

QList<QList<qsizetype>> sameContentGroups(const QStringList& paths) {
    // Chunks shrink for large groups, so the buffers stay within 64 MiB.
    const qint64 chunkSize = std::clamp<qint64>(64 * kMiB / std::max<qsizetype>(paths.size(), 1), 64 * 1024, kMiB);
    std::vector<std::vector<Member>> open(1);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        auto file = std::make_unique<QFile>();
        if (openForReading(*file, paths[i]))
            open.front().push_back({i, std::move(file), std::vector<char>(std::size_t(chunkSize)), 0});
    }

    QList<QList<qsizetype>> groups;
    while (!open.empty()) {
        std::vector<std::vector<Member>> next;
        for (std::vector<Member>& candidates : open) {
            // Members alike so far: read the next chunk of each and split them by it.
            std::vector<std::vector<Member>> split;
            for (Member& m : candidates) {
                m.length = readChunk(*m.file, m.chunk.data(), chunkSize);
                if (m.length < 0) continue;
                const auto same = std::find_if(split.begin(), split.end(), [&m](const std::vector<Member>& g) {
                    const Member& first = g.front();
                    return first.length == m.length && std::memcmp(first.chunk.data(), m.chunk.data(), m.length) == 0;
                });
                if (same != split.end()) {
                    same->push_back(std::move(m));
                } else {
                    split.emplace_back();
                    split.back().push_back(std::move(m));
                }
            }
            for (std::vector<Member>& g : split) {
                if (g.size() < 2) continue;
                if (g.front().length == 0) {
                    QList<qsizetype> group;
                    for (const Member& m : g) group << m.index;
                    groups << group;
                } else {
                    next.push_back(std::move(g));
                }
            }
        }
        open = std::move(next);
    }
    std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.front() < b.front(); });
    return groups;
}

} // namespace tavimo
