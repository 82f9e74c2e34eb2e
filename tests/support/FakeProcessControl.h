#pragma once

#include "platform/ProcessControl.h"

#include <functional>
#include <map>
#include <set>
#include <vector>

namespace tavimo::test {

// Scheduling changes recorded instead of made. Processes named in `refuseBackground`,
// `refuseUndo` or `refuseNice` refuse those calls; `alive` lists the processes that exist.
class FakeProcessControl final : public ProcessControl {
public:
    struct Change {
        std::int32_t pid;
        enum Kind { nice, background, terminate } kind;
        int value;  // the nice value, or 1/0 for background on/off
        bool operator==(const Change&) const = default;
    };

    bool setNice(std::int32_t pid, int value) override {
        if (beforeChange) beforeChange();
        if (refuseNice.count(pid)) return false;
        changes.push_back({pid, Change::nice, value});
        nice[pid] = value;
        return true;
    }
    std::optional<int> niceValue(std::int32_t pid) const override {
        const auto it = nice.find(pid);
        return it == nice.end() ? 0 : it->second;
    }
    std::optional<BackgroundChange> planBackground(std::int32_t pid) override {
        if (refuseBackground.count(pid)) return std::nullopt;
        return BackgroundChange{BackgroundChange::Way::unitWeight, QStringLiteral("unit-%1").arg(pid), QString(), 100};
    }
    bool applyBackground(std::int32_t pid, const BackgroundChange& change, std::function<void()> notTaken = {}) override {
        if (beforeChange) beforeChange();
        if (refuseBackground.count(pid)) {
            if (notTaken) notTaken();
            return false;
        }
        changes.push_back({pid, Change::background, 1});
        background.insert(pid);
        applied[pid] = change;
        return true;
    }
    bool undoBackground(std::int32_t pid, const BackgroundChange& change, std::function<void()> finished = {}) override {
        changes.push_back({pid, Change::background, 0});
        undone.push_back(change);
        if (refuseUndo.count(pid)) return false;
        const bool back = background.erase(pid) > 0 || undoAlwaysWorks;
        if (back && finished) finished();
        return back;
    }
    bool forgetBackground(std::int32_t, const BackgroundChange& change, std::function<void()> finished = {}) override {
        forgotten.push_back(change);
        if (finished) finished();
        return true;
    }
    int sweepBackground(const std::vector<BackgroundChange>& held) override {
        sweeps.push_back(held);
        return 0;
    }
    bool isAlive(std::int32_t pid) const override { return alive.count(pid) > 0; }
    bool terminate(std::int32_t pid) override {
        changes.push_back({pid, Change::terminate, 15});
        return alive.erase(pid) > 0;
    }
    std::optional<std::int32_t> startDetached(const QString& program, const QStringList& arguments) override {
        started.push_back({program, arguments});
        if (failStart) return std::nullopt;
        const std::int32_t pid = nextPID++;
        alive.insert(pid);
        return pid;
    }
    std::unique_ptr<PinnedProcess> pin(std::int32_t) override { return nullptr; }

    std::vector<Change> changes;
    std::map<std::int32_t, int> nice;
    std::set<std::int32_t> background;
    std::map<std::int32_t, BackgroundChange> applied;
    std::vector<BackgroundChange> undone;
    // Changes of processes that had gone, and the `held` list of each sweep.
    std::vector<BackgroundChange> forgotten;
    std::vector<std::vector<BackgroundChange>> sweeps;
    // Undoes work for processes this fake never moved (a change left by an earlier run).
    bool undoAlwaysWorks = false;
    std::set<std::int32_t> alive;
    std::set<std::int32_t> refuseNice;
    std::set<std::int32_t> refuseBackground;
    // Held back for good: their background priority cannot be undone.
    std::set<std::int32_t> refuseUndo;
    std::vector<std::pair<QString, QStringList>> started;
    bool failStart = false;
    // Called as each change is about to be made.
    std::function<void()> beforeChange;
    std::int32_t nextPID = 9000;
};

} // namespace tavimo::test
