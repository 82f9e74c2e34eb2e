#include "sampling/ProcessMonitor.h"

#include <algorithm>

namespace tavimo {

ProcessMonitor::ProcessMonitor(const ProcessSource& source, const Clock& clock)
    : source_(source), clock_(clock), coreCount_(std::max(1, source.activeProcessorCount())) {}

std::vector<ProcessSample> ProcessMonitor::sample() {
    const std::uint64_t now = clock_.uptimeNanos();
    const std::uint64_t interval = lastTime_ != 0 && now > lastTime_ ? now - lastTime_ : 0;
    lastTime_ = now;

    QHash<std::int32_t, std::uint64_t> newCPU;
    QHash<std::int32_t, QString> newNames;
    const std::vector<std::int32_t> pids = source_.allPIDs();
    newCPU.reserve(qsizetype(pids.size()));
    newNames.reserve(qsizetype(pids.size()));

    std::vector<ProcessSample> list;
    list.reserve(pids.size());
    for (const std::int32_t pid : pids) {
        const auto info = source_.info(pid);
        if (!info) continue;
        const std::uint64_t cpu = info->cpuTimeNanos;
        newCPU.insert(pid, cpu);

        auto cached = nameCache_.constFind(pid);
        const QString name = cached != nameCache_.constEnd() ? *cached : processName(pid, source_);
        newNames.insert(pid, name);

        double share = 0;
        if (interval != 0) {
            auto earlier = lastCPU_.constFind(pid);
            if (earlier != lastCPU_.constEnd() && cpu >= *earlier)
                share = double(cpu - *earlier) / double(interval) / double(coreCount_) * 100.0;
        }
        list.push_back({pid, name, std::min(share, 100.0), info->parentPID});
    }

    lastCPU_ = std::move(newCPU);
    nameCache_ = std::move(newNames);
    std::stable_sort(list.begin(), list.end(), [](const ProcessSample& a, const ProcessSample& b) {
        return a.cpuPercentOfMac > b.cpuPercentOfMac;
    });
    return list;
}

} // namespace tavimo
