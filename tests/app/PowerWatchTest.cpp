/*
 * Checks how often the model's tick reads the power source and what it logs about it. Each test
 * moves the fake clock in one-second steps, ticks the model, and then looks at the read counter or
 * the activity log, newest line first.
 */
#include "support/AppModelFixture.h"

#include <gtest/gtest.h>

using namespace tavimo;
using namespace tavimo::test;

TEST(PowerWatch, DesktopNeverReadsThePowerSource) {
    AppModelFixture f;
    auto model = f.make();
    for (int i = 0; i < 120; ++i) {
        f.clock.advance(1);
        model->tick();
    }
    EXPECT_EQ(f.power.reads, 0);
}

TEST(PowerWatch, LaptopReadsAtMostEvery30SecondsAndLogsOnlyChanges) {
    AppModelFixture f;
    f.hardware.battery = true;
    auto model = f.make();
    ASSERT_TRUE(model->macProfile().isLaptop);
    const int afterStart = f.power.reads;  // the first tick may already have read it
    EXPECT_LE(afterStart, 1);

    // Reads 30 s apart fit three times into 95 s, with 5 s to spare.
    for (int i = 0; i < 95; ++i) {
        f.clock.advance(1);
        model->tick();
    }
    EXPECT_EQ(f.power.reads - afterStart, 3);
    EXPECT_TRUE(model->activity().empty());

    // On battery: one line, however many checks follow.
    f.power.battery = true;
    for (int i = 0; i < 65; ++i) {
        f.clock.advance(1);
        model->tick();
    }
    ASSERT_EQ(model->activity().size(), 1u);
    EXPECT_EQ(model->activity().front().text, QStringLiteral("On battery – boosting a little later and cooling down sooner"));
    EXPECT_EQ(model->activity().front().icon, QStringLiteral("battery.75percent"));
    EXPECT_TRUE(model->onBattery());

    // Unplugged and plugged back between two checks: nothing.
    f.power.battery = false;
    // This is second 161, between the reads due at 150 and 180, so the short spell on mains power
    // is never seen.
    f.clock.advance(1);
    model->tick();
    f.power.battery = true;
    for (int i = 0; i < 40; ++i) {
        f.clock.advance(1);
        model->tick();
    }
    EXPECT_EQ(model->activity().size(), 1u);

    f.power.battery = false;
    // 31 ticks outlast the 30 s spacing, so one read is sure to fall among them.
    for (int i = 0; i < 31; ++i) {
        f.clock.advance(1);
        model->tick();
    }
    ASSERT_EQ(model->activity().size(), 2u);
    EXPECT_EQ(model->activity().front().text, QStringLiteral("Plugged in – full Autopilot settings again"));
    EXPECT_EQ(model->activity().front().icon, QStringLiteral("powerplug"));
}
