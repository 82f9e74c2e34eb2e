#include "boost/ProcessChanges.h"
#include "platform/ProcessSource.h"
#include "platform/linux/LinuxProcessControl.h"
#include "support/CgroupSandbox.h"
#include "support/ChildProcess.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

using namespace tavimo;

namespace {

// A real process held back in a group of the app's own, in a control-group sandbox (as
// root), while it keeps growing a tree of short-lived processes (each forks two and
// waits; 200 and more at a time). Ended with the sandbox.
struct HeldForkingTree {
    // Declared before the sandbox, which thaws and ends the tree before it is reaped.
    test::ChildProcess tree{test::ChildProcess::forkingTree()};
    test::CgroupSandbox box;
    std::unique_ptr<LinuxProcessControl> control;
    std::unique_ptr<ProcessChanges> changes;
    QString group;

    // Empty when it holds; else why not.
    QString hold() {
        if (!box.usable()) return QStringLiteral("the control-group tree is not writable here (run as root)");
        if (!box.put(tree.pid())) return QStringLiteral("the tree could not be put in the sandbox");
        control = std::make_unique<LinuxProcessControl>(box.procRoot(), nullptr, box.mountInfo());
        changes = std::make_unique<ProcessChanges>(*control, ProcessSource::system());
        if (!changes->setBackground(tree.pid(), true)) return QStringLiteral("the tree could not be held back");
        group = box.top() + QStringLiteral("/tavimo-held-%1").arg(tree.pid());
        if (!test::ChildProcess::eventually([&] { return test::CgroupSandbox::members(group).size() >= 200; }))
            return QStringLiteral("the tree did not grow to 200");
        return {};
    }
    int membersHeld() const { return int(test::CgroupSandbox::members(group).size()); }
    // Processes of the sandbox in a group at the lowest weight its hierarchy takes.
    int atLowWeight() const {
        const int lowest = box.unified() ? 1 : 2;
        int count = 0;
        for (const QString& g : test::CgroupSandbox::groupsBelow(box.top())) {
            QByteArray weight = test::CgroupSandbox::readAll(g + QStringLiteral("/cpu.weight")).trimmed();
            if (weight.isEmpty()) weight = test::CgroupSandbox::readAll(g + QStringLiteral("/cpu.shares")).trimmed();
            if (!weight.isEmpty() && weight.toInt() <= lowest) count += int(test::CgroupSandbox::members(g).size());
        }
        return count;
    }
    // Processes of the sandbox frozen (a freezer group, v1, or a frozen group, unified) or stopped.
    int frozen() const {
        int count = 0;
        for (const QString& g : everyGroup()) {
            const QByteArray freezer = test::CgroupSandbox::readAll(g + QStringLiteral("/freezer.state")).trimmed();
            const bool groupFrozen = (!freezer.isEmpty() && freezer != "THAWED") ||
                                     test::CgroupSandbox::readAll(g + QStringLiteral("/cgroup.freeze")).trimmed() == "1";
            for (const QByteArray& member : test::CgroupSandbox::members(g)) {
                const char state = test::ChildProcess::state(member.toInt());
                count += groupFrozen || state == 'T' || state == 't' ? 1 : 0;
            }
        }
        return count;
    }
    // Groups of the app's own name in either hierarchy.
    int groupsLeft() const { return int(everyGroup().filter(QStringLiteral("/tavimo-held-")).size()); }

private:
    QStringList everyGroup() const {
        QStringList groups = test::CgroupSandbox::groupsBelow(box.top());
        if (!box.freezerTop().isEmpty()) groups += test::CgroupSandbox::groupsBelow(box.freezerTop());
        return groups;
    }
};

} // namespace

// The undo of one such hold, eight times: how long the call takes (the boost lane's part;
// the iteration time and its longest), how many were held when it began, how many
// processes it leaves at the low weight (per undo, and how many undos left any), how many
// undos said "back", and right after each: processes frozen or stopped, and groups of the
// app's left (both per undo); then how long until the app's group has gone (its moves,
// which may run on after the call, done), at most 30 s, and how many did not go by then.
static void BM_UndoOfAForkingTree(benchmark::State& state) {
    double longest = 0, held = 0, leftLow = 0, undosLeavingLow = 0, back = 0, groupsLeft = 0, frozen = 0;
    double untilGone = 0, notGone = 0;
    for (auto _ : state) {
        HeldForkingTree fixture;
        if (const QString why = fixture.hold(); !why.isEmpty()) {
            state.SkipWithError(why.toStdString().c_str());
            return;
        }
        held += fixture.membersHeld();
        const auto t0 = std::chrono::steady_clock::now();
        const bool undone = fixture.changes->setBackground(fixture.tree.pid(), false);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(seconds);
        longest = std::max(longest, seconds * 1000);
        const int low = fixture.atLowWeight();
        leftLow += low;
        undosLeavingLow += low > 0 ? 1 : 0;
        back += undone ? 1 : 0;
        groupsLeft += fixture.groupsLeft();
        frozen += fixture.frozen();
        const bool gone = test::ChildProcess::eventually([&] { return fixture.groupsLeft() == 0; }, std::chrono::seconds(30));
        untilGone += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        notGone += gone ? 0 : 1;
    }
    const double runs = double(state.iterations());
    state.counters["undo_ms_longest"] = longest;
    state.counters["held_at_undo"] = held / runs;
    state.counters["left_at_low_weight"] = leftLow / runs;
    state.counters["undos_leaving_low"] = undosLeavingLow;
    state.counters["undos_back"] = back;
    state.counters["groups_left"] = groupsLeft / runs;
    state.counters["frozen_or_stopped"] = frozen / runs;
    state.counters["group_gone_ms"] = untilGone / runs;
    state.counters["groups_not_gone_in_30s"] = notGone;
}
BENCHMARK(BM_UndoOfAForkingTree)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);
