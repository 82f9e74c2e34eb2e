#include "boost/ProcessChanges.h"
#include "platform/ProcessSource.h"
#include "platform/linux/LinuxProcessControl.h"
#include "support/CgroupSandbox.h"
#include "support/ChildProcess.h"

#include <QFileInfo>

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
    test::CgroupSandbox box;
    test::ChildProcess tree{test::ChildProcess::forkingTree()};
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
};

} // namespace

// The undo of one such hold, eight times: how long it takes (the iteration time and its
// longest), how many were held when it began, how many processes it leaves at the
// low weight (per undo, and how many undos left any), and how many undos said "back".
static void BM_UndoOfAForkingTree(benchmark::State& state) {
    double longest = 0, held = 0, leftLow = 0, undosLeavingLow = 0, back = 0, groupsLeft = 0;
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
        groupsLeft += QFileInfo::exists(fixture.group) ? 1 : 0;
    }
    const double runs = double(state.iterations());
    state.counters["undo_ms_longest"] = longest;
    state.counters["held_at_undo"] = held / runs;
    state.counters["left_at_low_weight"] = leftLow / runs;
    state.counters["undos_leaving_low"] = undosLeavingLow;
    state.counters["undos_back"] = back;
    state.counters["groups_left"] = groupsLeft;
}
BENCHMARK(BM_UndoOfAForkingTree)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);
