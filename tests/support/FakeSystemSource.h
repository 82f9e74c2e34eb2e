#pragma once

#include "platform/SystemSource.h"

namespace tavimo::test {

// Whole-machine facts set by the test; every value starts out unreadable.
class FakeSystemSource final : public SystemSource {
public:
    std::optional<CPUTicks> ticks;
    std::uint64_t physicalMemory = 16ull << 30;
    MemoryReading memoryReading;
    DiskCounters disks;
    std::optional<VolumeCapacity> volume;      // the home folder's
    std::optional<VolumeCapacity> rootVolume;  // the startup volume "/"

    std::optional<CPUTicks> cpuTicks() const override { return ticks; }
    std::uint64_t physicalMemoryBytes() const override { return physicalMemory; }
    MemoryReading memory() const override { return memoryReading; }
    DiskCounters diskCounters() const override { return disks; }
    std::optional<VolumeCapacity> homeVolumeCapacity() const override { return volume; }
    std::optional<VolumeCapacity> volumeCapacity(const QString& path) const override {
        return path == QLatin1String("/") ? rootVolume : std::nullopt;
    }
};

} // namespace tavimo::test
