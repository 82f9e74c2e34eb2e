/*
 * Thins out timer passes with an idle counter and an alternating flag.
 */
#include "app/TickGate.h"

namespace tavimo {

bool TickGate::pass(bool screenIdle, bool busy, bool slowSampling) {
    if (screenIdle && !busy) {
        ++idleTicks_;
        return idleTicks_ % 10 == 0;
    }
    // Restarts the count, so the next idle spell waits ten passes.
    idleTicks_ = 0;
    if ((panelOpen_ && !slowSampling) || busy) return true;
    const bool due = slowTick_;
    slowTick_ = !slowTick_;
    return due;
}

} // namespace tavimo
