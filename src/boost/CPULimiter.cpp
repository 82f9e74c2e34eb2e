#include "boost/CPULimiter.h"

#include "boost/ChangeJournal.h"
#include "platform/ProcessControl.h"
#include "platform/ProcessSource.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace tavimo {

struct CPULimiter::State {
    State(std::int32_t pid, double cores, double limit) : pid(pid), coreCount(cores), limitPercent(limit) {}

    const std::int32_t pid;
    const double coreCount;
    std::mutex lock;  // guards running and limitPercent
    bool running = false;
    double limitPercent;
    bool started = false;
    // The process itself, so that no signal ever reaches a later process with its id.
    std::unique_ptr<PinnedProcess> process;
    ChangeJournal* journal = nullptr;  // guarded by lock; none once stopped
    std::uint64_t startTime = 0;

    // Every way out ends here: the process runs, and nothing of the limiter stands.
    // Called with `lock` held.
    void resume() {
        if (process) process->signal(SIGCONT);
        if (journal) journal->remove(pid, startTime, ProcessChange::Kind::stopped);
    }
    void run();
};

namespace {

using Clock = std::chrono::steady_clock;

void sleepFor(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(std::max(0.0, seconds)));
}

} // namespace

void CPULimiter::State::run() {
    {
        std::lock_guard guard(lock);
        if (!running) {
            resume();
            return;
        }
    }
    double fraction = 1.0;
    for (;;) {
        double limit = 0;
        {
            std::lock_guard guard(lock);
            limit = limitPercent / 100.0;
        }
        const std::optional<std::uint64_t> first = process->cpuTimeNanos();
        if (!first) break;
        const Clock::time_point t0 = Clock::now();
        if (!process->signal(SIGCONT)) break;
        sleepFor(fraction * CPULimiter::slice);
        if (fraction < 1.0) {
            {
                std::lock_guard guard(lock);
                if (!running) {
                    resume();
                    return;
                }
                // Stopped only while holding the lock and after seeing the limiter still
                // running, so once stop() has returned nothing stops the process again.
                process->signal(SIGSTOP);
            }
            sleepFor((1.0 - fraction) * CPULimiter::slice);
        }
        const std::optional<std::uint64_t> second = process->cpuTimeNanos();
        if (!second || *second < *first) break;
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        const double used = seconds > 0 ? double(*second - *first) / 1e9 / seconds : 0.0;
        fraction = CPULimiter::nextRunFraction(fraction, used, limit, coreCount);
        {
            std::lock_guard guard(lock);
            if (!running) {
                resume();
                return;
            }
        }
    }
    // The process has gone (or its id names another one now).
    std::lock_guard guard(lock);
    running = false;
    resume();
}

CPULimiter::CPULimiter(std::int32_t pid, double limitPercent)
    : CPULimiter(pid, limitPercent, ProcessControl::system(), ProcessSource::system()) {}

CPULimiter::CPULimiter(std::int32_t pid, double limitPercent, ProcessControl& control, const ProcessSource& source,
                       ChangeJournal* journal)
    : pid_(pid),
      coreCount_(std::max(1, source.activeProcessorCount())),
      state_(std::make_shared<State>(pid, coreCount_, limitPercent)) {
    state_->process = control.pin(pid);
    const std::optional<ProcessInfo> info = source.info(pid);
    if (!info) state_->process.reset();  // cannot be told apart later: left alone
    else state_->startTime = info->startTime;
    state_->journal = journal;
}

CPULimiter::~CPULimiter() { stop(); }

void CPULimiter::start() {
    {
        std::lock_guard guard(state_->lock);
        if (state_->started) return;
        state_->started = true;
        if (!state_->process) return;  // gone already: nothing to cap
        state_->running = true;
        if (state_->journal) {
            ProcessChange stopped;
            stopped.pid = pid_;
            stopped.startTime = state_->startTime;
            stopped.kind = ProcessChange::Kind::stopped;
            state_->journal->add(stopped);
        }
    }
    // Should this program end while the process is stopped, the guard resumes it.
    state_->process->resumeIfOwnerEnds();
    std::weak_ptr<State> weak = state_;
    std::thread([weak] {
        const std::shared_ptr<State> state = weak.lock();
        if (!state) return;
        pthread_setname_np(pthread_self(), CPULimiter::threadName(state->pid).c_str());
        state->run();
    }).detach();
}

void CPULimiter::stop() {
    std::lock_guard guard(state_->lock);
    state_->running = false;
    state_->resume();
    // The loop's thread can outlive this limiter, and the journal need not: its entry
    // is gone now, so the thread has no reason to reach it again.
    state_->journal = nullptr;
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

std::string CPULimiter::threadName(std::int32_t pid) {
    // The system allows 15 characters for a thread's name: a cut pid would name
    // another process, so a pid that does not fit is left out.
    const std::string name = "CPULimiter " + std::to_string(pid);
    return name.size() <= 15 ? name : std::string("CPULimiter");
}

double CPULimiter::nextRunFraction(double oldFraction, double usedCores, double limit, double coreCount) {
    if (usedCores > 0.01) {
        const double ideal = limit * coreCount * oldFraction / usedCores;
        return std::clamp(0.5 * ideal + 0.5 * oldFraction, minRunFraction, 1.0);
    }
    return std::min(1.0, oldFraction + 0.05);
}

} // namespace tavimo
