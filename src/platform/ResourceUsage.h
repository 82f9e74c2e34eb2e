#pragma once

#include <cstdint>
#include <optional>

namespace tavimo {

// What one process holds and has written, as far as the system lets this app read it.
struct ResourceUsage {
    // The memory the process holds of its own, in bytes; none when unreadable.
    std::optional<std::uint64_t> footprintBytes;
    // Bytes it has written to storage since it started; none when unreadable.
    std::optional<std::uint64_t> writtenBytes;

    bool operator==(const ResourceUsage&) const = default;
};

class ResourceUsageSource {
public:
    virtual ~ResourceUsageSource() = default;

    virtual ResourceUsage usage(std::int32_t pid) const = 0;
    // The process's CPU time to the nanosecond, all its threads together; none when
    // unknown. What `usage` reads grows only while the process runs, so while this
    // time stands still an earlier reading still holds.
    virtual std::optional<std::uint64_t> cpuTimeNanos(std::int32_t) const { return std::nullopt; }

    static const ResourceUsageSource& system();
};

} // namespace tavimo
