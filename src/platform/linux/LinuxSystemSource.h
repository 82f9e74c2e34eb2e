#pragma once

#include "platform/SystemSource.h"

#include <QHash>
#include <QMutex>
#include <mutex>

namespace tavimo {

// Whole-machine facts from /proc and /sys (the real ones, or fixture folders).
class LinuxSystemSource final : public SystemSource {
public:
    explicit LinuxSystemSource(QString procRoot = QStringLiteral("/proc"),
                               QString sysRoot = QStringLiteral("/sys"),
                               QString homePath = QString());

    std::optional<CPUTicks> cpuTicks() const override;
    std::uint64_t physicalMemoryBytes() const override;
    MemoryReading memory() const override;
    DiskCounters diskCounters() const override;
    std::optional<VolumeCapacity> volumeCapacity(const QString& path) const override;
    std::optional<VolumeCapacity> homeVolumeCapacity() const override { return volumeCapacity(home_); }

private:
    std::optional<std::int32_t> pressureLevel() const;

    QString proc_;
    QString sys_;
    QString home_;
    // Fixed for the run, so read once.
    mutable std::once_flag physicalOnce_;
    mutable std::uint64_t physical_ = 0;
    // Whether each /proc/diskstats name is a whole physical disk, learnt on first sight.
    mutable QMutex diskMutex_;
    mutable QHash<QByteArray, bool> physicalDisk_;
};

} // namespace tavimo
