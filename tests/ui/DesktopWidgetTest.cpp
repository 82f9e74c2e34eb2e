#include "ViewHarness.h"
#include "platform/Defaults.h"
#include "support/AppModelFixture.h"
#include "support/WaitUntil.h"
#include "ui/WidgetController.h"

#include <QDir>
#include <QCoreApplication>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

using namespace tavimo;
using Screen = WidgetController::Screen;

namespace {

struct WidgetFixture {
    test::AppModelFixture app;
    std::unique_ptr<AppModel> model = app.make();
    WidgetController widget{WidgetController::Deps{&app.defaults, model.get(), {}}};
    // A hidden widget's window goes at the next turn of the event loop; a test leaves none
    // behind for the tests after it.
    ~WidgetFixture() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

QStringList texts(QQuickItem* item) {
    QStringList out;
    if (!item || !item->isVisible()) return out;
    const QVariant text = item->property("text");
    if (text.typeId() == QMetaType::QString && !text.toString().isEmpty()) out << text.toString();
    for (QQuickItem* child : item->childItems()) out << texts(child);
    return out;
}

// The gauges of a view, in the row's order: the items with an animated arc.
QList<QQuickItem*> gauges(QQuickItem* item) {
    QList<QQuickItem*> out;
    if (!item) return out;
    if (item->property("shownTrim").isValid()) out << item;
    for (QQuickItem* child : item->childItems()) out << gauges(child);
    return out;
}

} // namespace

TEST(DesktopWidget, InitialOrigin) {
    // One 1440 × 900 screen with a 25-point bar at the top, and a second screen to its right.
    const std::vector<Screen> screens = {{QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 875)},
                                         {QRectF(1440, 0, 1920, 1080), QRectF(1440, 0, 1920, 1080)}};
    struct Case {
        std::optional<double> x, y;
        std::vector<Screen> screens;
        QPointF want;
    };
    const Case cases[] = {
        {100, 200, screens, {100, 200}},           // on the main screen
        {-400, -100, screens, {-400, -100}},       // partly on it: kept unchanged
        {3000, 500, screens, {3000, 500}},         // on the second screen
        {500, std::nullopt, screens, {500, 0}},    // "widgetX" alone: y reads 0
        {5000, 5000, screens, {1440 - 454, 875 - 182}},  // off every screen
        {std::nullopt, std::nullopt, screens, {986, 693}},  // never saved
        {5000, 5000, {}, {986, 718}},              // no screen at all
    };
    for (const Case& c : cases)
        EXPECT_EQ(WidgetController::initialOrigin(c.x, c.y, c.screens), c.want) << c.x.value_or(-1) << "," << c.y.value_or(-1);
}

TEST(DesktopWidget, OriginConvertsToTheWindowsCorner) {
    const QPointF origin(120, 300);
    EXPECT_EQ(WidgetController::originFromTopLeft(WidgetController::topLeftFromOrigin(origin)), origin);
}

TEST(DesktopWidget, ShowHideAndMoves) {
    WidgetFixture f;
    f.widget.show();
    ASSERT_TRUE(f.widget.isShown());
    QQuickWindow* window = f.widget.window();
    EXPECT_EQ(f.app.defaults.optionalBool(QStringLiteral("widgetOn")), true);
    EXPECT_TRUE(window->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(window->flags().testFlag(Qt::WindowStaysOnTopHint));
    // Shown again: the same window, nothing written.
    f.app.defaults.remove(QStringLiteral("widgetOn"));
    f.widget.show();
    EXPECT_EQ(f.widget.window(), window);
    EXPECT_FALSE(f.app.defaults.contains(QStringLiteral("widgetOn")));
    // A move saves the origin.
    window->setPosition(200, 150);
    ASSERT_TRUE(test::waitUntil([&] { return f.app.defaults.contains(QStringLiteral("widgetX")); }));
    const QPointF saved(*f.app.defaults.number(QStringLiteral("widgetX")), *f.app.defaults.number(QStringLiteral("widgetY")));
    EXPECT_EQ(WidgetController::topLeftFromOrigin(saved), QPointF(window->position()));
    // The card's button turns it off and keeps the origin for the next show.
    QObject* close = window->findChild<QObject*>(QStringLiteral("widgetClose"));
    ASSERT_NE(close, nullptr);
    QMetaObject::invokeMethod(close, "clicked");
    ASSERT_TRUE(test::waitUntil([&] { return !f.widget.isShown(); }));
    EXPECT_EQ(f.app.defaults.optionalBool(QStringLiteral("widgetOn")), false);
    EXPECT_EQ(f.widget.initialOrigin(), saved);
    // Hidden: hide writes "widgetOn" again and nothing else.
    f.app.defaults.remove(QStringLiteral("widgetOn"));
    f.widget.hide();
    EXPECT_EQ(f.app.defaults.optionalBool(QStringLiteral("widgetOn")), false);
}

// Two gauges warning (memory pressure, heat), in light and dark.
TEST(DesktopWidget, CardShowsTheFiveGauges) {
    for (const bool dark : {false, true}) {
        test::ViewHarness::setDark(dark);
        WidgetFixture f;
        SystemSnapshot s = f.model->system();
        s.cpuPercent = 37;
        s.gpuPercent = 12;
        s.memoryUsedBytes = 14ull << 30;
        s.memoryTotalBytes = 16ull << 30;
        s.memoryPressure = 2;
        s.diskFreeBytes = 100'000'000'000;
        s.diskTotalBytes = 500'000'000'000;
        s.thermal.cpuTemp = 97;
        s.thermal.state = ThermalState::serious;
        f.model->setSystem(s);
        f.widget.show();
        QQuickWindow* window = f.widget.window();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(test::waitUntil([&] { return window->isExposed(); }));
        const QStringList shown = texts(window->contentItem());
        for (const char* text : {"Tavimo+", "CPU", "GPU", "Memory", "Disk", "Temp", "97°", "Hot – slowing down"})
            EXPECT_TRUE(shown.contains(QString::fromUtf8(text))) << text << "\n" << shown.join('\n').toStdString();
        // The first readings are drawn at once, with no movement from an empty ring.
        for (QQuickItem* gauge : gauges(window->contentItem())) {
            const double trim = gauge->property("arcTrim").toDouble();
            if (trim >= 0) {
                EXPECT_DOUBLE_EQ(gauge->property("shownTrim").toDouble(), trim) << gauge->property("title").toString().toStdString();
            }
        }
        const QString dir = qEnvironmentVariable("TAVIMO_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screens/views");
        QDir().mkpath(dir);
        EXPECT_TRUE(test::ViewHarness::grab(*window).save(dir + QStringLiteral("/DesktopWidget-") +
                                              (dark ? QStringLiteral("dark") : QStringLiteral("light")) + QStringLiteral(".png")));
        f.widget.hide();
    }
    test::ViewHarness::setDark(false);
}

// A new reading moves the arc of the gauge already shown, from the old reading to the
// new one, and the once-a-second redraw keeps the same gauges: making new ones would
// show each reading without its movement and cost a whole row of gauges every second.
TEST(DesktopWidget, GaugesStayAndTheirArcsMove) {
    WidgetFixture f;
    SystemSnapshot s = f.model->system();
    s.cpuPercent = 10;
    f.model->setSystem(s);
    f.widget.show();
    QQuickWindow* window = f.widget.window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return window->isExposed(); }));
    const QList<QQuickItem*> before = gauges(window->contentItem());
    ASSERT_EQ(before.size(), 5);
    QPointer<QQuickItem> cpu = before.first();
    ASSERT_TRUE(test::waitUntil([&] { return qAbs(cpu->property("shownTrim").toDouble() - 0.10) < 1e-6; }));

    s.cpuPercent = 90;
    f.model->setSystem(s);
    ASSERT_TRUE(test::waitUntil([&] { return cpu && qAbs(cpu->property("arcTrim").toDouble() - 0.90) < 1e-6; }));
    // The arc starts where it was and gets to the new reading over its animation.
    EXPECT_LT(cpu->property("shownTrim").toDouble(), 0.5);
    ASSERT_TRUE(test::waitUntil([&] { return qAbs(cpu->property("shownTrim").toDouble() - 0.90) < 1e-6; }));

    // The once-a-second redraw, fired here at once, keeps the very same gauges.
    QObject* redraw = window->findChild<QObject*>(QStringLiteral("widgetRedraw"));
    ASSERT_NE(redraw, nullptr);
    ASSERT_TRUE(QMetaObject::invokeMethod(redraw, "triggered"));
    QCoreApplication::processEvents();
    EXPECT_EQ(gauges(window->contentItem()), before);
    EXPECT_FALSE(cpu.isNull());

    // A move that changes neither the rounded percentage nor the arc's pixels is not
    // taken: the gauge keeps drawing the reading it has.
    s.cpuPercent = 90.2;
    f.model->setSystem(s);
    ASSERT_TRUE(QMetaObject::invokeMethod(redraw, "triggered"));
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(cpu->property("fraction").toDouble(), 0.90);
    s.cpuPercent = 95;
    f.model->setSystem(s);
    ASSERT_TRUE(QMetaObject::invokeMethod(redraw, "triggered"));
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(cpu->property("fraction").toDouble(), 0.95);
    f.widget.hide();
}
