/*
 * Reads small kernel text files and folder listings and turns them into numbers, lists and tables.
 * Raw reads go through readSmallFile and listFolder, which report failure as an empty optional;
 * the parsers above them take the text or names and skip what does not fit. The proc and sys roots
 * come in as parameters, so the code works on any tree laid out alike. readNumberedEntries works
 * instead on a descriptor its caller keeps open.
 */
#include "platform/linux/LinuxFiles.h"

#include <QRegularExpression>
#include <QFileInfo>
#include <algorithm>
#include <charconv>
#include <cstring>

#include <dirent.h>
#include <sys/syscall.h>
#include <fcntl.h>
#include <unistd.h>

namespace tavimo::linuxfs {

std::optional<QByteArray> readSmallFile(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    QByteArray out;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) { ::close(fd); return std::nullopt; }
        if (n == 0) break;
        out.append(buf, n);
        // Reading stops once more than 1 MiB is held and returns the text so far; the check
        // follows the append, so the result can pass the limit by up to 4096 bytes.
        if (out.size() > (1 << 20)) break;
    }
    ::close(fd);
    return out;
}

bool readNumberedEntries(int dirFd, std::vector<std::int32_t>& out) {
    struct DirEntry64 {
        std::uint64_t ino;
        std::int64_t off;
        unsigned short reclen;
        unsigned char type;
        char name[];
    };
    out.clear();
    // The descriptor keeps its position between calls; without the rewind a second call would
    // start at the end and find nothing.
    if (dirFd < 0 || ::lseek(dirFd, 0, SEEK_SET) != 0) return false;
    // getdents64 straight into a buffer: no allocation per entry, as readdir's
    // stream would cost on folders read on every tick.
    alignas(8) char buf[16384];
    for (;;) {
        const long n = ::syscall(SYS_getdents64, dirFd, buf, sizeof buf);
        if (n < 0) return false;
        if (n == 0) return true;
        for (long at = 0; at < n;) {
            const auto* e = reinterpret_cast<const DirEntry64*>(buf + at);
            at += e->reclen;
            const char* end = e->name + std::strlen(e->name);
            std::int32_t number = 0;
            const auto [ptr, ec] = std::from_chars(e->name, end, number);
            // The whole name must parse: "12" is taken, "12a" leaves ptr short of end, "self" or a
            // number too large for 32 bits sets ec, and "-3" fails the sign test.
            if (ec == std::errc() && ptr == end && ptr != e->name && number >= 0) out.push_back(number);
        }
    }
}

std::optional<QByteArray> readSmallFile(const QString& path) { return readSmallFile(path.toLocal8Bit()); }

std::optional<QByteArray> readTrimmed(const QString& path) {
    auto text = readSmallFile(path);
    if (text) *text = text->trimmed();
    return text;
}

std::optional<std::uint64_t> readNumber(const QString& path) {
    const auto text = readTrimmed(path);
    if (!text) return std::nullopt;
    bool ok = false;
    const std::uint64_t n = text->toULongLong(&ok, 10);
    return ok ? std::optional<std::uint64_t>(n) : std::nullopt;
}

std::optional<QStringList> listFolder(const QString& path) {
    DIR* dir = ::opendir(path.toLocal8Bit().constData());
    if (!dir) return std::nullopt;
    QStringList names;
    while (dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        names << QString::fromLocal8Bit(e->d_name);
    }
    ::closedir(dir);
    return names;
}

QStringList numberedEntries(const QStringList& names, const QString& prefix) {
    std::vector<std::pair<int, QString>> found;
    for (const QString& name : names) {
        if (!name.startsWith(prefix)) continue;
        bool ok = false;
        const int n = QStringView(name).mid(prefix.size()).toInt(&ok, 10);
        // toInt alone would also take a plus sign, so the first character must be a digit: with
        // the prefix "memory", "memory12" passes and "memory+3" does not. For a bare prefix ok is
        // already false, so front() is not reached on an empty view.
        if (ok && n >= 0 && QStringView(name).mid(prefix.size()).front().isDigit()) found.emplace_back(n, name);
    }
    // Sorting by number puts "memory2" before "memory10", which a sort by text would reverse.
    std::sort(found.begin(), found.end());
    QStringList out;
    for (auto& [n, name] : found) out << name;
    return out;
}

QHash<QByteArray, std::uint64_t> parseMeminfo(const QByteArray& text) {
    QHash<QByteArray, std::uint64_t> fields;
    for (const QByteArray& line : text.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon <= 0) continue;
        const QList<QByteArray> words = line.mid(colon + 1).simplified().split(' ');
        bool ok = false;
        const std::uint64_t value = words.value(0).toULongLong(&ok, 10);
        if (!ok) continue;
        // "MemFree: 16 kB" is stored as 16384; a count without a unit is kept as it stands.
        const bool kib = words.value(1) == "kB";
        fields.insert(line.left(colon).trimmed(), kib ? value * 1024 : value);
    }
    return fields;
}

QHash<QByteArray, std::uint64_t> readMeminfo(const QString& procRoot) {
    const auto text = readSmallFile(procRoot + QStringLiteral("/meminfo"));
    return text ? parseMeminfo(*text) : QHash<QByteArray, std::uint64_t>();
}

std::uint64_t installedMemoryBytes(const QString& procRoot, const QString& sysRoot) {
    const QString memory = sysRoot + QStringLiteral("/devices/system/memory/");
    bool ok = false;
    const std::uint64_t blockSize =
        readTrimmed(memory + QStringLiteral("block_size_bytes")).value_or(QByteArray()).toULongLong(&ok, 16);
    std::uint64_t online = 0;
    if (ok && blockSize > 0)
        for (const QString& block : numberedEntries(listFolder(memory).value_or(QStringList()), QStringLiteral("memory")))
            if (readTrimmed(memory + block + QStringLiteral("/state")) == "online") ++online;
    // The block size was parsed as hexadecimal: 8000000 is 128 MiB, so 128 online blocks give 16
    // GiB.
    if (online > 0) return online * blockSize;
    return readMeminfo(procRoot).value("MemTotal", 0);
}

QList<int> parseCPUList(const QByteArray& text, int possibleCPUs) {
    QList<int> cpus;
    for (const QByteArray& part : text.trimmed().split(',')) {
        const QList<QByteArray> range = part.split('-');
        bool okA = false, okB = false;
        const int a = range.value(0).trimmed().toInt(&okA);
        const int b = range.size() == 2 ? range[1].trimmed().toInt(&okB) : a;
        // A part that does not fit is dropped alone and the rest kept: "0-2,x,5" gives 0, 1, 2 and
        // 5.
        if (!okA || (range.size() == 2 && !okB) || range.size() > 2 || a < 0 || b < a) continue;
        // No CPU lies beyond the possible ones: a range past them is cut there, so
        // a garbled "0-2147483647" costs no more than the real list.
        for (int i = a; i <= std::min(b, possibleCPUs - 1); ++i) cpus << i;
    }
    return cpus;
}

int possibleCPUCount(const QString& sysRoot) {
    // The kernel's own list of CPUs it can ever bring up; its ids stay below the
    // largest CPU count a kernel can be built for.
    constexpr int kKernelLimit = 8192;
    if (const auto text = readSmallFile(sysRoot + QStringLiteral("/devices/system/cpu/possible"))) {
        const QList<int> cpus = parseCPUList(*text, kKernelLimit);
        // The highest id plus one bounds the ids rather than counting them: "0-7" gives 8, and
        // "0,4" gives 5.
        if (!cpus.isEmpty()) return *std::max_element(cpus.begin(), cpus.end()) + 1;
    }
    const long configured = sysconf(_SC_NPROCESSORS_CONF);
    // Without a usable list the configured count serves, held between 1 and the kernel limit, so
    // the result is never zero.
    return configured > 0 ? int(std::min<long>(configured, kKernelLimit)) : 1;
}

std::optional<QStringList> physicalDisks(const QString& sysRoot) {
    const QString block = sysRoot + QStringLiteral("/block/");
    const std::optional<QStringList> names = listFolder(block);
    if (!names) return std::nullopt;
    QStringList disks;
    for (const QString& name : *names)
        if (isPhysicalDisk(sysRoot, name)) disks << name;
    return disks;
}

bool isPhysicalDisk(const QString& sysRoot, const QString& name) {
    return !name.contains(QLatin1Char('/'))
        && QFileInfo::exists(sysRoot + QStringLiteral("/block/") + name + QStringLiteral("/device"));
}

bool isSystemBattery(const QString& supplyFolder) {
    // A missing scope file gives an empty optional, which is unequal to "Device", so a battery
    // that states no scope counts as the system's.
    return readTrimmed(supplyFolder + QStringLiteral("/type")) == "Battery"
        && readTrimmed(supplyFolder + QStringLiteral("/scope")) != "Device";
}

} // namespace tavimo::linuxfs
