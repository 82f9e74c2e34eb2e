#pragma once

namespace tavimo {

// Puts the whole machine to sleep.
class MachineSleep {
public:
    virtual ~MachineSleep() = default;

    // Asks the system to sleep now and returns without waiting for it; a refusal is ignored.
    virtual void sleepNow() = 0;

    static MachineSleep& system();
};

} // namespace tavimo
