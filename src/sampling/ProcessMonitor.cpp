/*
 * Turns running CPU-time counters into each process's percentage of the whole machine by comparing
 * two successive samples. sample reads the table, looks each entry up in known_ by id and start
 * time, writes the new state to seen_, then swaps the two. The first sample has nothing to compare
 * with and reports 0 throughout. Calls change the kept state with no locking here, so they must
 * not overlap.
 */
#include "sampling/ProcessMonitor.h"

#include "platform/ListedProcessTable.h"

#include <algorithm>

namespace tavimo {

ProcessMonitor::ProcessMonitor() : ProcessMonitor(ProcessTable::system(), ProcessSource::system(), Clock::system()) {}

// table_ refers to the object ownTable_ holds, so ownTable_ must stay declared before table_ in
// the class.
ProcessMonitor::ProcessMonitor(const ProcessSource& source, const Clock& clock)
    : ownTable_(std::make_unique<ListedProcessTable>(source)), table_(*ownTable_), source_(source), clock_(clock),
      coreCount_(std::max(1, source.activeProcessorCount())) {}

ProcessMonitor::ProcessMonitor(ProcessTable& table, const ProcessSource& source, const Clock& clock)
    : table_(table), source_(source), clock_(clock), coreCount_(std::max(1, source.activeProcessorCount())) {}

std::vector<ProcessSample> ProcessMonitor::sample() {
    const std::uint64_t now = clock_.uptimeNanos();
    const std::uint64_t interval = lastTime_ != 0 && now > lastTime_ ? now - lastTime_ : 0;
    lastTime_ = now;

    table_.read(entries_);
    // Only processes of this sample are carried over, so a process that misses
    // one is forgotten.
    seen_.clear();
    seen_.reserve(entries_.size());

    std::vector<ProcessSample> list;
    list.reserve(entries_.size());
    for (const ProcessTable::Entry& e : entries_) {
        const Key key{e.pid, e.info.startTime};
        const std::uint64_t cpu = e.info.cpuTimeNanos;
        const auto earlier = std::lower_bound(known_.begin(), known_.end(), key,
                                              [](const Known& k, const Key& key) { return k.key < key; });
        double share = 0;
        QString name;
        bool own = false;
        const bool same = earlier != known_.end() && earlier->key == key;
        // 2 s of CPU time in a 1 s interval on 8 cores is 2 / 1 / 8 * 100 = 25. A counter that
        // went back leaves 0, since the unsigned difference would be huge.
        if (same && interval != 0 && cpu >= earlier->cpu)
            share = double(cpu - earlier->cpu) / double(interval) / double(coreCount_) * 100.0;
        // A launcher that execs the real program keeps its pid and start time: the
        // name is looked up again only when the program changed.
        if (same && earlier->programMark == e.info.programMark) {
            name = earlier->name;
            own = earlier->usersOwn;
        } else {
            name = processName(e.pid, source_);
            own = source_.runsAsOwnUser(e.pid);
        }
        seen_.push_back({key, cpu, e.info.programMark, name, own});
        // name is moved from here, so the copy into seen_ has to come first.
        list.push_back({e.pid, std::move(name), std::min(share, 100.0), e.info.parentPID, own});
    }
    // The platform's table lists by rising id already.
    const auto byKey = [](const Known& a, const Known& b) { return a.key < b.key; };
    // The binary search in the next call needs known_ in key order.
    if (!std::is_sorted(seen_.begin(), seen_.end(), byKey)) std::sort(seen_.begin(), seen_.end(), byKey);
    known_.swap(seen_);

    std::stable_sort(list.begin(), list.end(), [](const ProcessSample& a, const ProcessSample& b) {
        return a.cpuPercentOfMac > b.cpuPercentOfMac;
    });
    return list;
}

} // namespace tavimo
