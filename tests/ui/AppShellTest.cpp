#include "network/NetworkMonitor.h"
#include "support/AppModelFixture.h"
#include "support/WaitUntil.h"
#include "ui/AppShell.h"
#include "ui/ShellFixture.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <functional>

#include <gtest/gtest.h>

using namespace tavimo;
using namespace tavimo::test;

namespace {

// The stand-in for the menu bar, shown where no tray host runs (as here).
QQuickView* menuBarStrip() {
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->title() == QStringLiteral("Tavimo+ menu bar")) return qobject_cast<QQuickView*>(window);
    return nullptr;
}

} // namespace

// In away mode the label carries the target's share ("57%"); the strip grows to show
// all of it and keeps its right edge where it was.
TEST(AppShell, MenuBarStripShowsTheWholeAwayModeShare) {
    ShellFixture s;
    ASSERT_FALSE(s.shell->usesTrayIcon());
    QQuickView* strip = menuBarStrip();
    ASSERT_NE(strip, nullptr);
    QQuickItem* root = strip->rootObject();
    ASSERT_NE(root, nullptr);
    const int right = strip->x() + strip->width();

    s.f.processes.add(100, "/usr/bin/blender", 0);
    s.model->tick();
    s.f.clock.advance(1);
    s.f.processes.setCPU(100, 4 * 570'000'000ull);
    s.model->tick();
    s.model->setAiTargetPID(100);
    s.model->setAwayMode(true);
    ASSERT_EQ(s.shell->label().text, QStringLiteral("57%"));

    // The layout takes the text in on its next pass.
    EXPECT_TRUE(waitUntil([&] { return root->implicitWidth() > 40 && strip->width() >= root->implicitWidth(); }))
        << strip->width() << " < " << root->implicitWidth();
    EXPECT_EQ(strip->x() + strip->width(), right);
}

// Starting the app again while its main window is closed opens the main window;
// while it is shown, the window stays as it is.
TEST(AppShell, ReopenOpensTheMainWindow) {
    ShellFixture s;
    QQuickWindow* main = s.shell->findMainWindow();
    ASSERT_NE(main, nullptr);
    main->close();
    ASSERT_FALSE(main->isVisible());

    s.shell->applicationShouldHandleReopen();
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(s.shell->isPanelShown());

    s.shell->applicationShouldHandleReopen();
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(s.shell->isPanelShown());
}

// The panel closes as a menu-bar panel does: on Escape, on a click outside it, and
// when another window takes the focus; a click inside leaves it open.
TEST(AppShell, PanelClosesOnEscapeClickOutsideAndFocusLoss) {
    ShellFixture s;
    QWindow other;
    other.resize(100, 100);
    const struct {
        const char* what;
        std::function<void(QQuickView*)> act;
        bool closes;
    } cases[] = {
        {"click inside", [](QQuickView* p) { QTest::mouseClick(p, Qt::LeftButton, {}, QPoint(2, p->height() - 2)); }, false},
        {"Escape", [](QQuickView* p) { QTest::keyClick(p, Qt::Key_Escape); }, true},
        {"click outside", [](QQuickView* p) { QTest::mousePress(p, Qt::LeftButton, {}, QPoint(-40, p->height() + 40)); }, true},
        {"another window takes the focus", [&](QQuickView*) {
             other.show();
             other.requestActivate();
         }, true},
    };
    for (const auto& c : cases) {
        other.hide();
        s.shell->showPanel();
        QQuickView* panel = s.shell->panelWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(panel)) << c.what;
        c.act(panel);
        EXPECT_TRUE(waitUntil([&] { return s.shell->isPanelShown() != c.closes; })) << c.what;
        s.shell->closePanel();
    }
}

// Showing the panel samples once at once and marks it open, so the gate samples on
// every pass; closing it clears the mark (every other pass again).
TEST(AppShell, OpeningThePanelRunsExactlyOneTick) {
    ShellFixture s;
    const auto before = s.model->diskSampleCount();
    s.shell->showPanel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(s.shell->panelWindow()));
    EXPECT_EQ(s.model->diskSampleCount(), before + 1);
    for (int i = 0; i < 4; ++i) s.model->tickIfDue();
    EXPECT_EQ(s.model->diskSampleCount(), before + 5) << "open: every pass";
    s.shell->closePanel();
    EXPECT_EQ(s.model->diskSampleCount(), before + 5);
    for (int i = 0; i < 4; ++i) s.model->tickIfDue();
    EXPECT_EQ(s.model->diskSampleCount(), before + 7) << "closed: every other pass";
}

// The panel's full-screen button opens the main window and closes the panel. (Full
// screen itself needs a window manager to take it: scripts/screens.sh sees it on a
// real display.)
TEST(AppShell, FullScreenButtonOpensTheMainWindow) {
    ShellFixture s;
    QQuickWindow* main = s.shell->findMainWindow();
    ASSERT_NE(main, nullptr);
    main->close();
    s.shell->showPanel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(s.shell->panelWindow()));
    QQuickItem* button = s.shell->panelWindow()->rootObject()->findChild<QQuickItem*>(QStringLiteral("fullScreenButton"));
    ASSERT_NE(button, nullptr);
    QMetaObject::invokeMethod(button, "clicked");
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(s.shell->isPanelShown());
}

// The panel opens beside its icon: centred under it, or over it where the screen's
// available area has no room below (a desktop panel at the bottom), and always inside
// that area. With a StatusNotifier host the icon is a tray slot around the pointer.
TEST(AppShell, PanelOpensBesideTheIconInsideTheAvailableArea) {
    const QSize panel(372, 600);
    const struct {
        const char* what;
        QRect icon;
        QRect available;
        QPoint expected;
    } cases[] = {
        {"icon in a tray at the top right", QRect(1380, 2, 24, 24), QRect(0, 0, 1440, 900), QPoint(1068, 30)},
        {"icon in the middle of a top panel", QRect(700, 2, 24, 24), QRect(0, 28, 1440, 872), QPoint(525, 30)},
        {"pointer on a panel at the bottom", QRect(1288, 872, 24, 24), QRect(0, 0, 1440, 868), QPoint(1068, 268)},
        {"pointer at the bottom left", QRect(0, 872, 24, 24), QRect(0, 0, 1440, 868), QPoint(0, 268)},
        {"pointer on a panel at the left", QRect(12, 388, 24, 24), QRect(48, 0, 1392, 900), QPoint(48, 0)},
        {"a screen lower than the panel", QRect(1380, 2, 24, 24), QRect(0, 0, 1440, 500), QPoint(1068, 0)},
        {"a second screen to the right", QRect(2900, 2, 24, 24), QRect(1440, 0, 1920, 1080), QPoint(2725, 30)},
    };
    for (const auto& c : cases) {
        const QPoint at = panelPosition(c.icon, panel, c.available);
        EXPECT_EQ(at, c.expected) << c.what;
        if (panel.height() <= c.available.height()) {
            EXPECT_TRUE(c.available.contains(QRect(at, panel))) << c.what;
        }
    }
}
