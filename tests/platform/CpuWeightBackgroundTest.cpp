#include "platform/linux/CpuWeightBackground.h"
#include "platform/linux/LinuxProcessControl.h"
#include "support/CgroupSandbox.h"
#include "support/ChildProcess.h"
#include "support/FakeSystemdUserManager.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace tavimo;
using tavimo::test::CgroupSandbox;
using tavimo::test::ChildProcess;
using tavimo::test::FakeSystemdUserManager;
using tavimo::test::TempDir;

namespace {

const QString kNoMounts = QStringLiteral("/nonexistent/mountinfo");

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// A process that has its unit to itself: the unit's weight goes down, and back to what
// it was (here: none set) at undo.
TEST(CpuWeightBackground, UnitOfItsOwnGetsALowWeight) {
    FakeSystemdUserManager manager;
    manager.units[QStringLiteral("app-gnome-blender-77.scope")] = {{77}, FakeSystemdUserManager::kDefaultWeight};
    CpuWeightBackground background(&manager, QStringLiteral("/proc"), kNoMounts);

    const std::optional<BackgroundChange> change = background.plan(77);
    ASSERT_TRUE(change);
    EXPECT_EQ(change->way, BackgroundChange::Way::unitWeight);
    EXPECT_EQ(change->unit, QStringLiteral("app-gnome-blender-77.scope"));
    EXPECT_EQ(change->earlierWeight, FakeSystemdUserManager::kDefaultWeight);
    EXPECT_TRUE(manager.calls.isEmpty()) << "a plan changes nothing";

    ASSERT_TRUE(background.apply(77, *change));
    EXPECT_EQ(manager.units[QStringLiteral("app-gnome-blender-77.scope")].weight, 1u);
    ASSERT_TRUE(background.undo(77, *change));
    EXPECT_EQ(manager.calls, (QStringList{"SetUnitProperties app-gnome-blender-77.scope CPUWeight=1",
                                          "SetUnitProperties app-gnome-blender-77.scope CPUWeight=18446744073709551615"}));
}

// A process that shares its unit goes to a scope of its own in the same slice, and back
// into its unit at undo; the others in the unit keep their weight throughout.
TEST(CpuWeightBackground, SharedUnitGoesToAScopeOfItsOwnAndBack) {
    FakeSystemdUserManager manager;
    manager.units[QStringLiteral("vte-spawn-1.scope")] = {{40, 41}, 200, QStringLiteral("app-org.gnome.Terminal.slice")};
    CpuWeightBackground background(&manager, QStringLiteral("/proc"), kNoMounts);

    const std::optional<BackgroundChange> change = background.plan(41);
    ASSERT_TRUE(change);
    EXPECT_EQ(change->way, BackgroundChange::Way::ownScope);
    EXPECT_EQ(change->unit, QStringLiteral("tavimo-held-41.scope"));
    EXPECT_EQ(change->from, QStringLiteral("vte-spawn-1.scope"));
    EXPECT_EQ(change->earlierWeight, 200u);

    ASSERT_TRUE(background.apply(41, *change));
    EXPECT_EQ(manager.units[QStringLiteral("vte-spawn-1.scope")].weight, 200u);
    EXPECT_EQ(manager.unitOfProcess(41), QStringLiteral("tavimo-held-41.scope"));
    ASSERT_TRUE(background.undo(41, *change));
    EXPECT_EQ(manager.unitOfProcess(41), QStringLiteral("vte-spawn-1.scope"));
    EXPECT_EQ(manager.calls,
              (QStringList{"StartTransientUnit tavimo-held-41.scope Slice=app-org.gnome.Terminal.slice PIDs=41 CPUWeight=1",
                           "SetUnitProperties tavimo-held-41.scope CPUWeight=200",
                           "AttachProcessesToUnit vte-spawn-1.scope 41"}));
}

// Where the manager does not let the process back into its unit, its scope takes the
// unit's earlier weight: it is no longer held back.
TEST(CpuWeightBackground, ScopeKeepsTheEarlierWeightWhereAttachIsRefused) {
    FakeSystemdUserManager manager;
    manager.units[QStringLiteral("session.scope")] = {{40, 41}, 100};
    manager.refuseAttach = true;
    CpuWeightBackground background(&manager, QStringLiteral("/proc"), kNoMounts);
    const std::optional<BackgroundChange> change = background.plan(41);
    ASSERT_TRUE(change && background.apply(41, *change));
    ASSERT_TRUE(background.undo(41, *change));
    EXPECT_EQ(manager.unitOfProcess(41), QStringLiteral("tavimo-held-41.scope"));
    EXPECT_EQ(manager.units[QStringLiteral("tavimo-held-41.scope")].weight, 100u);
}

// No manager knows the process and no control-group tree is there: no way, so the
// caller's fallback runs.
TEST(CpuWeightBackground, NoWayGivesNoPlan) {
    FakeSystemdUserManager manager;
    EXPECT_FALSE(CpuWeightBackground(&manager, QStringLiteral("/proc"), kNoMounts).plan(77));
    EXPECT_FALSE(CpuWeightBackground(nullptr, QStringLiteral("/proc"), kNoMounts).plan(77));
    EXPECT_FALSE(CpuWeightBackground(nullptr).plan(0));
}

// Where the tree is writable (as root), a real process goes to a group of the app's
// own with the lowest weight, and back into its own group at undo.
TEST(CpuWeightBackground, OwnGroupOnTheRealTree) {
    ChildProcess child({"/bin/sleep", "30"});
    CpuWeightBackground background(nullptr);
    const std::optional<BackgroundChange> change = background.plan(child.pid());
    if (!change) GTEST_SKIP() << "the control-group tree is not writable here";
    ASSERT_EQ(change->way, BackgroundChange::Way::ownGroup);
    EXPECT_EQ(QFileInfo(change->unit).fileName(), QStringLiteral("tavimo-held-%1").arg(child.pid()));
    const QByteArray before = readAll(QStringLiteral("/proc/%1/cgroup").arg(child.pid()));

    ASSERT_TRUE(background.apply(child.pid(), *change));
    EXPECT_TRUE(readAll(change->unit + QStringLiteral("/cgroup.procs")).split('\n').contains(QByteArray::number(child.pid())));
    const QByteArray weight = QFileInfo::exists(change->unit + QStringLiteral("/cpu.weight"))
                                  ? readAll(change->unit + QStringLiteral("/cpu.weight"))
                                  : readAll(change->unit + QStringLiteral("/cpu.shares"));
    EXPECT_LE(weight.trimmed().toInt(), 2);

    ASSERT_TRUE(background.undo(child.pid(), *change));
    EXPECT_EQ(readAll(QStringLiteral("/proc/%1/cgroup").arg(child.pid())), before);
    EXPECT_FALSE(QFileInfo::exists(change->unit)) << "the app's group is removed once empty";
}

// A record that names a scope or group the app never makes (a tampered journal) is
// not acted on.
TEST(CpuWeightBackground, UndoActsOnlyOnTheAppsOwnScopesAndGroups) {
    FakeSystemdUserManager manager;
    manager.units[QStringLiteral("important.service")] = {{1, 41}, 100};
    CpuWeightBackground background(&manager, QStringLiteral("/proc"), kNoMounts);
    BackgroundChange scope{BackgroundChange::Way::ownScope, QStringLiteral("important.service"),
                           QStringLiteral("important.service"), 100};
    EXPECT_FALSE(background.undo(41, scope));
    BackgroundChange group{BackgroundChange::Way::ownGroup, QStringLiteral("/etc"), QStringLiteral("/tmp"), 0};
    EXPECT_FALSE(background.undo(41, group));
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("/etc")));
    EXPECT_TRUE(manager.calls.isEmpty());
}

namespace {

// A control over the fake manager, which the test keeps reading.
struct OnFakeManager {
    FakeSystemdUserManager* manager = new FakeSystemdUserManager;
    // The fake is read by the test: the undo's moves are done before it returns.
    LinuxProcessControl control{QStringLiteral("/proc"), std::unique_ptr<SystemdUserManager>(manager), kNoMounts,
                                LinuxProcessControl::Moves::byTheCaller};

    std::vector<std::int32_t> in(const QString& unit) const {
        const auto it = manager->units.find(unit);
        if (it == manager->units.end()) return {};
        std::vector<std::int32_t> pids = it->second.pids;
        std::sort(pids.begin(), pids.end());
        return pids;
    }
    QStringList scopesOfOurs() const {
        QStringList scopes;
        for (const auto& [name, unit] : manager->units)
            if (name.startsWith(QLatin1String("tavimo-held-"))) scopes << name;
        return scopes;
    }
};

} // namespace

// What a held process starts while held is born in its scope: the undo attaches every
// process of the scope back to the unit it came from, also when the held one has gone.
TEST(CpuWeightBackground, ScopeUndoReturnsEveryProcessInIt) {
    for (const bool heldEnds : {false, true}) {
        SCOPED_TRACE(heldEnds ? "the held process ended" : "the held process lives");
        OnFakeManager fake;
        fake.manager->units[QStringLiteral("vte-spawn-1.scope")] = {{40, 41}, 200};
        const std::optional<BackgroundChange> change = fake.control.planBackground(41);
        ASSERT_TRUE(change && fake.control.applyBackground(41, *change));
        std::vector<std::int32_t>& scope = fake.manager->units[change->unit].pids;
        scope.push_back(42);  // started while held
        if (heldEnds) std::erase(scope, 41);

        if (heldEnds) fake.control.forgetBackground(41, *change);
        else EXPECT_TRUE(fake.control.undoBackground(41, *change));
        const std::vector<std::int32_t> back = heldEnds ? std::vector<std::int32_t>{40, 42} : std::vector<std::int32_t>{40, 41, 42};
        EXPECT_EQ(fake.in(QStringLiteral("vte-spawn-1.scope")), back);
        EXPECT_TRUE(fake.scopesOfOurs().isEmpty());
    }
}

// The undo of a held process in a scope of its own: the call is done once the scope's
// weight is back, while the moves out of the scope run on apart from it; what waits on
// the change's end (the journal's record of it) runs only once they have finished.
TEST(CpuWeightBackground, TheUndoIsDoneOnceTheWeightIsBackAndTheMovesFinishApart) {
    auto* manager = new FakeSystemdUserManager;
    manager->units[QStringLiteral("vte-spawn-1.scope")] = {{40, 41}, 200};
    LinuxProcessControl control(QStringLiteral("/proc"), std::unique_ptr<SystemdUserManager>(manager), kNoMounts);
    const std::optional<BackgroundChange> change = control.planBackground(41);
    ASSERT_TRUE(change && control.applyBackground(41, *change));
    std::promise<void> moving;
    std::promise<void> goOn;
    std::shared_future<void> mayGoOn = goOn.get_future().share();
    bool first = true;
    // The first move out waits until the test lets it go on.
    manager->whileAttaching = [&](std::int32_t) {
        if (!std::exchange(first, false)) return;
        moving.set_value();
        mayGoOn.wait();
    };
    std::atomic<bool> finished = false;

    EXPECT_TRUE(control.undoBackground(41, *change, [&] { finished = true; }));
    moving.get_future().wait();
    EXPECT_EQ(manager->units[change->unit].weight, 200u) << "the weight is back before anything moves";
    EXPECT_FALSE(finished) << "the moves are still running";
    goOn.set_value();
    EXPECT_TRUE(ChildProcess::eventually([&] { return finished.load(); }, std::chrono::seconds(30)));
    EXPECT_EQ(manager->unitOfProcess(41), QStringLiteral("vte-spawn-1.scope"));
}

// A process started inside what was lowered for a held process (its scope, or its own
// unit) and then held itself goes back where that one came from, at that one's earlier
// weight; where the manager refuses to move processes back, each scope of ours takes that
// weight, so nothing stays held.
TEST(CpuWeightBackground, AProcessHeldFromInsideAnothersScopeGoesBackWhereThatOneCameFrom) {
    struct Case {
        const char* what;
        std::vector<std::int32_t> unitPids;  // the first one's unit before the boost
        bool refuseAttach;
    };
    const Case cases[] = {
        {"shared unit, moved back", {40, 41}, false},
        {"shared unit, the manager refuses", {40, 41}, true},
        {"unit of its own, moved back", {41}, false},
        {"unit of its own, the manager refuses", {41}, true},
    };
    const QString unit = QStringLiteral("app-blender-1.scope");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OnFakeManager fake;
        fake.manager->units[unit] = {c.unitPids, 300};
        fake.manager->refuseAttach = c.refuseAttach;
        const std::optional<BackgroundChange> outer = fake.control.planBackground(41);
        ASSERT_TRUE(outer && fake.control.applyBackground(41, *outer));
        // Born where 41 is held now: its scope, or its unit at the low weight.
        fake.manager->units[c.unitPids.size() > 1 ? outer->unit : unit].pids.push_back(42);
        const std::optional<BackgroundChange> inner = fake.control.planBackground(42);
        ASSERT_TRUE(inner && fake.control.applyBackground(42, *inner));

        EXPECT_TRUE(fake.control.undoBackground(41, *outer));
        EXPECT_TRUE(fake.control.undoBackground(42, *inner));
        EXPECT_EQ(fake.manager->units[unit].weight, 300u);
        if (c.refuseAttach) {
            for (const QString& scope : fake.scopesOfOurs()) EXPECT_EQ(fake.manager->units[scope].weight, 300u) << scope.toStdString();
        } else {
            std::vector<std::int32_t> all = c.unitPids;
            all.push_back(42);
            EXPECT_EQ(fake.in(unit), all);
            EXPECT_TRUE(fake.scopesOfOurs().isEmpty());
        }
    }
}

// A held process forks while the undo moves it back: the child is born in the scope after
// its list was read. The scope never keeps anyone at the lowest weight: it is emptied, or
// (a child born at every move) it runs at the earlier weight.
TEST(CpuWeightBackground, ChildBornInTheScopeDuringTheUndoIsNotLeftAtTheLowestWeight) {
    struct Case {
        const char* what;
        int children;  // how many moves fork one
        bool scopeEmptied;
    };
    const Case cases[] = {
        {"one child", 1, true},
        {"a child at every move", 1000, false},
    };
    const QString unit = QStringLiteral("vte-spawn-1.scope");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSystemdUserManager manager;
        manager.units[unit] = {{40, 41}, 200};
        CpuWeightBackground background(&manager, QStringLiteral("/proc"), kNoMounts);
        const std::optional<BackgroundChange> change = background.plan(41);
        ASSERT_TRUE(change && background.apply(41, *change));
        int forks = 0;
        std::int32_t nextPid = 100;
        manager.whileAttaching = [&](std::int32_t) {
            if (forks++ < c.children) manager.units[change->unit].pids.push_back(nextPid++);
        };

        EXPECT_TRUE(background.undo(41, *change));
        const std::optional<std::uint64_t> weight = manager.cpuWeight(change->unit);
        EXPECT_EQ(!weight, c.scopeEmptied);
        if (weight) {
            EXPECT_EQ(*weight, 200u);
        }
        EXPECT_EQ(manager.unitOfProcess(41), unit);
        if (c.scopeEmptied) {
            EXPECT_EQ(manager.unitOfProcess(100), unit);
        }
    }
}

// A held process forks while the undo moves it back, one child at every move: the undo
// leaves its scope at the earlier weight, and the next tidying pass moves the rest back
// and lets the scope go.
TEST(CpuWeightBackground, ALaterCallFinishesTheScopeAnUndoLeft) {
    const QString unit = QStringLiteral("vte-spawn-1.scope");
    FakeSystemdUserManager manager;
    manager.units[unit] = {{40, 41, 50}, 200};
    CpuWeightBackground background(&manager, QStringLiteral("/proc"), kNoMounts);
    const std::optional<BackgroundChange> change = background.plan(41);
    ASSERT_TRUE(change && background.apply(41, *change));
    std::int32_t nextPid = 100;
    manager.whileAttaching = [&](std::int32_t) { manager.units[change->unit].pids.push_back(nextPid++); };
    ASSERT_TRUE(background.undo(41, *change));
    ASSERT_EQ(manager.cpuWeight(change->unit), 200u) << "left at the earlier weight";

    manager.whileAttaching = nullptr;  // the storm is over
    EXPECT_FALSE(background.finishRaised()) << "nothing left to finish";
    EXPECT_FALSE(manager.cpuWeight(change->unit)) << "the scope went with its last process";
    const std::vector<std::int32_t>& back = manager.units[unit].pids;
    EXPECT_EQ(std::count_if(back.begin(), back.end(), [](std::int32_t pid) { return pid >= 100; }), nextPid - 100);
}

// The unit a held process came from has gone (the manager collects a scope once emptied):
// its scope stays at the earlier weight until the manager collects it too, and later calls
// no longer ask the manager, over and over, to move it back to a unit that is not there.
TEST(CpuWeightBackground, AScopeWhoseUnitHasGoneIsNotMovedBackAgain) {
    const QString unit = QStringLiteral("vte-spawn-2.scope");
    FakeSystemdUserManager manager;
    manager.units[unit] = {{40, 41, 50}, 200};
    CpuWeightBackground background(&manager, QStringLiteral("/proc"), kNoMounts);
    const std::optional<BackgroundChange> change = background.plan(41);
    ASSERT_TRUE(change && background.apply(41, *change));
    manager.units.erase(unit);
    manager.units[QStringLiteral("other.scope")] = {{50}, 100};
    ASSERT_TRUE(background.undo(41, *change));
    EXPECT_EQ(manager.cpuWeight(change->unit), 200u) << "at the earlier weight";

    manager.calls.clear();
    const std::optional<BackgroundChange> other = background.plan(50);
    ASSERT_TRUE(other && background.apply(50, *other));
    EXPECT_TRUE(manager.calls.filter(unit).isEmpty()) << manager.calls.join(QLatin1Char('\n')).toStdString();
}

namespace {

// The processes of the sandbox that are stopped, or frozen by a freezer group (v1) or a
// frozen group (unified), with where they are.
QStringList frozenOrStopped(const CgroupSandbox& box) {
    QStringList found;
    QStringList groups = CgroupSandbox::groupsBelow(box.top());
    if (!box.freezerTop().isEmpty()) groups += CgroupSandbox::groupsBelow(box.freezerTop());
    for (const QString& group : groups) {
        const QByteArray freezer = CgroupSandbox::readAll(group + QStringLiteral("/freezer.state")).trimmed();
        const bool frozen = (!freezer.isEmpty() && freezer != "THAWED") ||
                            CgroupSandbox::readAll(group + QStringLiteral("/cgroup.freeze")).trimmed() == "1";
        for (const QByteArray& member : CgroupSandbox::members(group)) {
            const char state = ChildProcess::state(member.toInt());
            if (frozen || state == 'T' || state == 't') found << group + QLatin1Char(' ') + QString::fromLatin1(member) + QLatin1Char(' ') + QLatin1Char(state);
        }
    }
    return found;
}

// The groups of the app's own name left in the sandbox's hierarchies.
QStringList ownGroupsLeft(const CgroupSandbox& box) {
    QStringList groups = CgroupSandbox::groupsBelow(box.top());
    if (!box.freezerTop().isEmpty()) groups += CgroupSandbox::groupsBelow(box.freezerTop());
    return groups.filter(QStringLiteral("/tavimo-held-"));
}

// A held process on the real tree (as root) that keeps growing a tree of short-lived
// processes, 200 and more at a time.
struct HeldTree {
    explicit HeldTree(const QList<QByteArray>& argv = ChildProcess::forkingTree()) : tree(argv) {}
    // Declared before the sandbox, which thaws and ends the tree before it is reaped.
    ChildProcess tree;
    CgroupSandbox box;
    LinuxProcessControl control{box.procRoot(), nullptr, box.mountInfo(), LinuxProcessControl::Moves::byTheCaller};
    std::optional<BackgroundChange> change;

    // Empty when the tree is in the sandbox and its hold is planned; else why not.
    QString why() {
        if (!box.usable()) return QStringLiteral("the control-group tree is not writable here (run as root)");
        if (!box.put(tree.pid()) || !(change = control.planBackground(tree.pid())))
            return QStringLiteral("the tree cannot be held here");
        return {};
    }
    // Holds it until its group has grown to 200.
    bool hold() {
        return control.applyBackground(tree.pid(), *change) &&
               ChildProcess::eventually([&] { return CgroupSandbox::members(change->unit).size() >= 100; });
    }
    // The undo run by an app of its own, which this kills `after` it began (none: not
    // killed); false when the app could not be started or failed.
    bool undoInApp(std::optional<std::chrono::microseconds> after) {
        const pid_t app = ::fork();
        if (app < 0) return false;
        if (app == 0) {
            LinuxProcessControl own(box.procRoot(), nullptr, box.mountInfo(), LinuxProcessControl::Moves::byTheCaller);
            ::_exit(own.undoBackground(tree.pid(), *change) ? 0 : 1);
        }
        if (after) {
            std::this_thread::sleep_for(*after);
            ::kill(app, SIGKILL);
        }
        int status = 0;
        while (::waitpid(app, &status, 0) < 0 && errno == EINTR) {}
        return after || (WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
};

} // namespace

// The app is killed (kill -9) at moments spread over the undo of a held tree that keeps
// forking: at none of them is a process of the tree left frozen or stopped. 30 moments,
// spread over the time one undo takes here, keep the run to some seconds.
TEST(CpuWeightBackground, AnAppKilledDuringTheUndoLeavesNoProcessFrozenOrStopped) {
    HeldTree held;
    if (const QString why = held.why(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(held.hold());
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_TRUE(held.undoInApp(std::nullopt));
    const auto oneUndo = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin);

    constexpr int kMoments = 30;
    for (int moment = 0; moment < kMoments; ++moment) {
        ASSERT_TRUE(held.hold());
        const auto after = oneUndo * moment / kMoments;
        held.undoInApp(after);
        const QStringList stopped = frozenOrStopped(held.box);
        EXPECT_TRUE(stopped.isEmpty()) << stopped.size() << " frozen or stopped (" << stopped.value(0).toStdString()
                                       << " …), killed " << after.count() << " µs into an undo of " << oneUndo.count() << " µs";
        // The test's own undo gives all back for the next moment.
        ASSERT_TRUE(held.control.undoBackground(held.tree.pid(), *held.change));
    }
}

// A process the undo cannot move back (a real-time one, which its old group has no
// real-time share for) keeps the app's group at the earlier weight: the process counts
// as back, and once it has gone the group goes too, though no boost holds or releases
// anything again.
TEST(CpuWeightBackground, AGroupAnUndoLeftGoesOnceItsProcessesHaveGone) {
    CgroupSandbox box;
    if (!box.usable()) GTEST_SKIP() << "the control-group tree is not writable here (run as root)";
    if (!QFileInfo::exists(box.top() + QStringLiteral("/cpu.rt_runtime_us")))
        GTEST_SKIP() << "no real-time share per group here (cgroup v1 with real-time group scheduling only)";
    ChildProcess held({"/bin/sleep", "300"});
    ChildProcess realTime({"/bin/sleep", "300"});
    ASSERT_TRUE(box.put(held.pid()));
    LinuxProcessControl control(box.procRoot(), nullptr, box.mountInfo(), LinuxProcessControl::Moves::byTheCaller);
    const std::optional<BackgroundChange> change = control.planBackground(held.pid());
    ASSERT_TRUE(change && control.applyBackground(held.pid(), *change));
    const auto write = [](const QString& path, const QByteArray& text) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::ExistingOnly) && file.write(text) == text.size() && file.flush();
    };
    // Started by the held one, and real-time there.
    ASSERT_TRUE(write(box.top() + QStringLiteral("/cpu.rt_runtime_us"), "10000"));
    ASSERT_TRUE(write(change->unit + QStringLiteral("/cpu.rt_runtime_us"), "10000"));
    ASSERT_TRUE(write(change->unit + QStringLiteral("/cgroup.procs"), QByteArray::number(realTime.pid())));
    const sched_param priority{1};
    ASSERT_EQ(::sched_setscheduler(realTime.pid(), SCHED_FIFO, &priority), 0);

    ASSERT_TRUE(control.undoBackground(held.pid(), *change));
    ASSERT_EQ(CgroupSandbox::members(change->unit), QList<QByteArray>{QByteArray::number(realTime.pid())});
    EXPECT_EQ(CgroupSandbox::readAll(change->unit + QStringLiteral("/cpu.shares")).trimmed(),
              CgroupSandbox::readAll(box.box() + QStringLiteral("/cpu.shares")).trimmed());
    realTime.end();

    EXPECT_TRUE(ChildProcess::eventually([&] { return ownGroupsLeft(box).isEmpty(); }, std::chrono::seconds(20)))
        << ownGroupsLeft(box).join(QLatin1Char(' ')).toStdString();
}

// An earlier run ended (quit, or killed) while a group it had raised back still held
// processes it could not move, and its record of them ended with it: the next start
// leaves them where they are and removes the group once they have gone.
TEST(CpuWeightBackground, AGroupAnEarlierRunLeftGoesOnceItsProcessesHaveGone) {
    CgroupSandbox box;
    if (!box.usable()) GTEST_SKIP() << "the control-group tree is not writable here (run as root)";
    ChildProcess stay({"/bin/sleep", "300"});
    const QString left = box.top() + QStringLiteral("/tavimo-held-%1").arg(stay.pid());
    ASSERT_TRUE(QDir().mkdir(left));
    QFile procs(left + QStringLiteral("/cgroup.procs"));
    ASSERT_TRUE(procs.open(QIODevice::WriteOnly) && procs.write(QByteArray::number(stay.pid())) > 0);
    procs.close();

    LinuxProcessControl control(box.procRoot(), nullptr, box.mountInfo());
    EXPECT_EQ(control.sweepBackground({}), 0);
    EXPECT_EQ(CgroupSandbox::members(left), QList<QByteArray>{QByteArray::number(stay.pid())}) << "left where it was";
    stay.end();
    EXPECT_TRUE(ChildProcess::eventually([&] { return !QFileInfo::exists(left); }, std::chrono::seconds(20)));
}

// An earlier build froze a tree while it moved it, and its run was killed meanwhile: the
// start moves the tree out of that freezer group before it thaws, so no process is born
// there after, and the group goes.
TEST(CpuWeightBackground, TheStartEmptiesAFrozenGroupAnEarlierBuildLeftBeforeItThaws) {
    ChildProcess tree(ChildProcess::forkingTree());  // before the sandbox, which ends it
    CgroupSandbox box;
    if (!box.usable()) GTEST_SKIP() << "the control-group tree is not writable here (run as root)";
    if (box.freezerTop().isEmpty()) GTEST_SKIP() << "no freezer hierarchy of its own here (cgroup v1 only)";
    const QString left = box.freezerTop() + QStringLiteral("/tavimo-held-%1").arg(::getpid());
    ASSERT_TRUE(QDir().mkdir(left));
    ASSERT_TRUE(box.put(tree.pid()));
    QFile procs(left + QStringLiteral("/cgroup.procs"));
    ASSERT_TRUE(procs.open(QIODevice::WriteOnly) && procs.write(QByteArray::number(tree.pid())) > 0);
    procs.close();
    ASSERT_TRUE(ChildProcess::eventually([&] { return CgroupSandbox::members(left).size() >= 200; }));
    QFile state(left + QStringLiteral("/freezer.state"));
    ASSERT_TRUE(state.open(QIODevice::WriteOnly) && state.write("FROZEN") > 0);
    state.close();  // frozen, or (a tree that forks) on the way there

    LinuxProcessControl control(box.procRoot(), nullptr, box.mountInfo());
    control.sweepBackground({});
    EXPECT_FALSE(QFileInfo::exists(left)) << CgroupSandbox::members(left).size() << " processes in it";
    EXPECT_EQ(frozenOrStopped(box).size(), 0);
}
