#include "boost/ProcessChanges.h"

#include "boost/ChangeJournal.h"
#include "platform/ProcessSource.h"

namespace tavimo {

ProcessChanges::ProcessChanges(ProcessControl& control, const ProcessSource& source, ChangeJournal* journal)
    : control_(control), source_(source), journal_(journal) {}

ProcessChanges::Release ProcessChanges::releaseBackground(std::int32_t pid) {
    const auto it = background_.find(pid);
    if (it == background_.end()) return Release::notHeld;
    const Held held = it->second;
    const std::optional<ProcessInfo> info = source_.info(pid);
    const bool same = info && info->startTime == held.startTime;
    // A process that has gone (its id may name another now) is not moved; what it started
    // while held still is, and what was made for it goes. The journal keeps the change
    // until all of it is undone, which may be after the process counts as back (its
    // weight raised, the processes it started still moving out of its group).
    std::function<void()> finished;
    if (journal_) finished = journal_->remover(pid, held.startTime, ProcessChange::Kind::background);
    const bool back = same ? control_.undoBackground(pid, held.change, std::move(finished))
                           : control_.forgetBackground(pid, held.change, std::move(finished));
    // What stays held stays on record, so that a later release tries again.
    if (!back) return Release::kept;
    background_.erase(it);
    return same ? Release::back : Release::gone;
}

std::vector<std::int32_t> ProcessChanges::backgrounded() const {
    std::vector<std::int32_t> pids;
    for (const auto& [pid, held] : background_) pids.push_back(pid);
    return pids;
}

bool ProcessChanges::setBackground(std::int32_t pid, bool on) {
    if (!on) return releaseBackground(pid) == Release::back;
    const std::optional<ProcessInfo> info = source_.info(pid);
    if (!info) return false;
    const std::optional<BackgroundChange> change = control_.planBackground(pid);
    if (!change) return false;
    ProcessChange entry;
    entry.pid = pid;
    entry.startTime = info->startTime;
    entry.kind = ProcessChange::Kind::background;
    entry.background = *change;
    // A change the journal cannot hold is not made: a run that ended then would leave it
    // with nothing to undo it.
    if (journal_ && !journal_->add(entry)) return false;
    // One that did not take keeps its record until the platform knows nothing of it stands:
    // a change the user manager did not answer may stand all the same.
    std::function<void()> notTaken;
    if (journal_) notTaken = journal_->remover(pid, info->startTime, ProcessChange::Kind::background);
    if (!control_.applyBackground(pid, *change, std::move(notTaken))) return false;
    background_[pid] = Held{info->startTime, *change};
    return true;
}

bool ProcessChanges::journalNice(std::int32_t pid) {
    const std::optional<ProcessInfo> info = source_.info(pid);
    if (!info) return false;
    if (const auto it = reniced_.find(pid); it != reniced_.end() && it->second == info->startTime) return false;
    reniced_[pid] = info->startTime;
    if (!journal_) return true;
    ProcessChange entry;
    entry.pid = pid;
    entry.startTime = info->startTime;
    entry.kind = ProcessChange::Kind::nice;
    entry.earlierNice = control_.niceValue(pid).value_or(0);
    journal_->add(entry);
    return true;
}

bool ProcessChanges::setNice(std::int32_t pid, int value) {
    // Setting the normal value back is the undo itself; anything else is a change.
    if (value == 0 && reniced_.count(pid)) {
        if (!control_.setNice(pid, 0)) return false;
        niceRestored({pid});
        return true;
    }
    const bool first = journalNice(pid);
    const bool done = control_.setNice(pid, value);
    if (!done && first) niceRestored({pid});
    return done;
}

void ProcessChanges::adoptNice(std::int32_t pid, std::uint64_t startTime) { reniced_[pid] = startTime; }

void ProcessChanges::willRenice(const std::vector<std::int32_t>& pids) {
    for (std::int32_t pid : pids) journalNice(pid);
}

void ProcessChanges::niceRestored(const std::vector<std::int32_t>& pids) {
    for (std::int32_t pid : pids) {
        const auto it = reniced_.find(pid);
        if (it == reniced_.end()) continue;
        if (journal_) journal_->remove(pid, it->second, ProcessChange::Kind::nice);
        reniced_.erase(it);
    }
}

} // namespace tavimo
