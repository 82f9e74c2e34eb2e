#pragma once

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavimo {

// One process held by its identity rather than by its id: signals reach that process
// or nothing, never a later process that got the same id.
class PinnedProcess {
public:
    virtual ~PinnedProcess() = default;

    // False when the process has gone (or the signal is refused).
    virtual bool signal(int signo) = 0;
    // CPU time used so far (user plus system, every thread); none when it cannot be read.
    virtual std::optional<std::uint64_t> cpuTimeNanos() const = 0;
    // Makes sure the process is sent SIGCONT if this program ends, however it ends,
    // while this object lives (and once more when it is destroyed). False when no
    // such guard could be set up.
    virtual bool resumeIfOwnerEnds() = 0;
};

// How a process was moved to background priority, with what was there before: enough
// to put it back, in this run or, from the journal, in the next.
struct BackgroundChange {
    enum class Way {
        unitWeight,  // the CPU weight of the process's own unit
        ownScope,    // a scope of its own with a low weight, made beside its unit
        ownGroup,    // a control group of the app's own with a low weight
    };
    Way way = Way::unitWeight;
    QString unit;  // the unit whose weight changed, or the scope or group (path) made
    QString from;  // ownScope: the unit it came from; ownGroup: the group (path) it came from
    // The weight before (the unit's own weight for a scope); UINT64_MAX = none set.
    std::uint64_t earlierWeight = UINT64_MAX;
    bool operator==(const BackgroundChange&) const = default;

    // Where the process was before: the unit or group it came from, or the unit whose
    // weight went down.
    const QString& origin() const { return way == Way::unitWeight ? unit : from; }

    // A process found inside what another of `held` lowered (one started by a held-back
    // process, in its group, scope or unit) belongs where that one's process came from, at
    // that one's earlier weight: this change with its origin and weight taken from there.
    BackgroundChange through(const std::vector<BackgroundChange>& held) const {
        BackgroundChange change = *this;
        // A chain (held inside held inside held) has no more links than `held` has entries.
        for (std::size_t link = 0; link < held.size(); ++link) {
            const auto outer = std::find_if(held.begin(), held.end(), [&](const BackgroundChange& h) {
                return !(h == *this) && h.unit == change.origin();
            });
            if (outer == held.end()) break;
            change.earlierWeight = outer->earlierWeight;
            // Only a process moved out of there goes on to where that one came from.
            if (change.way == Way::unitWeight || outer->way == Way::unitWeight) break;
            change.from = outer->from;
        }
        return change;
    }
};

// Changes to other processes' scheduling, and the few signals the boost sends.
// Every call is one attempt; false means the system refused it.
class ProcessControl {
public:
    virtual ~ProcessControl() = default;

    // The nice value of the whole process.
    virtual bool setNice(std::int32_t pid, int value) = 0;
    // The nice value of the process; none when it cannot be read.
    virtual std::optional<int> niceValue(std::int32_t pid) const = 0;
    // Background priority: the whole process gives its CPU share to the others, and can
    // be given its normal priority back without a password. Planned first, without
    // changing anything (none where the platform has no way for this process), so that
    // the plan can be written down before it is carried out.
    virtual std::optional<BackgroundChange> planBackground(std::int32_t pid) = 0;
    // False when it did not take. `notTaken` then runs, on any thread, once nothing of the
    // change stands: at once where the system refused it, later where it did not answer
    // (the change may stand all the same, and the platform undoes it once answered), so a
    // record of it can be kept until then.
    virtual bool applyBackground(std::int32_t pid, const BackgroundChange& change,
                                 std::function<void()> notTaken = {}) = 0;
    // The undo covers all the change holds: every process in the group or scope made for
    // the process (those it started there too) goes back to where it came from, and the
    // group or scope goes; true when nothing of it stays held back: its weight is back, as
    // the system answered (a time-out is no answer, and then the undo is false and is tried
    // again by the platform until it is answered). The moves may finish after the call
    // returns, apart from it: `finished` runs, on any thread, once nothing of the change
    // stands any more, so a record of it can be kept until then.
    virtual bool undoBackground(std::int32_t pid, const BackgroundChange& change,
                                std::function<void()> finished = {}) = 0;
    // The process has gone: whatever its change still holds (processes it started in its
    // group, scope or unit) goes back as in the undo, and what was made for it alone goes
    // with it; true when nothing of it stays held back, `finished` as in the undo.
    virtual bool forgetBackground(std::int32_t pid, const BackgroundChange& change,
                                  std::function<void()> finished = {}) = 0;
    // Removes the empty groups of the app's own name that none of `held` names, as an
    // earlier run left them; how many went.
    virtual int sweepBackground(const std::vector<BackgroundChange>& held) = 0;
    // The process exists (signal 0 reaches it, or is refused only for want of permission).
    virtual bool isAlive(std::int32_t pid) const = 0;
    // SIGTERM.
    virtual bool terminate(std::int32_t pid) = 0;
    // Starts a program that outlives no one in particular and is not waited for; its id.
    virtual std::optional<std::int32_t> startDetached(const QString& program, const QStringList& arguments) = 0;
    // None when the process does not exist.
    virtual std::unique_ptr<PinnedProcess> pin(std::int32_t pid) = 0;

    // The platform's real control, shared by the whole program.
    static ProcessControl& system();
};

} // namespace tavimo
