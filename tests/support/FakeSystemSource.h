#pragma once

#include "platform/SystemSource.h"

namespace tavimo::test {

// Whole-machine facts set by the test; every value starts out unreadable.
class FakeSystemSource final : public SystemSource {
public:
    std::optional<CPUTicks> ticks;
    std::uint64_t physicalMemory = 16ull << 30;
    std::optional<std::uint64_t> memoryInUse;
    std::optional<std::uint64_t> swapUsed;
    std::optional<std::int32_t> pressure;
    DiskCounters disks;
    std::optional<VolumeCapacity> volume;      // the home folder's
    std::optional<VolumeCapacity> rootVolume;  // the startup volume "/"

    std::optional<CPUTicks> cpuTicks() const override { return ticks; }
    std::uint64_t physicalMemoryBytes() const override { return physicalMemory; }
    std::optional<std::uint64_t> memoryInUseBytes() const override { return memoryInUse; }
    std::optional<std::uint64_t> swapUsedBytes() const override { return swapUsed; }
    std::optional<std::int32_t> memoryPressureLevel() const override { return pressure; }
    DiskCounters diskCounters() const override { return disks; }
    std::optional<VolumeCapacity> homeVolumeCapacity() const override { return volume; }
    std::optional<VolumeCapacity> volumeCapacity(const QString& path) const override {
        return path == QLatin1String("/") ? rootVolume : std::nullopt;
    }
};

} // namespace tavimo::test
