/*
 * Checks how two power sources decide whether the machine runs on battery. The Linux one is
 * pointed at a temporary tree shaped like the kernel's power supply folder; the pmset one gets
 * canned tool output from a fake runner, which also records the command asked for. In these tables
 * a missing status or a failed tool counts as not on battery.
 */
#include "platform/linux/LinuxPowerSource.h"
#include "platform/macos/PmsetPowerSource.h"
#include "support/FakeCommandRunner.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace tavimo;

namespace {

// One supply folder. A null online, status or scope leaves that file out, while name and type are
// needed in each row.
struct Supply {
    const char* name;
    const char* type;
    const char* online;  // nullptr: no such file
    const char* status;
    const char* scope;
};

} // namespace

TEST(LinuxPowerSource, OnBatteryOnlyWhenNoAdapterIsOnlineAndTheSystemBatteryDischarges) {
    struct Case {
        const char* what;
        std::vector<Supply> supplies;
        bool onBattery;
    };
    // An online adapter outweighs the battery: ADP1 at 1 with BAT1 discharging gives false. Scope
    // "Device" marks a battery that powers a peripheral, so it does not count either.
    const std::vector<Case> cases = {
        {"desktop without supplies", {}, false},
        {"laptop plugged in",
         {{"AC", "Mains", "1", nullptr, nullptr}, {"BAT0", "Battery", nullptr, "Charging", nullptr}}, false},
        {"laptop on battery",
         {{"AC", "Mains", "0", nullptr, nullptr}, {"BAT0", "Battery", nullptr, "Discharging", nullptr}}, true},
        {"full battery, adapter online",
         {{"ADP1", "Mains", "1", nullptr, nullptr}, {"BAT1", "Battery", nullptr, "Discharging", nullptr}}, false},
        {"only a mouse battery discharging",
         {{"hidpp_battery_0", "Battery", nullptr, "Discharging", "Device"}}, false},
        {"battery without a readable status", {{"BAT0", "Battery", nullptr, nullptr, nullptr}}, false},
    };
    for (const Case& c : cases) {
        // A fresh folder for each row, or the supplies of one row would still be there for the
        // next.
        test::TempDir dir;
        for (const Supply& s : c.supplies) {
            const QString base = QString::fromLatin1(s.name) + QLatin1Char('/');
            dir.write(base + QStringLiteral("type"), QByteArray(s.type) + "\n");
            if (s.online) dir.write(base + QStringLiteral("online"), QByteArray(s.online) + "\n");
            if (s.status) dir.write(base + QStringLiteral("status"), QByteArray(s.status) + "\n");
            if (s.scope) dir.write(base + QStringLiteral("scope"), QByteArray(s.scope) + "\n");
        }
        EXPECT_EQ(LinuxPowerSource(dir.path()).onBattery(), c.onBattery) << c.what;
    }
    EXPECT_FALSE(LinuxPowerSource(QStringLiteral("/nonexistent/power_supply")).onBattery());
}

TEST(PmsetPowerSource, ReadsTheDrawingLine) {
    struct Case {
        const char* what;
        ProcessResult result;
        bool onBattery;
    };
    // Of the sources named here only 'Battery Power' gives true; running from a UPS does not
    // count.
    const std::vector<Case> cases = {
        {"on battery",
         {0, "Now drawing from 'Battery Power'\n -InternalBattery-0 (id=4653155)\t85%; discharging; 5:12 remaining present: true\n"},
         true},
        {"plugged in",
         {0, "Now drawing from 'AC Power'\n -InternalBattery-0 (id=4653155)\t100%; charged; 0:00 remaining present: true\n"},
         false},
        {"desktop on a UPS", {0, "Now drawing from 'UPS Power'\n"}, false},
        {"tool failed", {-1, {}}, false},
    };
    for (const Case& c : cases) {
        test::FakeCommandRunner runner;
        runner.defaultResult = c.result;
        EXPECT_EQ(PmsetPowerSource(runner).onBattery(), c.onBattery) << c.what;
        // Asking once must run the tool once; the assert also guards the access to calls[0] below.
        ASSERT_EQ(runner.calls.size(), 1u);
        EXPECT_EQ(runner.calls[0].path, QStringLiteral("/usr/bin/pmset"));
        EXPECT_EQ(runner.calls[0].arguments, (QStringList{QStringLiteral("-g"), QStringLiteral("batt")}));
    }
}
