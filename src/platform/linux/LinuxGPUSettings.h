#pragma once

#include "platform/GPUSettings.h"

namespace tavimo {

// Linux has no graphics switch, and its GPUs share no tunable wired-memory limit
// with the CPU.
class LinuxGPUSettings final : public GPUSettings {
public:
    std::optional<int> currentGPUSwitch() const override { return std::nullopt; }
    std::optional<std::int32_t> wiredLimitMB() const override { return std::nullopt; }
};

} // namespace tavimo
