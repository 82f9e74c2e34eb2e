#include "app/TargetChoice.h"

#include "app/AppModel.h"
#include "boost/BoostVocabulary.h"
#include "boost/MacLearning.h"
#include "platform/RunningApps.h"
#include "sampling/ProcessMonitor.h"

#include <algorithm>

namespace tavimo {

TargetChoice::TargetChoice(AppModel& hub, const RunningApps& apps, const MacLearning& learning)
    : hub_(hub), apps_(apps), learning_(learning) {}

std::vector<ProcessSample> TargetChoice::findCandidates() const {
    // Two cores' worth; on a single-core machine no process reaches it.
    const double threshold = 200.0 / std::max(hub_.coreCount(), 1);
    std::set<PID> gpuBusy;
    for (const GPUClientSample& client : hub_.gpuClients())
        if (client.percent && *client.percent >= 30) gpuBusy.insert(client.pid);
    std::vector<ProcessSample> candidates;
    for (const ProcessSample& s : hub_.processes())
        if (isCandidate(s, gpuBusy, threshold)) candidates.push_back(s);
    return candidates;
}

bool TargetChoice::isCandidate(const ProcessSample& sample, const std::set<PID>& gpuBusy, double threshold) const {
    // Another user's process (a root service running python3) is never the user's app,
    // whatever its kind.
    if (!sample.usersOwn || !BoostVocabulary::isHoldable(sample.name)) return false;
    // An AI tool or creative app counts even while idle and windowless.
    if (BoostVocabulary::appKind(sample.name)) return true;
    const bool busy = gpuBusy.count(sample.pid) > 0 || sample.cpuPercentOfMac >= threshold;
    return busy && isRegularApp(sample.pid);
}

bool TargetChoice::isRegularApp(PID pid) const {
    const std::optional<RunningApp> app = apps_.app(pid);
    return app && app->regular;
}

double TargetChoice::cpuScore(PID pid) const {
    double sum = 0;
    for (const ProcessSample& s : hub_.processes())
        if (s.pid == pid || s.parentPID == pid) sum += s.cpuPercentOfMac;
    return sum;
}

double TargetChoice::rank(const ProcessSample& sample) const {
    const double score = cpuScore(sample.pid);
    if (score < 5) return score;
    const qint64 learned = std::clamp<qint64>(learning_.score(hub_.displayName(sample)), 0, 6);
    return score + double(learned) * 2.5;
}

void TargetChoice::update() {
    const std::vector<ProcessSample>& processes = hub_.processes();
    const std::optional<PID> target = hub_.aiTargetPID();
    const auto sampleOf = [&](PID pid) {
        return std::find_if(processes.begin(), processes.end(), [pid](const ProcessSample& s) { return s.pid == pid; });
    };
    const bool alive = target && sampleOf(*target) != processes.end();

    if (hub_.aiActive()) {
        // A manual boost pins its target; when the boosted app quits the boost ends.
        if (target && !alive) hub_.boostedAppQuit();
        return;
    }
    if (!alive) {
        hub_.setAiTargetPID(std::nullopt);
        hub_.setAiTargetIsManual(false);
    }
    if (hub_.aiTargetIsManual()) return;

    // Helpers of a candidate app never compete with it; their share is in its score.
    std::vector<ProcessSample> candidates = hub_.aiCandidates();
    std::set<PID> ids;
    for (const ProcessSample& c : candidates) ids.insert(c.pid);
    std::erase_if(candidates, [&](const ProcessSample& c) { return c.parentPID != c.pid && ids.count(c.parentPID); });
    if (candidates.empty()) return;

    const ProcessSample* best = nullptr;
    double bestRank = 0;
    for (const ProcessSample& c : candidates) {
        const double r = rank(c);
        if (!best || r > bestRank) best = &c, bestRank = r;
    }

    const std::optional<PID> current = hub_.aiTargetPID();
    if (!current) {
        hub_.setAiTargetPID(best->pid);
        return;
    }
    if (best->pid == *current) return;
    if (bestRank > rank(*sampleOf(*current)) + 5) hub_.setAiTargetPID(best->pid);
}

} // namespace tavimo
