#include "network/NetworkMonitor.h"
#include "support/ActiveWindow.h"
#include "support/AppModelFixture.h"
#include "support/WaitUntil.h"
#include "ui/AppShell.h"
#include "ui/PanelComponents.h"
#include "ui/PanelKit.h"
#include "ui/ShellFixture.h"
#include "ui/WidgetController.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QTest>
#include <functional>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

using namespace tavimo;
using namespace tavimo::test;

namespace {

// The stand-in for the menu bar, shown where no tray host runs (as here).
QQuickView* menuBarStrip() {
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->title() == QStringLiteral("Tavimo+ menu bar")) return qobject_cast<QQuickView*>(window);
    return nullptr;
}

// The top-level windows as the X server stacks them, bottom first; empty where the
// windows are not X windows.
std::vector<xcb_window_t> stackingOrder() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return {};
    xcb_connection_t* connection = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
    if (!tree) return {};
    const xcb_window_t* children = xcb_query_tree_children(tree);
    std::vector<xcb_window_t> order(children, children + xcb_query_tree_children_length(tree));
    std::free(tree);
    return order;
}

// Where `window` is in the stacking order; -1 when it is not there.
long stackIndex(const std::vector<xcb_window_t>& order, const QWindow* window) {
    const auto it = std::find(order.begin(), order.end(), xcb_window_t(window->winId()));
    return it == order.end() ? -1 : long(it - order.begin());
}

} // namespace

// The open panel stays above the desktop widget, though both float above other windows:
// when the widget is turned on while the panel is open (from About), raised by being
// turned on again, or moved. Read from the X server's stacking, not from the focus.
TEST(AppShell, TheOpenPanelStaysAboveTheDesktopWidget) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "the stacking is the X server's";
    ShellFixture s;
    WidgetController widget{WidgetController::Deps{&s.f.defaults, s.model.get(), {}}};
    WidgetController::setShared(&widget);
    const struct Restore {
        ~Restore() { WidgetController::setShared(nullptr); }
    } restore;
    s.shell->showPanel();
    QQuickView* panel = s.shell->panelWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));

    const auto panelAbove = [&] {
        const std::vector<xcb_window_t> order = stackingOrder();
        const long under = stackIndex(order, widget.window());
        return under >= 0 && stackIndex(order, panel) > under;
    };
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"turned on", [] { WidgetController::shared().show(); }},
        {"turned on again", [] { WidgetController::shared().show(); }},
        // Raised first, as a window manager raises a window the user drags.
        {"moved",
         [&] {
             widget.window()->raise();
             widget.window()->setPosition(widget.window()->position() + QPoint(30, 20));
         }},
    };
    for (const auto& [what, step] : steps) {
        step();
        ASSERT_TRUE(widget.isShown()) << what;
        // The move reaches the window once the X server has told of it.
        EXPECT_TRUE(waitUntil(panelAbove, 10000)) << "the panel is under the widget once " << what;
    }
    widget.hide();
    s.shell->closePanel();
}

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
             EXPECT_TRUE(makeActive(&other));
         }, true},
    };
    for (const auto& c : cases) {
        other.hide();
        s.shell->showPanel();
        QQuickView* panel = s.shell->panelWindow();
        ASSERT_TRUE(makeActive(panel)) << c.what;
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

// The panel's full-screen button opens the main window, asked full screen from the
// start, and closes the panel. (Full screen itself needs a window manager to take it:
// scripts/screens.sh and scripts/bench-mainwindow.sh see it on a real display.)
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
    EXPECT_TRUE(main->windowStates().testFlag(Qt::WindowFullScreen)) << "not drawn at its own size first";
    EXPECT_FALSE(s.shell->isPanelShown());
}

// The panel opens beside its icon: centred under it, or over it for a tray at the
// bottom, and always inside the room it has. With a StatusNotifier host the icon is a
// tray slot around the pointer.
TEST(AppShell, PanelOpensBesideTheIconInsideTheAvailableArea) {
    const QSize panel(372, 600);
    const struct {
        const char* what;
        QRect icon;
        QRect screen;
        QRect available;
        QRect expected;
    } cases[] = {
        {"icon in a tray at the top right", QRect(1380, 2, 24, 24), QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 900),
         QRect(1068, 30, 372, 600)},
        {"icon in the middle of a top panel", QRect(700, 2, 24, 24), QRect(0, 0, 1440, 900), QRect(0, 28, 1440, 872),
         QRect(525, 30, 372, 600)},
        {"pointer on a panel at the bottom", QRect(1288, 872, 24, 24), QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 868),
         QRect(1068, 268, 372, 600)},
        {"pointer at the bottom left", QRect(0, 872, 24, 24), QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 868),
         QRect(0, 268, 372, 600)},
        {"pointer on a panel at the left", QRect(12, 388, 24, 24), QRect(0, 0, 1440, 900), QRect(48, 0, 1392, 900),
         QRect(48, 0, 372, 600)},
        {"icon flush with the right edge of a top tray", QRect(1416, 2, 24, 24), QRect(0, 0, 1440, 900),
         QRect(0, 0, 1440, 900), QRect(1068, 30, 372, 600)},
        {"a screen lower than the panel", QRect(1380, 2, 24, 24), QRect(0, 0, 1440, 500), QRect(0, 0, 1440, 500),
         QRect(1068, 30, 372, 470)},
        {"a second screen to the right", QRect(2900, 2, 24, 24), QRect(1440, 0, 1920, 1080),
         QRect(1440, 0, 1920, 1080), QRect(2725, 30, 372, 600)},
    };
    for (const auto& c : cases) {
        const QRect area = panelArea(c.icon, c.screen, c.available);
        const QRect frame = panelFrame(c.icon, panel, area);
        EXPECT_EQ(frame, c.expected) << c.what;
        EXPECT_TRUE(area.contains(frame)) << c.what;
        EXPECT_FALSE(frame.intersects(c.icon)) << c.what;
    }
}

// The panel over the screens people have, the tray at the top or the bottom, with a
// window manager's work area and without one (where only the icon's rectangle tells
// where the tray is), short and taller than the room: it lies inside the work area,
// off the tray's row, right beside its icon, and never higher than the room.
TEST(AppShell, PanelStaysInsideTheWorkAreaOffTheTray) {
    constexpr int trayHeight = 28;
    for (const QSize screenSize : {QSize(1440, 900), QSize(1366, 768)})
        for (const bool top : {true, false})
            for (const bool windowManager : {true, false})
                for (const int height : {600, 874, 2000}) {
                    const QRect screen(QPoint(0, 0), screenSize);
                    const int w = screenSize.width();
                    const int h = screenSize.height();
                    // trayer's row: 160 wide at the right, the icon 2 px inside it.
                    const QRect tray = top ? QRect(w - 160, 0, 160, trayHeight)
                                           : QRect(w - 160, h - trayHeight, 160, trayHeight);
                    const QRect icon(w - 150, tray.top() + 2, 24, 24);
                    const QRect workArea = !windowManager ? screen
                                           : top          ? screen.adjusted(0, trayHeight, 0, 0)
                                                          : screen.adjusted(0, 0, 0, -trayHeight);
                    const QString what = QStringLiteral("%1x%2, tray at the %3, %4, panel %5 high")
                                             .arg(w)
                                             .arg(h)
                                             .arg(top ? "top" : "bottom")
                                             .arg(windowManager ? "work area" : "no work area")
                                             .arg(height);
                    const QRect area = panelArea(icon, screen, workArea);
                    const QRect frame = panelFrame(icon, QSize(372, height), area);
                    EXPECT_TRUE(workArea.contains(area)) << qPrintable(what);
                    EXPECT_TRUE(area.contains(frame)) << qPrintable(what);
                    EXPECT_FALSE(frame.intersects(tray)) << qPrintable(what);
                    EXPECT_FALSE(frame.intersects(icon)) << qPrintable(what);
                    EXPECT_EQ(frame.height(), std::min(height, area.height())) << qPrintable(what);
                    // Beside the icon: a few pixels under or over it, and across its column.
                    const int gap = top ? frame.top() - icon.bottom() : icon.top() - frame.bottom();
                    EXPECT_GT(gap, 0) << qPrintable(what);
                    EXPECT_LE(gap, 8) << qPrintable(what);
                    EXPECT_TRUE(frame.left() <= icon.left() && frame.right() >= icon.right()) << qPrintable(what);
                    // The room is the screen less the tray's row, less the gap.
                    EXPECT_GE(area.height(), h - trayHeight - 8) << qPrintable(what);
                }
}

// Opened from its item, the panel takes the room beside it as the visible frame its tab
// fits to, and lies inside that room, off the item, no higher than the room.
TEST(AppShell, OpenPanelFitsItsTabToTheRoomBesideTheItem) {
    ShellFixture s;
    QQuickView* strip = menuBarStrip();
    ASSERT_NE(strip, nullptr);
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = panelArea(strip->geometry(), screen->geometry(), screen->availableGeometry());
    // The Disk tab fits to its frame less 420, up to 460: on the screens the tests run on
    // (800x600 offscreen, 1440x900 under Xvfb) the item's row makes a difference.
    const double fitted = fittedPanelHeight(460, 420, area.height());
    ASSERT_LT(fitted, fittedPanelHeight(460, 420, screen->availableGeometry().height()));

    s.model->setTab(PanelTab::disk);
    s.shell->showPanel();
    QQuickView* panel = s.shell->panelWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    EXPECT_EQ(PanelKit::fittedPanelHeight(460, 420), fitted);
    QQuickItem* scroll = nullptr;
    EXPECT_TRUE(waitUntil([&] {
        scroll = panel->rootObject()->findChild<QQuickItem*>(QStringLiteral("diskScroll"));
        return scroll && scroll->height() == fitted;
    })) << (scroll ? scroll->height() : -1) << " != " << fitted;
    EXPECT_TRUE(area.contains(panel->geometry())) << panel->y() << " " << panel->height();
    EXPECT_FALSE(panel->geometry().intersects(strip->geometry()));
    EXPECT_LE(panel->height(), area.height());
    s.shell->closePanel();
}

// The title button toggles About on its press: a second press closes it, and the
// release after it does not open it again. Escape closes the innermost thing first:
// About, then the panel, which opens again without it.
TEST(AppShell, TitleTogglesAboutAndAPanelOpensWithoutIt) {
    ShellFixture s;
    s.shell->showPanel();
    QQuickView* panel = s.shell->panelWindow();
    ASSERT_TRUE(makeActive(panel));
    QQuickItem* title = panel->rootObject()->findChild<QQuickItem*>(QStringLiteral("titleButton"));
    QObject* about = panel->rootObject()->findChild<QObject*>(QStringLiteral("aboutPopup"));
    ASSERT_NE(title, nullptr);
    ASSERT_NE(about, nullptr);
    const QPoint onTitle = title->mapToScene(QPointF(title->width() / 2, title->height() / 2)).toPoint();
    const auto shown = [&] { return about->property("visible").toBool(); };

    QTest::mousePress(panel, Qt::LeftButton, {}, onTitle);
    EXPECT_TRUE(shown()) << "opens on the press";
    QTest::mouseRelease(panel, Qt::LeftButton, {}, onTitle);
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown());

    QTest::mousePress(panel, Qt::LeftButton, {}, onTitle);
    EXPECT_FALSE(shown()) << "the second press closes it";
    QTest::mouseRelease(panel, Qt::LeftButton, {}, onTitle);
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown()) << "and the release leaves it closed";

    // A press elsewhere in the panel closes it too.
    QTest::mouseClick(panel, Qt::LeftButton, {}, onTitle);
    ASSERT_TRUE(shown());
    QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(2, panel->height() - 2));
    EXPECT_FALSE(shown());
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(2, panel->height() - 2));

    QTest::mouseClick(panel, Qt::LeftButton, {}, onTitle);
    ASSERT_TRUE(shown());
    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_FALSE(shown()) << "Escape closes About first";
    EXPECT_TRUE(s.shell->isPanelShown()) << "and leaves the panel open";
    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !s.shell->isPanelShown(); })) << "a second Escape closes the panel";
    s.shell->showPanel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    EXPECT_FALSE(shown()) << "the panel opens again without About";
    s.shell->closePanel();
}

// With About open, the icon and a click outside close the panel, About with it, on the
// first click. While the panel holds the pointer, a click on the icon reaches the panel
// as a press outside it; where the pointer is not held, the icon's own click toggles it.
TEST(AppShell, IconAndClickOutsideCloseThePanelWithAboutOpen) {
    ShellFixture s;
    QQuickView* strip = menuBarStrip();
    ASSERT_NE(strip, nullptr);
    const auto pressAt = [](QQuickView* p, QPoint local) {
        QTest::mousePress(p, Qt::LeftButton, {}, local);
        QTest::mouseRelease(p, Qt::LeftButton, {}, local);
    };
    const struct {
        const char* what;
        std::function<void(QQuickView*)> click;
    } cases[] = {
        {"the icon, its press held by the panel",
         [&](QQuickView* p) { pressAt(p, strip->geometry().center() - p->position()); }},
        {"the empty desktop", [&](QQuickView* p) { pressAt(p, QPoint(-40, p->height() + 40)); }},
        {"the icon's own click",
         [&](QQuickView*) { QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(strip->width() / 2, strip->height() / 2)); }},
    };
    for (const auto& c : cases) {
        s.shell->showPanel();
        QQuickView* panel = s.shell->panelWindow();
        ASSERT_TRUE(makeActive(panel)) << c.what;
        QQuickItem* title = panel->rootObject()->findChild<QQuickItem*>(QStringLiteral("titleButton"));
        QObject* about = panel->rootObject()->findChild<QObject*>(QStringLiteral("aboutPopup"));
        ASSERT_NE(title, nullptr);
        ASSERT_NE(about, nullptr);
        QTest::mouseClick(panel, Qt::LeftButton, {}, title->mapToScene(QPointF(title->width() / 2, title->height() / 2)).toPoint());
        ASSERT_TRUE(about->property("visible").toBool()) << c.what;

        c.click(panel);
        EXPECT_FALSE(s.shell->isPanelShown()) << c.what;
        EXPECT_FALSE(about->property("visible").toBool()) << c.what;
        s.shell->closePanel();
    }
}

// The main window closes with Ctrl+W as its close button closes it, in full screen too:
// without a window manager it has no title bar to close it by.
TEST(AppShell, CtrlWClosesTheMainWindow) {
    ShellFixture s;
    for (const bool fullScreen : {false, true}) {
        s.shell->showMainWindow();
        QQuickWindow* main = s.shell->findMainWindow();
        ASSERT_NE(main, nullptr);
        if (fullScreen) main->showFullScreen();
        ASSERT_TRUE(makeActive(main)) << fullScreen;
        QTest::keyClick(main, Qt::Key_W, Qt::ControlModifier);
        EXPECT_FALSE(main->isVisible()) << (fullScreen ? "full screen" : "a window");
        main->close();
    }
}
