#pragma once

#include "platform/ProcessControl.h"
#include "platform/linux/SystemdUserManager.h"

#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tavimo {

// Background priority on Linux: a low CPU weight for the process's control group, which
// really gives its CPU share to the rest and is undone by the same user without a
// password. Through the user's systemd manager where it runs: the weight of the
// process's unit when the process has the unit to itself, else a scope of its own
// (moved back at undo where the manager allows). Where no manager owns the process but
// the control-group tree is writable (a delegated subtree, or as root): a group of the
// app's own beside the process's group. Otherwise there is no way, and no plan.
// What a held process starts is born in its unit, scope or group: the undo returns all
// of them, and a process held from inside another's goes back where that one came from.
// Where the group a process came from has gone, it goes to the nearest one above it.
// The undo raises the weight before it moves anyone and stops no process, so that an app
// that dies at any moment leaves nothing at the lowest weight and nothing stopped; the
// moves and the group's removal may then run apart from the caller (`finishRaised`), and
// what a tree forks faster than they move stays at the earlier weight until a later pass.
// Only an answer counts: where the user manager does not answer, nothing counts as back
// and the undo is kept to be tried again (`finishRaised`) until it answers.
class CpuWeightBackground {
public:
    // `manager`: none where no user manager answers. The roots are for tests.
    explicit CpuWeightBackground(SystemdUserManager* manager, QString procRoot = QStringLiteral("/proc"),
                                 QString mountInfo = QStringLiteral("/proc/self/mountinfo"));

    std::optional<BackgroundChange> plan(std::int32_t pid) const;
    // `notTaken` as in ProcessControl::applyBackground.
    bool apply(std::int32_t pid, const BackgroundChange& change, std::function<void()> notTaken = {});
    // Called once nothing of a change stands any more, from whichever thread finished it.
    using Finished = std::function<void()>;
    // Also for a process that has gone: what its change still holds goes back. True when
    // nothing of it stays held at the lowest weight: the weight is back (or what had it has
    // gone), as the manager or the tree says. With `moveNow` the processes also move out at
    // once, else at the next `finishRaised`; `finished` runs when that is done too. False
    // when the weight could not be raised; where the manager did not answer, the undo is
    // kept, tried again by `finishRaised`, and `finished` runs once it is all done.
    bool undo(std::int32_t pid, const BackgroundChange& change, Finished finished = {}, bool moveNow = true);
    // Thaws every group named as the app names its own (a run of an earlier build that
    // ended mid-move may have left one frozen), and removes the empty ones that neither
    // `held` nor this run names, anywhere in the CPU hierarchy; how many of those went.
    // One that still holds processes is raised to the normal weight where it was at the
    // lowest, and removed once they have gone (`finishRaised`); so is a scope of the app's
    // name that no entry of `held` names.
    int sweep(const std::vector<BackgroundChange>& held);
    // Tries again the undos the manager did not answer, moves out and removes what undos
    // raised; true when something of that kind is still there (its processes could not
    // move yet, or the manager still does not answer).
    bool finishRaised();
    // Something an undo left to finish is still there.
    bool leftRaised() const;

    // The same pass in two halves, for a thread that does not hold its lock while it moves
    // (the moves may take long on a loaded machine, and need nothing of this object):
    // under the lock, `raisedNow` tries the unanswered undos again and gives what is to
    // move out; `moveOut` moves, without the lock (`stop` ends it between rounds); under
    // the lock again, `movedOut` notes each one that has gone.
    std::vector<BackgroundChange> raisedNow();
    bool moveOut(const BackgroundChange& change, const std::function<bool()>& stop = {}) const;
    void movedOut(const BackgroundChange& change);
    // The change is still raised and waiting for its moves (no apply or undo took it since).
    bool stillRaised(const BackgroundChange& change) const;

    // The weight a held-back unit gets: systemd's lowest. A control group of our own
    // gets the lowest its hierarchy allows.
    static constexpr std::uint64_t kLowWeight = 1;
    // The scope or group made for one process.
    static QString ownName(std::int32_t pid);

private:
    std::optional<BackgroundChange> planUnit(std::int32_t pid) const;
    std::optional<BackgroundChange> planGroup(std::int32_t pid) const;
    bool ours(std::int32_t pid, const BackgroundChange& change) const;
    bool moveToGroup(const QString& group, std::int32_t pid) const;
    // The unit, scope or group back at the weight its processes had; `noSuchUnit` where it
    // has gone (and took the weight with it).
    ManagerSaid raise(const BackgroundChange& change) const;
    // Raises a scope or group of the app's name that no record names, where it is at the
    // lowest weight: its earlier weight is not known, so it gets the normal one.
    void raiseUnrecorded(const QString& group, bool scope);
    std::vector<BackgroundChange> standing() const;

    SystemdUserManager* manager_;
    QString procRoot_;
    QString mountInfo_;
    // What this run made or lowered and is still there, by unit or group.
    struct Held {
        enum class Stage {
            held,        // at the low weight
            raised,      // undone as far as the weight goes, with processes still to move out
            unanswered,  // the manager did not answer the undo: tried again
        };
        BackgroundChange change;
        Stage stage = Stage::held;
        std::vector<Finished> finished;
    };
    std::map<QString, Held> held_;
    // Runs what waits on the entry's end and drops it.
    void done(std::map<QString, Held>::iterator it);
    // The undo's outcome, once the manager or the tree said `said` to its raise.
    bool raised(const BackgroundChange& change, ManagerSaid said, Finished finished);
};

} // namespace tavimo
