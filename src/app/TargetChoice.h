#pragma once

#include "sampling/ProcessSample.h"

#include <cstdint>
#include <set>
#include <vector>

namespace tavimo {

class AppModel;
class MacLearning;
class RunningApps;

// Which process the boost control acts on. Each tick it lists the candidates (the user's
// own apps of a known kind, and regular apps busy on two cores' worth or 30 % of the GPU) and
// keeps, replaces or drops the target: a manual pick or a manual boost's target stays
// while its process lives; an automatic one gives way only to a candidate that ranks
// more than 5 higher. Holds no state of its own: the target lives in the hub.
class TargetChoice {
public:
    using PID = std::int32_t;

    TargetChoice(AppModel& hub, const RunningApps& apps, const MacLearning& learning);

    // This tick's candidates, in the order of the hub's processes.
    std::vector<ProcessSample> findCandidates() const;
    // `gpuBusy`: the processes using at least 30 % of the GPU; `threshold`: the CPU
    // share (of the whole machine) that counts as busy.
    bool isCandidate(const ProcessSample& sample, const std::set<PID>& gpuBusy, double threshold) const;
    // The CPU share of a process and its direct children.
    double cpuScore(PID pid) const;
    // The CPU score, plus the learned bonus once the score reaches 5.
    double rank(const ProcessSample& sample) const;
    // The tick's step, after the candidates are stored.
    void update();

private:
    // A process with a top-level window of the desktop session. Where the session lists
    // no windows (Wayland, no display) no process is one, and candidates come only
    // from the app kinds.
    bool isRegularApp(PID pid) const;

    AppModel& hub_;
    const RunningApps& apps_;
    const MacLearning& learning_;
};

} // namespace tavimo
