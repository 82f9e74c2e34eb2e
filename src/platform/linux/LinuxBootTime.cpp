/*
 * Takes the boot time, in seconds since the epoch, from the kernel's stat text. bootTime reads the
 * file under the given root and hands it to parseStat, so an unreadable file and a missing or bad
 * line both give none.
 */
#include "platform/linux/LinuxBootTime.h"

#include "platform/linux/LinuxFiles.h"

namespace tavimo {

LinuxBootTime::LinuxBootTime(QString procRoot) : root_(std::move(procRoot)) {}

std::optional<double> LinuxBootTime::bootTime() const {
    const std::optional<QByteArray> text = linuxfs::readSmallFile(root_ + QStringLiteral("/stat"));
    return text ? parseStat(*text) : std::nullopt;
}

std::optional<double> LinuxBootTime::parseStat(const QByteArray& text) {
    for (const QByteArray& line : text.split('\n')) {
        if (!line.startsWith("btime ")) continue;
        bool ok = false;
        // Skips the six characters of "btime ", so "btime 1700000000" gives 1700000000.0.
        const qlonglong seconds = line.mid(6).trimmed().toLongLong(&ok);
        if (!ok || seconds <= 0) return std::nullopt;
        return double(seconds);
    }
    return std::nullopt;
}

const BootTime& BootTime::system() {
    static const LinuxBootTime boot;
    return boot;
}

} // namespace tavimo
