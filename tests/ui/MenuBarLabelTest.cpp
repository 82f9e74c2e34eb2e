#include "support/AppModelFixture.h"
#include "ui/MenuBarLabel.h"

#include <gtest/gtest.h>

using namespace tavimo;
using namespace tavimo::test;

TEST(MenuBarLabel, FirstStateThatApplies) {
    using Kind = MenuBarLabelState::Kind;
    struct Case {
        const char* what;
        bool heat, away, manual;
        std::optional<std::int32_t> autoPID;
        double targetShare;
        MenuBarLabelState expected;
    };
    const std::vector<Case> cases = {
        {"nothing", false, false, false, std::nullopt, 0, {Kind::plain, {}}},
        {"heat guard over away mode", true, true, true, 5, 30, {Kind::heatGuard, {}}},
        {"away mode rounds half up", false, true, true, std::nullopt, 56.5, {Kind::awayMode, QStringLiteral("57%")}},
        {"away mode with little use", false, true, false, std::nullopt, 0.4, {Kind::awayMode, QStringLiteral("0%")}},
        {"manual boost", false, false, true, std::nullopt, 0, {Kind::boostOn, {}}},
        {"Autopilot boost", false, false, false, 5, 0, {Kind::boostOn, {}}},
    };
    for (const Case& c : cases) {
        AppModelFixture f;
        // The target at 40 % of its share, its child the rest.
        f.processes.cores = 1;
        f.processes.add(100, "/usr/bin/blender", 0);
        f.processes.add(101, "/usr/bin/blender-helper", 0, 100);
        auto model = f.make();
        f.clock.advance(1);
        f.processes.setCPU(100, std::uint64_t(c.targetShare * 0.4 * 1e7));
        f.processes.setCPU(101, std::uint64_t(c.targetShare * 0.6 * 1e7));
        model->tick();
        model->setAiTargetPID(100);
        model->setHeatGuardActive(c.heat);
        model->setAwayMode(c.away);
        model->setAiActive(c.manual);
        model->setAutoBoostPID(c.autoPID);
        EXPECT_NEAR(model->targetCPUPercent(), c.targetShare, 1e-6) << c.what;
        EXPECT_EQ(menuBarLabelState(*model), c.expected) << c.what;
    }
}
