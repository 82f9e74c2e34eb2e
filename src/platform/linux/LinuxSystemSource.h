#pragma once

#include "platform/SystemSource.h"

namespace tavimo {

// Whole-machine facts from /proc and /sys (the real ones, or fixture folders).
class LinuxSystemSource final : public SystemSource {
public:
    explicit LinuxSystemSource(QString procRoot = QStringLiteral("/proc"),
                               QString sysRoot = QStringLiteral("/sys"),
                               QString homePath = QString());

    std::optional<CPUTicks> cpuTicks() const override;
    std::uint64_t physicalMemoryBytes() const override;
    std::optional<std::uint64_t> memoryInUseBytes() const override;
    std::optional<std::uint64_t> swapUsedBytes() const override;
    std::optional<std::int32_t> memoryPressureLevel() const override;
    DiskCounters diskCounters() const override;
    std::optional<VolumeCapacity> volumeCapacity(const QString& path) const override;
    std::optional<VolumeCapacity> homeVolumeCapacity() const override { return volumeCapacity(home_); }

private:
    QString proc_;
    QString sys_;
    QString home_;
};

} // namespace tavimo
