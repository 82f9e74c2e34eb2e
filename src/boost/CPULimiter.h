#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tavimo {

class ChangeJournal;
class PinnedProcess;
class ProcessControl;
class ProcessSource;

// Holds one process to a share of the machine's CPU by a duty cycle: on its own
// thread it lets the process run for part of every 0.1 s slice and stops it for the
// rest, and adjusts the running part after every slice from the CPU time it used.
// One limiter serves one process and one run.
class CPULimiter {
public:
    static constexpr double slice = 0.1;
    static constexpr double minRunFraction = 0.02;

    // `limitPercent` is a share of the whole machine: 100 = every core busy.
    CPULimiter(std::int32_t pid, double limitPercent);
    // `journal`: where the stopped process is noted while the limiter runs, so that a
    // launch after a crash resumes it; none keeps no journal.
    CPULimiter(std::int32_t pid, double limitPercent, ProcessControl& control, const ProcessSource& source,
               ChangeJournal* journal = nullptr);
    // Stops the limiter (the process is left running) and lets its thread end by itself.
    ~CPULimiter();
    CPULimiter(const CPULimiter&) = delete;
    CPULimiter& operator=(const CPULimiter&) = delete;

    void start();
    // Once this returns the process runs and the loop never stops it again.
    void stop();
    // Takes effect from the next slice.
    void setLimitPercent(double percent);
    double limitPercent() const;
    bool isRunning() const;
    std::int32_t pid() const { return pid_; }
    double coreCount() const { return coreCount_; }

    // The controller: the run fraction for the next slice, from the old fraction,
    // the cores used in the last slice, the limit (share of the machine, 0..1) and
    // the core count.
    static double nextRunFraction(double oldFraction, double usedCores, double limit, double coreCount);

    // The name of the limiter's thread.
    static std::string threadName(std::int32_t pid);

    struct State;

private:
    const std::int32_t pid_;
    const double coreCount_;
    std::shared_ptr<State> state_;
};

} // namespace tavimo
