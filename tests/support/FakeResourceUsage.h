#pragma once

#include "platform/ResourceUsage.h"

#include <map>

namespace tavimo::test {

// Usage the test sets per process; a process without an entry reads as unreadable.
class FakeResourceUsage final : public ResourceUsageSource {
public:
    ResourceUsage usage(std::int32_t pid) const override {
        ++reads;
        const auto it = entries.find(pid);
        return it == entries.end() ? ResourceUsage{} : it->second;
    }

    std::map<std::int32_t, ResourceUsage> entries;
    mutable int reads = 0;
};

} // namespace tavimo::test
