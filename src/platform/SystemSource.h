#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace tavimo {

// Whole-machine facts the system sampler turns into a snapshot. Every call is one
// fresh read; a value the platform cannot give comes back as none.
class SystemSource {
public:
    virtual ~SystemSource() = default;

    // The processors' summed user, system, idle and nice ticks, each as the low 32
    // bits of its counter (the sampler takes differences modulo 2^32).
    struct CPUTicks {
        std::uint32_t user = 0;
        std::uint32_t system = 0;
        std::uint32_t idle = 0;
        std::uint32_t nice = 0;
    };
    virtual std::optional<CPUTicks> cpuTicks() const = 0;

    // Physical memory in bytes; 0 when unknown.
    virtual std::uint64_t physicalMemoryBytes() const = 0;
    // One read of the memory figures; each is none when its source cannot be read.
    struct MemoryReading {
        // Memory that cannot be given back without paging: on Linux anonymous plus
        // shared plus kernel-unreclaimable memory.
        std::optional<std::uint64_t> inUseBytes;
        std::optional<std::uint64_t> swapUsedBytes;
        // 1 normal, 2 warning, 4 critical.
        std::optional<std::int32_t> pressureLevel;
    };
    virtual MemoryReading memory() const = 0;

    // Total bytes read and written so far by all disks; both 0 when the disks
    // cannot be listed.
    struct DiskCounters {
        std::uint64_t read = 0;
        std::uint64_t write = 0;
    };
    virtual DiskCounters diskCounters() const = 0;

    // Free space for important use and total size of the volume holding `path`;
    // none when the volume cannot be asked.
    struct VolumeCapacity {
        std::optional<std::int64_t> available;
        std::optional<std::int64_t> total;
    };
    virtual std::optional<VolumeCapacity> volumeCapacity(const QString& path) const = 0;
    // The same for the volume of the home folder.
    virtual std::optional<VolumeCapacity> homeVolumeCapacity() const = 0;

    static SystemSource& system();
};

} // namespace tavimo
