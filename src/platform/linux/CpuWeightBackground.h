#pragma once

#include "platform/ProcessControl.h"

#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace tavimo {

class SystemdUserManager;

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
// that dies at any moment leaves nothing at the lowest weight and nothing stopped; what a
// tree forks faster than the undo moves stays at the earlier weight, and every later
// apply, undo or sweep moves it and removes the group once empty.
class CpuWeightBackground {
public:
    // `manager`: none where no user manager answers. The roots are for tests.
    explicit CpuWeightBackground(SystemdUserManager* manager, QString procRoot = QStringLiteral("/proc"),
                                 QString mountInfo = QStringLiteral("/proc/self/mountinfo"));

    std::optional<BackgroundChange> plan(std::int32_t pid) const;
    bool apply(std::int32_t pid, const BackgroundChange& change);
    // Also for a process that has gone: what its change still holds goes back. True when
    // nothing of it stays held (at the lowest weight).
    bool undo(std::int32_t pid, const BackgroundChange& change);
    // Thaws every group named as the app names its own (a run of an earlier build that
    // ended mid-move may have left one frozen), and removes the empty ones that neither
    // `held` nor this run names, anywhere in the CPU hierarchy; how many of those went.
    // One that still holds processes is removed once they have gone (`finishRaised`).
    int sweep(const std::vector<BackgroundChange>& held);
    // Moves out and removes what earlier undos left raised; true when something of that
    // kind is still there (its processes could not move yet). `scopes`: the user manager's
    // scopes too, not only the control groups of the app's own.
    bool finishRaised(bool scopes = true);
    // Something an undo left raised is still there.
    bool leftRaised(bool scopes = true) const;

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
    // A scope or group of the app's own back at the weight its processes had.
    bool raise(const BackgroundChange& change) const;
    // Its processes back where they came from, in a few rounds; true when it has gone.
    bool moveOut(const BackgroundChange& change) const;
    std::vector<BackgroundChange> standing() const;

    SystemdUserManager* manager_;
    QString procRoot_;
    QString mountInfo_;
    // What this run made or lowered and is still there, by unit or group; `raised`: undone
    // as far as the weight goes, with processes still to move out.
    struct Held {
        BackgroundChange change;
        bool raised = false;
    };
    std::map<QString, Held> held_;
};

} // namespace tavimo
