#include "platform/linux/LinuxResourceUsage.h"

#include "platform/linux/LinuxFiles.h"

namespace tavimo {

namespace {

// The number after "KEY:" on its own line, with the rest of the line (a unit) left out.
std::optional<std::uint64_t> field(const QByteArray& text, const QByteArray& key) {
    for (const QByteArray& line : text.split('\n')) {
        if (!line.startsWith(key) || line.size() <= key.size() || line[key.size()] != ':') continue;
        const QList<QByteArray> words = line.mid(key.size() + 1).simplified().split(' ');
        bool ok = false;
        const qulonglong value = words.value(0).toULongLong(&ok);
        if (!ok) return std::nullopt;
        return std::uint64_t(value);
    }
    return std::nullopt;
}

} // namespace

LinuxResourceUsage::LinuxResourceUsage(QString procRoot) : root_(std::move(procRoot)) {}

ResourceUsage LinuxResourceUsage::usage(std::int32_t pid) const {
    if (pid <= 0) return {};
    const QString folder = root_ + QLatin1Char('/') + QString::number(pid);
    ResourceUsage out;
    if (const auto status = linuxfs::readSmallFile(folder + QStringLiteral("/status")))
        out.footprintBytes = parseFootprint(*status);
    if (const auto io = linuxfs::readSmallFile(folder + QStringLiteral("/io"))) out.writtenBytes = parseWritten(*io);
    return out;
}

std::optional<std::uint64_t> LinuxResourceUsage::parseFootprint(const QByteArray& status) {
    const std::optional<std::uint64_t> anon = field(status, "RssAnon");
    if (!anon) return std::nullopt;
    return (*anon + field(status, "VmSwap").value_or(0)) * 1024;
}

std::optional<std::uint64_t> LinuxResourceUsage::parseWritten(const QByteArray& io) { return field(io, "write_bytes"); }

const ResourceUsageSource& ResourceUsageSource::system() {
    static const LinuxResourceUsage usage;
    return usage;
}

} // namespace tavimo
