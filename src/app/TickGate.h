#pragma once

#include <cstdint>

namespace tavimo {

// The 1 s timer's gate: a tick on every 10th pass while the screen is idle and
// nothing is boosted; on every pass while the panel shows (unless the profile asks
// for slow sampling) or anything is boosted; on every other pass otherwise. Ticks
// run from elsewhere do not pass through it, so they leave its counts alone.
class TickGate {
public:
    // One timer pass; answers whether the tick runs.
    bool pass(bool screenIdle, bool busy, bool slowSampling);

    void setPanelOpen(bool open) { panelOpen_ = open; }

private:
    std::int64_t idleTicks_ = 0;  // passes while idle and nothing is boosted
    bool slowTick_ = false;       // flips on each pass of the every-other-second cadence
    bool panelOpen_ = false;
};

} // namespace tavimo
