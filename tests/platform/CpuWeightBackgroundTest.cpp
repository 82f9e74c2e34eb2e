#include "platform/linux/CpuWeightBackground.h"
#include "platform/linux/LinuxProcessControl.h"
#include "support/ChildProcess.h"
#include "support/FakeSystemdUserManager.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

using namespace tavimo;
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
    LinuxProcessControl control{QStringLiteral("/proc"), std::unique_ptr<SystemdUserManager>(manager), kNoMounts};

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
