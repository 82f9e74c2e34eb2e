/*
 * Checks values the hub derives for boosting: the other GPU clients, the target's GPU share and
 * whether it is busy, the profile on battery, and how an automatic boost and a manual pick end.
 * Each test makes its own model from the fixture and writes the inputs straight into it, with no
 * tick in between, so what is read back follows from those inputs.
 */
#include "support/AppModelFixture.h"

#include <gtest/gtest.h>

using namespace tavimo;

// Process 11 has 10 as its parent, so it belongs to the target's family and drops out with it.
// beta stays in although its share is unknown, and comes last although its pid is the lowest of
// the three left.
TEST(AppModelBoostTab, OtherGPUClientsLeaveOutTheTargetFamilyThisAppAndTheSystem) {
    test::AppModelFixture f;
    auto model = f.make();
    model->setProcesses({{10, QStringLiteral("ollama"), 5, 1}, {11, QStringLiteral("runner"), 5, 10}});
    model->setAiTargetPID(10);
    model->setGpuClients({{11, QStringLiteral("runner"), 40.0},
                          {20, QStringLiteral("beta"), std::nullopt},
                          {f.processes.own, QStringLiteral("Tavimo"), 1.0},
                          {21, QStringLiteral("Finder"), 3.0},
                          {22, QStringLiteral("WindowServer"), 9.0},
                          {23, QStringLiteral("Alpha"), 2.0},
                          {24, QStringLiteral("alpha"), 1.0}});
    QStringList names;
    for (const GPUClientSample& c : model->otherGPUClients()) names << c.name + QString::number(c.pid);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Alpha23"), QStringLiteral("alpha24"), QStringLiteral("beta20")}));

    // The target has no GPU entry of its own: the 40 % is that of its child 11, so the share
    // covers the family.
    const auto [present, percent] = model->targetGPUPercent();
    EXPECT_TRUE(present);
    EXPECT_EQ(percent, 40.0);
}

TEST(AppModelBoostTab, TargetIsBusyByCoresOrGPU) {
    test::AppModelFixture f;  // 4 cores
    auto model = f.make();
    EXPECT_FALSE(model->targetIsBusy());
    model->setProcesses({{10, QStringLiteral("app"), 7.4, 1}});
    model->setAiTargetPID(10);
    EXPECT_FALSE(model->targetIsBusy());  // 0.296 cores
    model->setProcesses({{10, QStringLiteral("app"), 7.5, 1}});
    EXPECT_TRUE(model->targetIsBusy());  // 0.3 cores
    // 1 % of 4 cores is 0.04 cores, too little by itself, so the 5 % of the GPU decides.
    model->setProcesses({{10, QStringLiteral("app"), 1, 1}});
    model->setGpuClients({{10, QStringLiteral("app"), 5.0}});
    EXPECT_TRUE(model->targetIsBusy());
    // A client with an unknown share does not make the target busy.
    model->setGpuClients({{10, QStringLiteral("app"), std::nullopt}});
    EXPECT_FALSE(model->targetIsBusy());
}

TEST(AppModelBoostTab, EffectiveProfileOnBattery) {
    test::AppModelFixture f;
    auto model = f.make();
    MacProfile profile;
    profile.isLaptop = true;
    profile.busySeconds = 4;
    profile.heatLimitC = 85;
    model->setMacProfile(profile);
    EXPECT_EQ(model->effectiveProfile().heatLimitC, 85);
    // Battery adds 5 s to the busy time (4 becomes 9) and takes 5 degrees off the heat limit (85
    // becomes 80).
    model->setOnBatteryField(true);
    EXPECT_EQ(model->effectiveProfile().busySeconds, 9);
    EXPECT_EQ(model->effectiveProfile().heatLimitC, 80);
    EXPECT_EQ(model->effectiveHeatLimitC(), 80);
    // A limit set explicitly is used as it stands: battery does not lower the 90.
    model->setHeatLimitC(90);
    EXPECT_EQ(model->effectiveHeatLimitC(), 90);
}

TEST(AppModelBoostTab, AutopilotOffEndsItsBoostWithTheBoostedTime) {
    test::AppModelFixture f;
    auto model = f.make();
    // The running boost is staged field by field. Its start lies 42 s before the fixture's clock,
    // which gives the time in the log line.
    test::AppModelAccess::autoBoostName(*model) = QStringLiteral("Blender");
    model->setAutoBoostPID(600);
    model->setAutoBoostStarted(f.clock.now().addSecs(-42));
    EXPECT_EQ(model->autoBoostedAppName(), QStringLiteral("Blender"));
    model->setAutopilot(false);
    EXPECT_FALSE(model->autoBoostPID().has_value());
    EXPECT_FALSE(model->autoBoostedAppName().has_value());
    ASSERT_GE(model->activity().size(), 2u);
    EXPECT_EQ(model->activity()[0].text, QStringLiteral("Autopilot off"));
    EXPECT_EQ(model->activity()[1].text, QStringLiteral("Autopilot turned off – back to normal (boosted 42 s)"));
    EXPECT_FALSE(model->autoBoostPaused());
}

TEST(AppModelBoostTab, ChooseTargetMakesThePickManualAndNoneHandsItBack) {
    test::AppModelFixture f;
    auto model = f.make();
    model->setProcesses({{10, QStringLiteral("app"), 1, 1}});
    model->chooseTarget(10);
    EXPECT_EQ(model->aiTargetPID(), 10);
    EXPECT_TRUE(model->aiTargetIsManual());
    model->chooseTarget(std::nullopt);
    EXPECT_FALSE(model->aiTargetIsManual());
}
