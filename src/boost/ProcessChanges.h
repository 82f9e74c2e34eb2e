#pragma once

#include "platform/ProcessControl.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace tavimo {

class ChangeJournal;
class ProcessSource;

// The changes one owner (an optimizer, away mode) makes to other processes' scheduling:
// each is written to the journal before it is made and taken out when it is undone, and
// an undo reaches only the process that was changed (same id, same start time).
class ProcessChanges {
public:
    // `journal`: none keeps no journal (tests, tools).
    ProcessChanges(ProcessControl& control, const ProcessSource& source, ChangeJournal* journal = nullptr);

    // Background priority on or off; false when refused (or, for off, when `pid` is not a
    // process this owner moved, or has gone).
    bool setBackground(std::int32_t pid, bool on);
    // Background priority off, with what became of it.
    enum class Release {
        back,     // the process and what it started while held are back
        gone,     // the process had gone; what it started while held is back
        kept,     // some of it stays held (kept on record for a later release, and in the journal)
        notHeld,  // this owner never moved it
    };
    Release releaseBackground(std::int32_t pid);
    // The processes this owner holds at background priority now.
    std::vector<std::int32_t> backgrounded() const;
    bool holdsBackground(std::int32_t pid) const { return background_.count(pid) > 0; }
    // A nice value through the process's owner rights.
    bool setNice(std::int32_t pid, int value);
    // Notes, before an administrator batch runs, that it will change these processes' nice value.
    void willRenice(const std::vector<std::int32_t>& pids);
    // The nice values of these processes are back to normal (or were never changed).
    void niceRestored(const std::vector<std::int32_t>& pids);
    // A nice value an earlier run changed and journaled, now this owner's to put back.
    void adoptNice(std::int32_t pid, std::uint64_t startTime);

private:
    // Journals the process's earlier nice value; false when that was done before.
    bool journalNice(std::int32_t pid);

    ProcessControl& control_;
    const ProcessSource& source_;
    ChangeJournal* journal_;
    struct Held {
        std::uint64_t startTime = 0;
        BackgroundChange change;
    };
    std::map<std::int32_t, Held> background_;
    // Processes whose nice value this owner changed, with their start times.
    std::map<std::int32_t, std::uint64_t> reniced_;
};

} // namespace tavimo
