#pragma once

namespace tavimo {

// Where a laptop takes its power from.
class PowerSource {
public:
    virtual ~PowerSource() = default;

    // True while running on battery; false when plugged in or when it cannot be read.
    // May read files or run a tool: call off the main thread.
    virtual bool onBattery() const = 0;

    static PowerSource& system();
};

} // namespace tavimo
