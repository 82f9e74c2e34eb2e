#include "platform/linux/LinuxResourceUsage.h"

#include "platform/linux/LinuxFiles.h"
#include "platform/linux/LinuxProcessSource.h"
#include "platform/linux/LinuxProcessTable.h"

#include <algorithm>
#include <charconv>

namespace tavimo {

namespace {

// The number after "KEY:" at the start of a line (white space and a unit around it
// left out), found without splitting the text: this runs for every process.
std::optional<std::uint64_t> field(const QByteArray& text, const QByteArray& key) {
    const QByteArray tag = key + ':';
    qsizetype at = tag.size();
    if (!text.startsWith(tag)) {
        at = text.indexOf('\n' + tag);
        if (at < 0) return std::nullopt;
        at += tag.size() + 1;
    }
    const char* p = text.constData() + at;
    const char* end = text.constData() + text.size();
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    std::uint64_t value = 0;
    const auto [last, ec] = std::from_chars(p, end, value);
    if (ec != std::errc() || last == p) return std::nullopt;
    return value;
}

} // namespace

LinuxResourceUsage::LinuxResourceUsage(const QString& procRoot, const LinuxProcessTable* table)
    : rootBytes_(procRoot.toLocal8Bit()), realProc_(procRoot == QLatin1String("/proc")), table_(table) {}

ResourceUsage LinuxResourceUsage::usage(std::int32_t pid) const {
    if (pid <= 0) return {};
    const QByteArray folder = rootBytes_ + '/' + QByteArray::number(pid);
    ResourceUsage out;
    if (const auto status = linuxfs::readSmallFile(folder + "/status")) out.footprintBytes = parseFootprint(*status);
    if (const auto io = linuxfs::readSmallFile(folder + "/io")) out.writtenBytes = parseWritten(*io);
    return out;
}

std::optional<std::uint64_t> LinuxResourceUsage::cpuTimeNanos(std::int32_t pid) const {
    if (!realProc_ || pid <= 0) return std::nullopt;
    // The table read every process's clock at this tick's sample: asking the kernel
    // again costs a system call per process of the machine.
    if (table_) {
        const std::vector<LinuxProcessTable::Known>& known = table_->userProcesses();
        const auto it = std::lower_bound(known.begin(), known.end(), pid,
                                         [](const LinuxProcessTable::Known& k, std::int32_t p) { return k.pid < p; });
        if (it != known.end() && it->pid == pid && it->cpuClock) return it->cpuClock;
    }
    return LinuxProcessSource::cpuClockNanos(pid);
}

std::optional<std::uint64_t> LinuxResourceUsage::parseFootprint(const QByteArray& status) {
    const std::optional<std::uint64_t> anon = field(status, "RssAnon");
    if (!anon) return std::nullopt;
    return (*anon + field(status, "VmSwap").value_or(0)) * 1024;
}

std::optional<std::uint64_t> LinuxResourceUsage::parseWritten(const QByteArray& io) { return field(io, "write_bytes"); }

const ResourceUsageSource& ResourceUsageSource::system() {
    static const LinuxResourceUsage usage(QStringLiteral("/proc"), &LinuxProcessTable::system());
    return usage;
}

} // namespace tavimo
