#include "platform/linux/CpuWeightBackground.h"
#include "platform/linux/DBusSystemdUserManager.h"
#include "support/PrivateBus.h"
#include "support/QtPrinters.h"
#include "support/SystemdManagerStandIn.h"

#include <gtest/gtest.h>

using namespace tavimo;
using tavimo::test::PrivateBus;
using tavimo::test::SystemdManagerStandIn;

namespace {

// No control-group tree to fall back on: only the manager can hold a process back.
const QString kNoMountInfo = QStringLiteral("/nonexistent/mountinfo");
constexpr std::uint64_t kNotSet = SystemdUserManager::kDefaultWeight;

// The app's side (the class under test on a connection of its own) and the manager's
// stand-in, on a bus of the test's own.
struct OnBus {
    PrivateBus bus;
    std::unique_ptr<SystemdManagerStandIn> manager;
    std::unique_ptr<DBusSystemdUserManager> client;
    std::unique_ptr<CpuWeightBackground> background;

    explicit OnBus(bool withManager = true) {
        if (!bus.up()) return;
        if (withManager) manager = std::make_unique<SystemdManagerStandIn>(bus.address());
        client = DBusSystemdUserManager::connect(bus.connect(QStringLiteral("app")));
        background = std::make_unique<CpuWeightBackground>(client.get(), QStringLiteral("/proc"), kNoMountInfo);
    }
    bool up() const { return bus.up() && manager && manager->up() && client; }
};

// A list of calls as one text, one call a line, for readable failures.
std::string lines(const QStringList& calls) { return calls.join(QLatin1Char('\n')).toStdString(); }

#define REQUIRE_BUS(on)                                                                  \
    if (!(on).bus.up()) GTEST_SKIP() << "dbus-daemon is not installed";                 \
    ASSERT_TRUE((on).up()) << "the stand-in manager did not come up on the test bus"

} // namespace

// A process with a unit of its own: the unit's weight is read, set low at run time and
// put back at undo, each in the form systemd takes it.
TEST(DBusSystemdUserManager, HoldBackAndUndoOfAUnitOfItsOwn) {
    OnBus on;
    REQUIRE_BUS(on);
    const QString unit = QStringLiteral("app-org.blender-77.scope");
    on.manager->addUnit(unit, {.pids = {77}, .cpuWeight = 250});

    const std::optional<BackgroundChange> change = on.background->plan(77);
    ASSERT_TRUE(change);
    EXPECT_EQ(change->way, BackgroundChange::Way::unitWeight);
    EXPECT_EQ(change->unit, unit);
    EXPECT_EQ(change->earlierWeight, 250u);
    ASSERT_TRUE(on.background->apply(77, *change));
    EXPECT_EQ(on.manager->unit(unit)->cpuWeight, 1u);
    ASSERT_TRUE(on.background->undo(77, *change));
    EXPECT_EQ(on.manager->unit(unit)->cpuWeight, 250u) << "the unit's own weight is back";

    const QString path = SystemdManagerStandIn::unitPath(unit);
    EXPECT_EQ(lines(on.manager->calls()), lines(QStringList({
                                       "GetUnitByPID(u) 77",
                                       "Get(ss) " + path + " org.freedesktop.systemd1.Unit Id",
                                       "GetUnitProcesses(s) " + unit,
                                       "GetUnit(s) " + unit,
                                       "Get(ss) " + path + " org.freedesktop.systemd1.Scope CPUWeight",
                                       "SetUnitProperties(sba(sv)) " + unit + " true [CPUWeight:t=1]",
                                       "SetUnitProperties(sba(sv)) " + unit + " true [CPUWeight:t=250]",
                                   })));
}

// A process that shares its unit goes to a scope of its own in the same slice, started
// as a transient unit holding just that process with the low weight. The undo asks the
// scope what it holds (the process, and one it started there) and moves each back. The
// manager does not move a process back into a unit without delegation (an app's scope
// has none), so the undo gives the scope the unit's own weight instead; a delegated unit
// takes them back.
TEST(DBusSystemdUserManager, SharedUnitGoesToAScopeOfItsOwn) {
    for (const bool delegated : {false, true}) {
        OnBus on;
        REQUIRE_BUS(on);
        const QString unit = QStringLiteral("app-gnome-org.gnome.Terminal-4242.scope");
        on.manager->addUnit(unit, {.pids = {77, 78}, .slice = QStringLiteral("app-gnome.slice"), .delegate = delegated});
        const QString scope = CpuWeightBackground::ownName(77) + QStringLiteral(".scope");

        const std::optional<BackgroundChange> change = on.background->plan(77);
        ASSERT_TRUE(change);
        EXPECT_EQ(change->way, BackgroundChange::Way::ownScope);
        EXPECT_EQ(change->earlierWeight, kNotSet);
        ASSERT_TRUE(on.background->apply(77, *change));
        ASSERT_TRUE(on.manager->unit(scope));
        EXPECT_EQ(on.manager->unit(scope)->pids, std::vector<std::int32_t>{77});
        EXPECT_EQ(on.manager->unit(scope)->cpuWeight, 1u);
        EXPECT_EQ(on.manager->unit(scope)->slice, QStringLiteral("app-gnome.slice"));
        EXPECT_EQ(on.manager->unit(unit)->pids, std::vector<std::int32_t>{78});
        EXPECT_EQ(on.manager->unit(unit)->cpuWeight, kNotSet) << "the others keep theirs";

        SystemdManagerStandIn::Unit held = *on.manager->unit(scope);
        held.pids.push_back(79);  // started while held
        on.manager->addUnit(scope, held);
        on.manager->clearCalls();
        ASSERT_TRUE(on.background->undo(77, *change));
        if (delegated) {
            EXPECT_EQ(on.manager->unit(unit)->pids, (std::vector<std::int32_t>{78, 77, 79}));
            EXPECT_EQ(lines(on.manager->calls()),
                      lines(QStringList({"SetUnitProperties(sba(sv)) " + scope + " true [CPUWeight:t=[not set]]",
                                         "GetUnitProcesses(s) " + scope,
                                         "AttachProcessesToUnit(ssau) " + unit + " \"\" [77]",
                                         "AttachProcessesToUnit(ssau) " + unit + " \"\" [79]",
                                         "GetUnitProcesses(s) " + scope})));
        } else {
            EXPECT_EQ(on.manager->unit(scope)->cpuWeight, kNotSet) << "the scope has the unit's own weight";
            // A refused move asks whether the unit is still there to go back to.
            EXPECT_EQ(lines(on.manager->calls()),
                      lines(QStringList({"SetUnitProperties(sba(sv)) " + scope + " true [CPUWeight:t=[not set]]",
                                         "GetUnitProcesses(s) " + scope, "AttachProcessesToUnit(ssau) " + unit + " \"\" [77]",
                                         "GetUnit(s) " + unit,
                                         QStringLiteral("Get(ss) /org/freedesktop/systemd1/unit/"
                                                        "app_2dgnome_2dorg_2egnome_2eTerminal_2d4242_2escope "
                                                        "org.freedesktop.systemd1.Scope CPUWeight")})));
        }
    }
}

// The transient scope's call in full: name, mode, properties with their types, and
// the empty list of auxiliary units.
TEST(DBusSystemdUserManager, TransientScopeCall) {
    OnBus on;
    REQUIRE_BUS(on);
    on.manager->addUnit(QStringLiteral("session-2.scope"), {.pids = {77, 78}, .slice = QStringLiteral("user-1000.slice")});
    const std::optional<BackgroundChange> change = on.background->plan(77);
    ASSERT_TRUE(change);
    on.manager->clearCalls();
    ASSERT_TRUE(on.background->apply(77, *change));
    EXPECT_EQ(lines(on.manager->calls()),
              lines(QStringList({"GetUnit(s) session-2.scope",
                           "Get(ss) " + SystemdManagerStandIn::unitPath(QStringLiteral("session-2.scope")) +
                               " org.freedesktop.systemd1.Scope Slice",
                           "StartTransientUnit(ssa(sv)a(sa(sv))) tavimo-held-77.scope fail [Description:s=\"Held back by "
                           "Tavimo+\" Slice:s=\"user-1000.slice\" PIDs:au=77 CPUWeight:t=1] []"})));
}

// What the manager refuses leaves nothing changed and the call reports failure, so the
// caller takes its fallback (nice 10 in a boost); a bus without a manager gives none.
TEST(DBusSystemdUserManager, RefusalsFail) {
    const QString unit = QStringLiteral("app-firefox-9.scope");
    struct Case {
        const char* what;
        const char* member;
        const char* error;
        bool plans;
    };
    const Case cases[] = {
        {"no unit for the process", "GetUnitByPID", "org.freedesktop.systemd1.NoUnitForPID", false},
        {"no such unit", "GetUnit", "org.freedesktop.systemd1.NoSuchUnit", false},
        {"access denied", "SetUnitProperties", "org.freedesktop.DBus.Error.AccessDenied", true},
    };
    for (const Case& c : cases) {
        OnBus on;
        REQUIRE_BUS(on);
        on.manager->addUnit(unit, {.pids = {77}, .cpuWeight = 100});
        on.manager->failWith(QString::fromLatin1(c.member), QString::fromLatin1(c.error), QStringLiteral("refused"));
        const std::optional<BackgroundChange> change = on.background->plan(77);
        EXPECT_EQ(bool(change), c.plans) << c.what;
        if (change) {
            EXPECT_FALSE(on.background->apply(77, *change)) << c.what;
        }
        EXPECT_EQ(on.manager->unit(unit)->cpuWeight, 100u) << c.what;
    }

    OnBus none(false);
    if (!none.bus.up()) GTEST_SKIP() << "dbus-daemon is not installed";
    EXPECT_EQ(none.client, nullptr) << "no manager on the bus";
    DBusSystemdUserManager orphan(none.bus.connect(QStringLiteral("orphan")));
    EXPECT_FALSE(orphan.unitOfProcess(77));
    EXPECT_EQ(orphan.setCPUWeight(unit, 1), ManagerSaid::noAnswer) << "no manager on the bus to answer";
    EXPECT_FALSE(CpuWeightBackground(&orphan, QStringLiteral("/proc"), kNoMountInfo).plan(77));
}

// What each call came to, as the manager said it: a unit that is not there is "no such
// unit", a refusal is a refusal, and a call the manager leaves unanswered is no answer,
// never "no such unit". After one unanswered call, the next ones within the quiet time are
// not sent at all, so a manager that has stopped answering costs one wait, not one per call.
TEST(DBusSystemdUserManager, NoAnswerIsNotNoSuchUnit) {
    PrivateBus bus;
    if (!bus.up()) GTEST_SKIP() << "dbus-daemon is not installed";
    SystemdManagerStandIn manager(bus.address());
    ASSERT_TRUE(manager.up());
    const QString unit = QStringLiteral("app-firefox-9.scope");
    manager.addUnit(unit, {.pids = {77}, .cpuWeight = 100});
    manager.failWith(QStringLiteral("AttachProcessesToUnit"), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                     QStringLiteral("refused"));
    const std::unique_ptr<DBusSystemdUserManager> client = DBusSystemdUserManager::connect(
        bus.connect(QStringLiteral("app")), ManagerBounds{std::chrono::milliseconds(200), std::chrono::hours(1)});
    ASSERT_TRUE(client);

    EXPECT_EQ(client->cpuWeight(unit), 100u);
    EXPECT_EQ(client->cpuWeight(QStringLiteral("gone.scope")).said, ManagerSaid::noSuchUnit);
    EXPECT_EQ(client->unitProcesses(QStringLiteral("gone.scope")).said, ManagerSaid::noSuchUnit);
    EXPECT_EQ(client->setCPUWeight(QStringLiteral("gone.scope"), 100), ManagerSaid::noSuchUnit);
    EXPECT_EQ(client->attach(unit, 77), ManagerSaid::refused);

    manager.setSilent(true);
    EXPECT_EQ(client->cpuWeight(QStringLiteral("gone.scope")).said, ManagerSaid::noAnswer);
    manager.setSilent(false);
    manager.clearCalls();
    EXPECT_EQ(client->setCPUWeight(unit, 1), ManagerSaid::noAnswer) << "within the quiet time";
    EXPECT_TRUE(manager.calls().isEmpty()) << lines(manager.calls());
    EXPECT_EQ(manager.unit(unit)->cpuWeight, 100u);
}
