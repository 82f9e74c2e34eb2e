#include "boost/AIOptimizer.h"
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

#include <sys/resource.h>

#include <gtest/gtest.h>

using namespace tavimo;
using namespace tavimo::test;

namespace {

int niceOf(pid_t pid) { return ::getpriority(PRIO_PROCESS, id_t(pid)); }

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
