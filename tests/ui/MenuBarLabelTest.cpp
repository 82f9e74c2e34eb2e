#include "support/AppModelFixture.h"
#include "ui/MenuBarLabel.h"

#include <QPainter>
#include <cmath>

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

namespace {

double luminance(QColor c) {
    const auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

// The icon laid on a tray of one colour: how many of its pixels show, and how many
// of those reach 3:1 against the tray.
struct OnTray {
    int visible = 0;
    int strong = 0;
};

OnTray onTray(const QImage& icon, QColor tray) {
    QImage shown(icon.size(), QImage::Format_RGB32);
    shown.fill(tray);
    QPainter p(&shown);
    p.drawImage(0, 0, icon);
    p.end();
    const double lt = luminance(tray);
    OnTray result;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            if (std::abs(c.red() - tray.red()) + std::abs(c.green() - tray.green()) + std::abs(c.blue() - tray.blue()) <= 24)
                continue;
            ++result.visible;
            const double l = luminance(c);
            if ((std::max(l, lt) + 0.05) / (std::min(l, lt) + 0.05) >= 3) ++result.strong;
        }
    return result;
}

} // namespace

// Every label reads on a light and on a dark tray, whichever palette the app has:
// a third of what it draws stands out at 3:1 or more.
TEST(MenuBarLabel, IconStandsOutOnLightAndDarkTrays) {
    using Kind = MenuBarLabelState::Kind;
    const MenuBarLabelState states[] = {
        {Kind::plain, {}}, {Kind::boostOn, {}}, {Kind::heatGuard, {}}, {Kind::awayMode, QStringLiteral("57%")}};
    for (const MenuBarLabelState& state : states)
        for (const bool darkPalette : {false, true})
            for (const QColor tray : {QColor(0xef, 0xef, 0xef), QColor(0x30, 0x30, 0x30)}) {
                const OnTray seen = onTray(menuBarLabelImage(state, darkPalette), tray);
                const std::string what = std::to_string(int(state.kind)) + (darkPalette ? " dark" : " light") +
                                         " palette on " + tray.name().toStdString();
                EXPECT_GE(seen.strong, 48) << what;
                EXPECT_GE(3 * seen.strong, seen.visible) << what;
            }
}
