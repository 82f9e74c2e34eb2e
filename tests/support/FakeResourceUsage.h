#pragma once

#include "platform/ResourceUsage.h"

#include <map>

namespace tavimo::test {

// Usage the test sets per process; a process without an entry reads as unreadable,
// and one without a CPU time has an unknown one.
class FakeResourceUsage final : public ResourceUsageSource {
public:
    ResourceUsage usage(std::int32_t pid) const override {
        ++reads;
        ++readsOf[pid];
        const auto it = entries.find(pid);
        return it == entries.end() ? ResourceUsage{} : it->second;
    }
    std::optional<std::uint64_t> cpuTimeNanos(std::int32_t pid) const override {
        const auto it = cpuTimes.find(pid);
        return it == cpuTimes.end() ? std::nullopt : std::optional<std::uint64_t>(it->second);
    }

    std::map<std::int32_t, ResourceUsage> entries;
    std::map<std::int32_t, std::uint64_t> cpuTimes;
    mutable int reads = 0;
    mutable std::map<std::int32_t, int> readsOf;
};

} // namespace tavimo::test
