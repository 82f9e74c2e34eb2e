/*
 * Checks that putting the machine to sleep comes down to a single command: systemctl suspend on
 * Linux and pmset sleepnow on macOS.
 */
#include "platform/linux/SystemdMachineSleep.h"
#include "platform/macos/PmsetMachineSleep.h"

#include "support/FakeCommandRunner.h"
#include "support/FakeProcessControl.h"

#include <gtest/gtest.h>

using namespace tavimo;

TEST(MachineSleep, LinuxSuspendsThroughSystemdWithoutWaiting) {
    test::FakeProcessControl control;
    SystemdMachineSleep(control).sleepNow();
    // The Linux command is looked for among the started processes, not among commands run for a
    // result.
    ASSERT_EQ(control.started.size(), 1u);
    EXPECT_EQ(control.started[0].first, "systemctl");
    EXPECT_EQ(control.started[0].second, QStringList{"suspend"});
}

TEST(MachineSleep, MacSleepsWithPmset) {
    test::FakeCommandRunner runner;
    PmsetMachineSleep(runner).sleepNow();
    ASSERT_EQ(runner.calls.size(), 1u);
    EXPECT_EQ(runner.calls[0].path, "/usr/bin/pmset");
    EXPECT_EQ(runner.calls[0].arguments, QStringList{"sleepnow"});
}
