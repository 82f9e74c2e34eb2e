#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

namespace tavimo {

class AppModel;
class ChangeJournal;
class Clock;
class CPULimiter;
class ProcessControl;
class ProcessSource;
class SmartGuard;

// While a boost runs and the machine has been hot for 5 s, caps the target's CPU
// with a limiter, lowers the cap one step of the profile a minute while the heat
// lasts, and lets the app run freely once the machine is 8 °C below the limit. The
// switch, the user's limit, whether it caps and the cap live in the hub.
class HeatGuard {
public:
    using PID = std::int32_t;

    // `journal`: where the capped process is noted while it is held, so that a launch
    // after a crash lets it run again; none keeps no journal.
    HeatGuard(AppModel& hub, ProcessControl& control, const ProcessSource& source, const SmartGuard& guard,
              const Clock& clock, ChangeJournal* journal = nullptr);
    ~HeatGuard();

    // The tick's step, after the routines.
    void run();
    // Starts capping the target.
    void start();
    // Puts the cap on `pid`, in place of any earlier limiter.
    void capTarget(PID pid);
    // Lifts the cap; `message` is logged when the guard was active.
    void stop(const std::optional<QString>& message);

    // The limiter that holds the capped process; none when nothing is held.
    const CPULimiter* limiter() const { return limiter_.get(); }
    std::optional<PID> limitedPID() const { return limitedPID_; }

private:
    void stopLimiter();

    AppModel& hub_;
    ProcessControl& control_;
    const ProcessSource& source_;
    const SmartGuard& guard_;
    const Clock& clock_;
    ChangeJournal* journal_;

    std::unique_ptr<CPULimiter> limiter_;
    std::optional<PID> limitedPID_;
    std::optional<QDateTime> hotSince_;
    std::optional<QDateTime> lastStep_;
};

} // namespace tavimo
