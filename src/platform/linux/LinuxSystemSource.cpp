#include "platform/linux/LinuxSystemSource.h"

#include <QDir>

#include <unistd.h>

namespace tavimo {

LinuxSystemSource::LinuxSystemSource(QString procRoot, QString sysRoot, QString homePath)
    : proc_(std::move(procRoot)), sys_(std::move(sysRoot)),
      home_(homePath.isEmpty() ? QDir::homePath() : std::move(homePath)) {}

std::optional<SystemSource::CPUTicks> LinuxSystemSource::cpuTicks() const { return std::nullopt; }

std::uint64_t LinuxSystemSource::physicalMemoryBytes() const {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? std::uint64_t(pages) * std::uint64_t(size) : 0;
}

std::optional<std::uint64_t> LinuxSystemSource::memoryInUseBytes() const { return std::nullopt; }
std::optional<std::uint64_t> LinuxSystemSource::swapUsedBytes() const { return std::nullopt; }
std::optional<std::int32_t> LinuxSystemSource::memoryPressureLevel() const { return std::nullopt; }
SystemSource::DiskCounters LinuxSystemSource::diskCounters() const { return {}; }
std::optional<SystemSource::VolumeCapacity> LinuxSystemSource::homeVolumeCapacity() const { return std::nullopt; }

SystemSource& SystemSource::system() {
    static LinuxSystemSource source;
    return source;
}

} // namespace tavimo
