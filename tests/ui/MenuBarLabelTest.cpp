#include "support/AppModelFixture.h"
#include "ui/MenuBarLabel.h"

#include <QPainter>
#include <cmath>
#include <functional>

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

// Every label reads on a light and on a dark tray, whichever palette the app has
// where the tray's colour is not known, and on the tray whose colour is known: a
// third of what it draws stands out at 3:1 or more.
TEST(MenuBarLabel, IconStandsOutOnLightAndDarkTrays) {
    using Kind = MenuBarLabelState::Kind;
    const MenuBarLabelState states[] = {
        {Kind::plain, {}}, {Kind::boostOn, {}}, {Kind::heatGuard, {}}, {Kind::awayMode, QStringLiteral("57%")}};
    const QColor light(0xef, 0xef, 0xef), dark(0x30, 0x30, 0x30);
    const std::pair<IconGround, std::vector<QColor>> grounds[] = {
        {IconGround::unknownLightPalette, {light, dark}},
        {IconGround::unknownDarkPalette, {light, dark}},
        {trayGround(light), {light}},
        {trayGround(dark), {dark}},
    };
    for (const MenuBarLabelState& state : states)
        for (const auto& [ground, trays] : grounds)
            for (const QColor& tray : trays) {
                const OnTray seen = onTray(menuBarLabelImage(state, ground), tray);
                const std::string what = std::to_string(int(state.kind)) + " on ground " + std::to_string(int(ground)) +
                                         ", tray " + tray.name().toStdString();
                EXPECT_GE(seen.strong, 48) << what;
                EXPECT_GE(3 * seen.strong, seen.visible) << what;
            }
}

namespace {

// The picture drawn large (10 pixels a unit) in black without a rim; `alphaAt` reads
// a point of the y-up grid.
struct LargeIcon {
    QImage image;
    explicit LargeIcon(bool boostOn) : image(240, 240, QImage::Format_ARGB32_Premultiplied) {
        image.fill(Qt::transparent);
        QPainter p(&image);
        drawMenuBarIcon(p, boostOn, 10, Qt::black, Qt::transparent);
    }
    int alphaAt(double x, double y) const { return qAlpha(image.pixel(int(x * 10), int((24 - y) * 10))); }
    // A point of the gauge's circle at `degrees`, counter-clockwise from the positive x axis.
    int gaugeAlphaAt(double degrees) const {
        const double a = degrees * M_PI / 180;
        return alphaAt(12 + 9 * std::cos(a), 11.2 + 9 * std::sin(a));
    }
};

} // namespace

// On: a full solid gauge over a solid chip. Off: the gauge faint past about 78 %,
// solid before it, over an outlined chip with a bar inside.
TEST(MenuBarIcon, OnAndOffDifferWhereTheyShould) {
    const LargeIcon on(true), off(false);
    struct Probe {
        const char* what;
        std::function<int(const LargeIcon&)> alpha;
        int onAlpha, offAlpha;  // 255 opaque, 89 the faint gauge (35 %), 0 nothing
    };
    const Probe probes[] = {
        {"gauge at the top", [](const LargeIcon& i) { return i.gaugeAlphaAt(90); }, 255, 255},
        {"gauge at its start", [](const LargeIcon& i) { return i.gaugeAlphaAt(220); }, 255, 255},
        {"gauge past 78 %", [](const LargeIcon& i) { return i.gaugeAlphaAt(0); }, 255, 89},
        {"gauge near its end", [](const LargeIcon& i) { return i.gaugeAlphaAt(-40); }, 255, 89},
        {"the gauge's open bottom", [](const LargeIcon& i) { return i.gaugeAlphaAt(-90); }, 0, 0},
        {"inside the chip, beside the bar", [](const LargeIcon& i) { return i.alphaAt(9.9, 13.3); }, 255, 0},
        {"the chip's bar", [](const LargeIcon& i) { return i.alphaAt(12, 11); }, 255, 255},
        {"the chip's edge", [](const LargeIcon& i) { return i.alphaAt(8.6, 11.2); }, 255, 255},
        {"between gauge and chip", [](const LargeIcon& i) { return i.alphaAt(12, 17); }, 0, 0},
    };
    for (const Probe& p : probes) {
        EXPECT_NEAR(p.alpha(on), p.onAlpha, 3) << "on: " << p.what;
        EXPECT_NEAR(p.alpha(off), p.offAlpha, 3) << "off: " << p.what;
    }
}

// A state's picture is made once: the same image comes back, with its description.
TEST(MenuBarIcon, SameStateReturnsTheCachedImage) {
    for (const IconGround ground : {IconGround::light, IconGround::dark, IconGround::unknownLightPalette,
                                    IconGround::unknownDarkPalette}) {
        const QImage& on = menuBarIcon(true, ground);
        const QImage& off = menuBarIcon(false, ground);
        EXPECT_EQ(&menuBarIcon(true, ground), &on);
        EXPECT_EQ(menuBarIcon(true, ground).cacheKey(), on.cacheKey());
        EXPECT_NE(on.cacheKey(), off.cacheKey());
        EXPECT_EQ(on.text(QStringLiteral("Description")), QStringLiteral("Tavimo – Boost on"));
        EXPECT_EQ(off.text(QStringLiteral("Description")), QStringLiteral("Tavimo"));
    }
    using Kind = MenuBarLabelState::Kind;
    EXPECT_EQ(menuBarLabelImage({Kind::boostOn, {}}, IconGround::light).cacheKey(),
              menuBarIcon(true, IconGround::light).cacheKey());
    EXPECT_EQ(menuBarLabelImage({Kind::awayMode, QStringLiteral("57%")}, IconGround::unknownDarkPalette).cacheKey(),
              menuBarIcon(true, IconGround::unknownDarkPalette).cacheKey());
    EXPECT_EQ(menuBarLabelTip({Kind::awayMode, QStringLiteral("57%")}), QStringLiteral("Tavimo – Boost on · 57%"));
    EXPECT_EQ(menuBarLabelTip({Kind::plain, {}}), QStringLiteral("Tavimo"));
}

// The glyph itself, not only its rim, stands out from the tray: the middle of every
// solid stroke reaches 3:1 against it. Where the tray's colour is not known, whatever
// the palette, against trays from black to a dark grey panel and from a light grey one
// to white; where it is known, against that tray. (Strokes in the palette's dark text
// colour on a dark tray left only their light rim: a hollow ring.)
TEST(MenuBarLabel, InnerStrokesStandOutOnLightAndDarkTrays) {
    using Kind = MenuBarLabelState::Kind;
    // Points in the middle of the solid strokes, on the y-up grid of 24 units: the
    // gauge's circle (radius 9 about (12, 11.2)) where both states draw it solid, the
    // chip's left side (its outline when off, from 7.8 to 9.4) and the chip's bar
    // (inside the solid chip when on).
    struct Point {
        const char* what;
        double x, y;
    };
    const auto gauge = [](double degrees) {
        const double a = degrees * M_PI / 180;
        return std::pair{12 + 9 * std::cos(a), 11.2 + 9 * std::sin(a)};
    };
    std::vector<Point> points;
    for (const double degrees : {30.0, 90.0, 150.0, 210.0}) {
        const auto [x, y] = gauge(degrees);
        points.push_back({"gauge", x, y});
    }
    points.push_back({"chip's left side", 9, 11.2});
    points.push_back({"bar", 12, 11});
    const QColor trays[] = {QColor(0xef, 0xef, 0xef), QColor(0x30, 0x30, 0x30), QColor(0x00, 0x00, 0x00),
                            QColor(0xff, 0xff, 0xff), QColor(0x38, 0x38, 0x38), QColor(0xe2, 0xe2, 0xe2)};
    std::vector<std::pair<IconGround, QColor>> cases;
    for (const QColor& tray : trays) {
        cases.emplace_back(IconGround::unknownLightPalette, tray);
        cases.emplace_back(IconGround::unknownDarkPalette, tray);
        cases.emplace_back(trayGround(tray), tray);
    }
    for (const Kind kind : {Kind::plain, Kind::boostOn})
        for (const auto& [ground, tray] : cases) {
            const QImage icon = menuBarLabelImage({kind, {}}, ground);
            QImage shown(icon.size(), QImage::Format_RGB32);
            shown.fill(tray);
            QPainter p(&shown);
            p.drawImage(0, 0, icon);
            p.end();
            const double unit = icon.width() / 24.0;
            const double lt = luminance(tray);
            for (const Point& at : points) {
                const double l = luminance(shown.pixelColor(int(at.x * unit), int((24 - at.y) * unit)));
                EXPECT_GE((std::max(l, lt) + 0.05) / (std::min(l, lt) + 0.05), 3.0)
                    << at.what << " at (" << at.x << ", " << at.y << "), " << (kind == Kind::plain ? "off" : "on")
                    << ", ground " << int(ground) << ", tray " << tray.name().toStdString();
            }
        }
}
