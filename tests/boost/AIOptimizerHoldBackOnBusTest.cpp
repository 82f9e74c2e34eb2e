#include "boost/AIOptimizer.h"
#include "boost/ChangeJournal.h"
#include "boost/ProcessChanges.h"
#include "platform/CommandTable.h"
#include "platform/ProcessSource.h"
#include "platform/linux/DBusSystemdUserManager.h"
#include "platform/linux/LinuxProcessControl.h"
#include "sampling/HardwareInfo.h"
#include "support/ChildProcess.h"
#include "support/FakeCommandRunner.h"
#include "support/PrivateBus.h"
#include "support/QtPrinters.h"
#include "support/SystemdManagerStandIn.h"
#include "support/TempDir.h"

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace tavimo;
using namespace tavimo::test;

namespace {

int niceOf(pid_t pid) { return ::getpriority(PRIO_PROCESS, id_t(pid)); }

// A user manager on a bus of its own, and a busy process in a unit at weight 250.
struct ManagerRig {
    PrivateBus bus;
    SystemdManagerStandIn manager{bus.address()};
    ChildProcess busy{{"/bin/sleep", "30"}};
    QString unit = QStringLiteral("app-busy-%1.scope").arg(busy.pid());
    bool up() const { return bus.up() && manager.up(); }
};

} // namespace

// A boost that holds a busy app back through the user's systemd manager, end to end on
// a bus of the test's own: the optimizer's lines and its records say what really
// happened to the process. The unit's weight goes low and comes back at the restore;
// where the manager refuses or is not there, the process is held back by nice 10
// instead (its undo needs the password), and nothing of the manager's changes.
TEST(AIOptimizerOnBus, HoldBackSaysWhatHappened) {
    ChildProcess busy({"/bin/sleep", "30"});
    ASSERT_GT(busy.pid(), 0);
    ChildProcess target({"/bin/sleep", "30"});
    if (::setpriority(PRIO_PROCESS, id_t(busy.pid()), 0) != 0 || niceOf(busy.pid()) != 0)
        GTEST_SKIP() << "this test's processes run at a raised nice value";
    const QString unit = QStringLiteral("app-busy-%1.scope").arg(busy.pid());

    enum class Manager { answers, noUnit, accessDenied, absent };
    struct Case {
        const char* what;
        Manager manager;
        bool byWeight;  // held back by the unit's weight, else by nice 10
    };
    const Case cases[] = {
        {"the manager answers", Manager::answers, true},
        {"no unit for the process", Manager::noUnit, false},
        {"access denied", Manager::accessDenied, false},
        {"no manager on the bus", Manager::absent, false},
    };
    for (const Case& c : cases) {
        PrivateBus bus;
        if (!bus.up()) GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_EQ(::setpriority(PRIO_PROCESS, id_t(busy.pid()), 0), 0);
        std::unique_ptr<SystemdManagerStandIn> manager;
        if (c.manager != Manager::absent) {
            manager = std::make_unique<SystemdManagerStandIn>(bus.address());
            ASSERT_TRUE(manager->up()) << c.what;
            manager->addUnit(unit, {.pids = {busy.pid()}, .cpuWeight = 250});
            if (c.manager == Manager::noUnit)
                manager->failWith(QStringLiteral("GetUnitByPID"), QStringLiteral("org.freedesktop.systemd1.NoUnitForPID"),
                                  QStringLiteral("PID does not belong to any loaded unit."));
            if (c.manager == Manager::accessDenied)
                manager->failWith(QStringLiteral("SetUnitProperties"), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                  QStringLiteral("Access denied"));
        }
        // No control-group tree to write: only the manager or a nice value can hold back.
        LinuxProcessControl control(QStringLiteral("/proc"),
                                    DBusSystemdUserManager::connect(bus.connect(QStringLiteral("app"))),
                                    QStringLiteral("/nonexistent/mountinfo"));
        FakeCommandRunner runner;
        AIOptimizer optimizer(control, ProcessSource::system(), CommandTable::system(), runner, [] { return false; });
        AIOptions options;
        options.topPriority = options.freeMemory = options.lowPowerOff = options.keepAwake = false;
        options.excludeFromBackup = options.pauseHelpers = false;

        const QStringList lines = optimizer.boost({target.pid()}, {ProcessSample{busy.pid(), QStringLiteral("Busy"), 40, 1}},
                                                  options, AIWorkload::cpu, HardwareInfo{});
        EXPECT_EQ(lines, QStringList{QStringLiteral("✓ Held back 1 other busy app")}) << c.what;
        EXPECT_EQ(optimizer.heldBackNames.at(busy.pid()), QStringLiteral("Busy")) << c.what;
        if (c.byWeight) {
            EXPECT_EQ(optimizer.backgroundedPIDs, std::vector<std::int32_t>{busy.pid()}) << c.what;
            EXPECT_EQ(manager->unit(unit)->cpuWeight, 1u) << c.what;
            EXPECT_EQ(niceOf(busy.pid()), 0) << c.what;
            EXPECT_FALSE(optimizer.needsPasswordToUndo()) << c.what;
            EXPECT_EQ(optimizer.restore(false), QStringList{QStringLiteral("✓ Back to normal")}) << c.what;
            EXPECT_EQ(manager->unit(unit)->cpuWeight, 250u) << c.what << ": the unit's own weight is back";
        } else {
            EXPECT_EQ(optimizer.loweredPIDs, std::vector<std::int32_t>{busy.pid()}) << c.what;
            EXPECT_EQ(niceOf(busy.pid()), 10) << c.what;
            if (manager) {
                EXPECT_EQ(manager->unit(unit)->cpuWeight, 250u) << c.what;
            }
            EXPECT_TRUE(optimizer.needsPasswordToUndo()) << c.what;
            EXPECT_EQ(optimizer.restore(false),
                      QStringList({QStringLiteral("⚠︎ Some settings weren't restored: Busy is still held back."),
                                   QStringLiteral("Some settings stay changed until you restart those apps.")}))
                << c.what;
            EXPECT_EQ(niceOf(busy.pid()), 10) << c.what << ": only the password puts a nice value back";
        }
    }
}

// A hold the manager did not answer may stand all the same: its record stays until the
// platform has put the earlier weight back, so a run that ends meanwhile leaves the next
// start something to undo.
TEST(AIOptimizerOnBus, AHoldTheManagerDidNotAnswerKeepsItsRecordUntilItIsUndone) {
    ManagerRig rig;
    if (!rig.bus.up()) GTEST_SKIP() << "dbus-daemon is not installed";
    ASSERT_TRUE(rig.up());
    auto& [bus, manager, busy, unit] = rig;
    manager.addUnit(unit, {.pids = {busy.pid()}, .cpuWeight = 250, .delegate = true});
    LinuxProcessControl linux(QStringLiteral("/proc"),
                              DBusSystemdUserManager::connect(bus.connect(QStringLiteral("app")),
                                                              ManagerBounds{std::chrono::milliseconds(200),
                                                                            std::chrono::milliseconds(0)}),
                              QStringLiteral("/nonexistent/mountinfo"));
    // Planned while the manager answers; it stops answering as the change is applied.
    struct SilentAtApply : ProcessControl {
        LinuxProcessControl& to;
        SystemdManagerStandIn& manager;
        SilentAtApply(LinuxProcessControl& to, SystemdManagerStandIn& manager) : to(to), manager(manager) {}
        bool applyBackground(std::int32_t pid, const BackgroundChange& change, std::function<void()> notTaken) override {
            manager.setSilent(true);
            return to.applyBackground(pid, change, std::move(notTaken));
        }
        bool setNice(std::int32_t pid, int value) override { return to.setNice(pid, value); }
        std::optional<int> niceValue(std::int32_t pid) const override { return to.niceValue(pid); }
        std::optional<BackgroundChange> planBackground(std::int32_t pid) override { return to.planBackground(pid); }
        bool undoBackground(std::int32_t pid, const BackgroundChange& change, std::function<void()> finished) override {
            return to.undoBackground(pid, change, std::move(finished));
        }
        bool forgetBackground(std::int32_t pid, const BackgroundChange& change, std::function<void()> finished) override {
            return to.forgetBackground(pid, change, std::move(finished));
        }
        int sweepBackground(const std::vector<BackgroundChange>& held) override { return to.sweepBackground(held); }
        bool isAlive(std::int32_t pid) const override { return to.isAlive(pid); }
        bool terminate(std::int32_t pid) override { return to.terminate(pid); }
        std::optional<std::int32_t> startDetached(const QString& program, const QStringList& arguments) override {
            return to.startDetached(program, arguments);
        }
        std::unique_ptr<PinnedProcess> pin(std::int32_t pid) override { return to.pin(pid); }
    } control(linux, manager);
    TempDir dir;
    ChangeJournal journal(dir.file(QStringLiteral("j.json")), QStringLiteral("boot-1"));
    ProcessChanges changes(control, ProcessSource::system(), &journal);
    EXPECT_FALSE(changes.setBackground(busy.pid(), true));
    EXPECT_FALSE(changes.holdsBackground(busy.pid()));
    EXPECT_EQ(journal.entries().size(), 1u) << "an unanswered hold may stand: its record stays";

    manager.setSilent(false);
    EXPECT_TRUE(ChildProcess::eventually([&] { return journal.entries().empty(); }, std::chrono::seconds(30)))
        << "the record goes once the earlier weight is back";
    EXPECT_EQ(manager.unit(unit)->cpuWeight, 250u);
}

// The user manager stops answering while a process is held back (it re-executes, or the
// machine is too loaded for it to answer in time), then answers again. Meanwhile the
// release says the process is still held, and its weight and its journal entry stay as
// they are: no answer is not "no such unit". Once the manager answers, the undo is tried
// again by itself and finishes: the weight is back, the process back in its unit, the
// entry gone, and the owner's next release says so.
TEST(AIOptimizerOnBus, AManagerThatDoesNotAnswerIsNotTakenForAUnitThatHasGone) {
    struct Case {
        const char* what;
        bool shared;  // shares its unit, so it is held in a scope of its own
    };
    const Case cases[] = {{"a unit of its own", false}, {"a unit it shares", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ManagerRig rig;
        if (!rig.bus.up()) GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_TRUE(rig.up());
        auto& [bus, manager, busy, unit] = rig;
        std::vector<std::int32_t> pids{busy.pid()};
        if (c.shared) pids.push_back(4000000);
        manager.addUnit(unit, {.pids = pids, .cpuWeight = 250, .delegate = true});
        // A short bound, so that each unanswered call costs little here.
        LinuxProcessControl control(QStringLiteral("/proc"),
                                    DBusSystemdUserManager::connect(bus.connect(QStringLiteral("app")),
                                                                    ManagerBounds{std::chrono::milliseconds(200),
                                                                                  std::chrono::milliseconds(0)}),
                                    QStringLiteral("/nonexistent/mountinfo"));
        TempDir dir;
        ChangeJournal journal(dir.file(QStringLiteral("j.json")), QStringLiteral("boot-1"));
        ProcessChanges changes(control, ProcessSource::system(), &journal);
        ASSERT_TRUE(changes.setBackground(busy.pid(), true));
        const QString held = c.shared ? QStringLiteral("tavimo-held-%1.scope").arg(busy.pid()) : unit;
        ASSERT_EQ(manager.unit(held)->cpuWeight, 1u);

        manager.setSilent(true);
        EXPECT_EQ(changes.releaseBackground(busy.pid()), ProcessChanges::Release::kept);
        EXPECT_TRUE(changes.holdsBackground(busy.pid()));
        EXPECT_EQ(journal.entries().size(), 1u) << "the hold stays on record";
        EXPECT_EQ(manager.unit(held)->cpuWeight, 1u);

        manager.setSilent(false);
        EXPECT_TRUE(ChildProcess::eventually([&] { return journal.entries().empty(); }, std::chrono::seconds(30)))
            << "tried again once the manager answers";
        EXPECT_EQ(manager.unit(held)->cpuWeight, 250u);
        std::vector<std::int32_t> back = manager.unit(unit)->pids;
        std::sort(back.begin(), back.end());
        std::sort(pids.begin(), pids.end());
        EXPECT_EQ(back, pids) << "back in its unit";
        EXPECT_EQ(changes.releaseBackground(busy.pid()), ProcessChanges::Release::back);
    }
}
