#pragma once

#include <cstdint>
#include <optional>

namespace tavimo {

// The graphics settings a boost changes, read back. Each read may run a tool and
// block: call off the main thread.
class GPUSettings {
public:
    virtual ~GPUSettings() = default;

    // The graphics-switch mode (0 integrated only, 1 discrete only, 2 automatic);
    // none on machines without a switch.
    virtual std::optional<int> currentGPUSwitch() const = 0;
    // The GPU's wired-memory limit in MB (0 = the system's default); none where the
    // system has no such setting or the read fails.
    virtual std::optional<std::int32_t> wiredLimitMB() const = 0;

    static GPUSettings& system();
};

} // namespace tavimo
