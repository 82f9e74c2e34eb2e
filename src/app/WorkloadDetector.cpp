/*
 * Turns per-tick CPU and GPU readings of the target into one workload, and keeps the hub's
 * workload choice in step with the target. A short window of past ticks smooths out pauses, and a
 * new target starts it afresh. Choices flow both ways: applyLearned() brings a stored one into the
 * hub, remember() stores one from the hub, and the hub's applyingPrefs flag keeps the first from
 * setting off the second.
 */
#include "app/WorkloadDetector.h"

#include "app/AppModel.h"
#include "boost/MacLearning.h"
#include "boost/WorkloadChoice.h"

#include <algorithm>

namespace tavimo {

WorkloadDetector::WorkloadDetector(AppModel& hub, MacLearning& learning) : hub_(hub), learning_(learning) {}

void WorkloadDetector::detect() {
    const std::optional<std::int32_t> target = hub_.aiTargetPID();
    if (!target) {
        hub_.setDetectedWorkload(AIWorkload::unknown);
        recent_.clear();
        return;
    }
    if (targetPID_ != target) {
        targetPID_ = target;
        recent_.clear();
        applyLearned();
    }

    // Converts a share of the whole machine into cores: 25 % on 8 cores is 2.0.
    const double cores = hub_.targetCPUPercent() / 100 * hub_.coreCount();
    const auto [present, percent] = hub_.targetGPUPercent();
    bool gpu = false;
    if (percent) {
        gpu = *percent >= 5;
    } else if (present) {
        // The driver gave no share for the family: the whole GPU's use stands in.
        const std::optional<double> whole = hub_.system().gpuPercent;
        gpu = whole && *whole >= 15;
    }
    // GPU work keeps a core or so busy feeding it; that alone is no CPU work.
    const bool cpu = cores >= (gpu ? 1.5 : 0.5);

    recent_.push_back({cpu, gpu});
    // One busy tick keeps its mark for ten ticks, so a short pause does not change the result.
    if (recent_.size() > 10) recent_.pop_front();

    const bool anyCPU = std::any_of(recent_.begin(), recent_.end(), [](const Activity& a) { return a.cpu; });
    const bool anyGPU = std::any_of(recent_.begin(), recent_.end(), [](const Activity& a) { return a.gpu; });
    AIWorkload workload = AIWorkload::unknown;
    if (anyCPU && anyGPU) workload = AIWorkload::both;
    else if (anyGPU) workload = AIWorkload::gpu;
    else if (anyCPU) workload = AIWorkload::cpu;
    hub_.setDetectedWorkload(workload);
}

void WorkloadDetector::applyLearned() {
    const std::optional<ProcessSample> sample = hub_.targetProcess();
    if (!sample) return;
    const std::optional<AppPrefs> prefs = learning_.learnedPrefs(hub_.displayName(*sample));
    const std::optional<WorkloadChoice> learned =
        prefs && prefs->workload ? workload_choice::fromRawValue(*prefs->workload) : std::nullopt;
    if (learned) {
        // While this flag is up remember() returns at once, so a choice taken from memory is not
        // stored again as one made by hand.
        hub_.setApplyingPrefs(true);
        hub_.setWorkloadChoice(*learned);
        fromPrefs_ = true;
        hub_.setApplyingPrefs(false);
        return;
    }
    // A choice the user made by hand for the previous target stays in force.
    if (fromPrefs_) {
        hub_.setApplyingPrefs(true);
        hub_.setWorkloadChoice(WorkloadChoice::automatic);
        fromPrefs_ = false;
        hub_.setApplyingPrefs(false);
    }
}

void WorkloadDetector::remember() {
    if (hub_.applyingPrefs()) return;
    const std::optional<ProcessSample> sample = hub_.targetProcess();
    if (!sample) return;
    // The choice now counts as made by hand, so applyLearned() no longer resets it for a target
    // with nothing remembered.
    fromPrefs_ = false;
    learning_.rememberWorkload(hub_.displayName(*sample), hub_.workloadChoice());
}

} // namespace tavimo
