#include "platform/linux/LinuxFiles.h"

#include <QRegularExpression>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

#include <dirent.h>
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
        if (out.size() > (1 << 20)) break;
    }
    ::close(fd);
    return out;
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
        if (ok && n >= 0 && QStringView(name).mid(prefix.size()).front().isDigit()) found.emplace_back(n, name);
    }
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
    if (online > 0) return online * blockSize;
    return readMeminfo(procRoot).value("MemTotal", 0);
}

QList<int> parseCPUList(const QByteArray& text) {
    QList<int> cpus;
    for (const QByteArray& part : text.trimmed().split(',')) {
        const QList<QByteArray> range = part.split('-');
        bool okA = false, okB = false;
        const int a = range.value(0).trimmed().toInt(&okA);
        const int b = range.size() == 2 ? range[1].trimmed().toInt(&okB) : a;
        if (!okA || (range.size() == 2 && !okB) || range.size() > 2 || b < a) continue;
        for (int i = a; i <= b; ++i) cpus << i;
    }
    return cpus;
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
    return readTrimmed(supplyFolder + QStringLiteral("/type")) == "Battery"
        && readTrimmed(supplyFolder + QStringLiteral("/scope")) != "Device";
}

} // namespace tavimo::linuxfs
