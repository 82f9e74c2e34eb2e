#pragma once

namespace tavimo {

// The nine switches of a boost; each turns one step of AIOptimizer::boost on.
struct AIOptions {
    bool topPriority = true;      // needs the password
    bool lowerOthers = true;
    bool discreteGPU = false;     // needs the password
    bool gpuMemoryBoost = false;  // needs the password
    bool keepAwake = true;
    bool freeMemory = true;       // needs the password
    bool excludeFromBackup = true;
    bool lowPowerOff = true;      // needs the password
    bool pauseHelpers = true;

    bool operator==(const AIOptions&) const = default;
};

} // namespace tavimo
