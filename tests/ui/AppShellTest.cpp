#include "network/NetworkMonitor.h"
#include "support/AppModelFixture.h"
#include "support/WaitUntil.h"
#include "ui/AppShell.h"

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

struct Shell {
    AppModelFixture f;
    std::unique_ptr<AppModel> model = f.make();
    NetworkMonitor net{f.defaults, f.clock};
    std::unique_ptr<AppShell> shell;

    Shell() {
        Defaults::setShared(&f.defaults);
        shell = std::make_unique<AppShell>(*model, &net, f.ollama.get());
        shell->start();
    }
    ~Shell() {
        shell.reset();
        Defaults::setShared(nullptr);
    }
};

} // namespace

// In away mode the label carries the target's share ("57%"); the strip grows to show
// all of it and keeps its right edge where it was.
TEST(AppShell, MenuBarStripShowsTheWholeAwayModeShare) {
    Shell s;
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
    EXPECT_TRUE(waitUntil([&] { return root->implicitWidth() > 40 && strip->width() >= root->implicitWidth(); }, 2000))
        << strip->width() << " < " << root->implicitWidth();
    EXPECT_EQ(strip->x() + strip->width(), right);
}

// Starting the app again while its main window is closed opens the main window;
// while it is shown, the window stays as it is.
TEST(AppShell, ReopenOpensTheMainWindow) {
    Shell s;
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
    Shell s;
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
        EXPECT_TRUE(waitUntil([&] { return s.shell->isPanelShown() != c.closes; }, 2000)) << c.what;
        s.shell->closePanel();
    }
}

// Showing the panel samples once at once and marks it open, so the gate samples on
// every pass; closing it clears the mark (every other pass again).
TEST(AppShell, OpeningThePanelRunsExactlyOneTick) {
    Shell s;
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
    Shell s;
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
