#include "boost/CPULimiter.h"

#include "platform/ProcessControl.h"
#include "platform/ProcessSource.h"

#include <algorithm>
#include <mutex>

namespace tavimo {

struct CPULimiter::State {
    std::mutex lock;
    bool running = false;
    double limitPercent = 100;
};

CPULimiter::CPULimiter(std::int32_t pid, double limitPercent)
    : CPULimiter(pid, limitPercent, ProcessControl::system(), ProcessSource::system()) {}

CPULimiter::CPULimiter(std::int32_t pid, double limitPercent, ProcessControl&, const ProcessSource& source)
    : pid_(pid), coreCount_(std::max(1, source.activeProcessorCount())), state_(std::make_shared<State>()) {
    state_->limitPercent = limitPercent;
}

CPULimiter::~CPULimiter() { stop(); }

void CPULimiter::start() {}

void CPULimiter::stop() {
    std::lock_guard guard(state_->lock);
    state_->running = false;
}

void CPULimiter::setLimitPercent(double percent) {
    std::lock_guard guard(state_->lock);
    state_->limitPercent = percent;
}

double CPULimiter::limitPercent() const {
    std::lock_guard guard(state_->lock);
    return state_->limitPercent;
}

bool CPULimiter::isRunning() const {
    std::lock_guard guard(state_->lock);
    return state_->running;
}

double CPULimiter::nextRunFraction(double oldFraction, double usedCores, double limit, double coreCount) {
    if (usedCores > 0.01) {
        const double ideal = limit * coreCount * oldFraction / usedCores;
        return std::clamp(0.5 * ideal + 0.5 * oldFraction, minRunFraction, 1.0);
    }
    return std::min(1.0, oldFraction + 0.05);
}

} // namespace tavimo
