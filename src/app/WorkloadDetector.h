#pragma once

#include <cstdint>
#include <deque>
#include <optional>

namespace tavimo {

class AppModel;
class MacLearning;

// What the target works on. Each tick notes whether the target's family was busy on
// the CPU and on the GPU; the last 10 ticks give the detected workload. On a change
// of target the "Runs on" choice remembered for the new one is taken, and a choice
// the user makes by hand is remembered for the target.
class WorkloadDetector {
public:
    struct Activity {
        bool cpu = false;
        bool gpu = false;
        bool operator==(const Activity&) const = default;
    };

    WorkloadDetector(AppModel& hub, MacLearning& learning);

    // The tick's step, after the target choice.
    void detect();
    // On a change of target: the new target's remembered "Runs on", or back to
    // automatic when the previous one's came from its settings.
    void applyLearned();
    // After every change of the "Runs on" choice.
    void remember();

    // Oldest first, at most 10.
    const std::deque<Activity>& recentActivity() const { return recent_; }

private:
    AppModel& hub_;
    MacLearning& learning_;
    std::deque<Activity> recent_;
    std::optional<std::int32_t> targetPID_;
    // The current choice was set from the target's remembered settings.
    bool fromPrefs_ = false;
};

} // namespace tavimo
