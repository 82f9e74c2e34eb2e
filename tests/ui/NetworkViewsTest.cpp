/*
 * Loads the Network tab and the inspector window as real QML and checks what ends up on screen.
 * The tab is loaded alone and then inside the panel and the main window, in each look, with rows
 * opened by calling the presenter through Qt's meta-object system. The inspector tests follow one
 * window through showing and closing, watching the monitor's flag change with it. Dark mode is set
 * through a static call and outlives a single harness, so the tests that change it set it back to
 * light at the end.
 */
#include "ViewHarness.h"
#include "ViewLooks.h"
#include "network/NetworkMonitor.h"
#include "network/TraceRoute.h"
#include "network/TrafficHistory.h"
#include "platform/linux/LinuxCommandTable.h"
#include "support/ActiveWindow.h"
#include "support/AppModelFixture.h"
#include "support/FakeProcessLauncher.h"
#include "support/TestText.h"
#include "NetworkScene.h"
#include "ui/AppStorage.h"
#include "ui/PanelComponents.h"
#include "ui/network/NetworkInspectorModel.h"
#include "ui/network/NetworkInspectorWindow.h"

#include <QDir>
#include <QImage>
#include <QQmlContext>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavimo;

namespace {

// Both helpers reduce a lookup to yes or no, so that a check can compare it straight with
// look.geek and cover presence and absence in one line.
bool shown(const test::ViewHarness& h, const char* text) { return h.findText(q(text)) != nullptr; }
bool visible(const test::ViewHarness& h, const QString& name) { return !test::visibleNamed(h.root(), name).isEmpty(); }

} // namespace

TEST(NetworkViews, TabInEveryLook) {
    for (const bool withApps : {true, false})
        for (const test::Look& look : test::kLooks) {
            SCOPED_TRACE((look.suffix() + (withApps ? q("") : q("-empty"))).toStdString());
            test::NetworkScene s(withApps);
            AppStorage::shared().setGeekMode(look.geek);
            test::ViewHarness::setDark(look.dark);
            test::ViewHarness h;
            ASSERT_NE(h.load(q("network/NetworkPanel.qml"), s.props(), QSize(356, 760)), nullptr) << joined(h.warnings());
            // The presenter is reached as a plain QObject and its method by name. A renamed method
            // would still compile here; the call would fail at run time and the rows stay closed.
            QObject* p = h.root()->property("presenter").value<QObject*>();
            QMetaObject::invokeMethod(p, "toggleExpanded", Q_ARG(QString, q("org.mozilla.firefox")));
            QMetaObject::invokeMethod(p, "toggleExpanded", Q_ARG(QString, q("proc:avahi-daemon")));
            // The toggles run for both modes: a Simple look must hide the details of a row even
            // when it is open. The frame is settled first because the checks read the scene.
            test::settleFrame(h);

            EXPECT_TRUE(s.net->panelVisible()) << "the tab on screen";
            for (const char* text : {"2.0 MB/s", "Download", "1 KB/s", "Upload"}) EXPECT_TRUE(shown(h, text)) << text;
            EXPECT_EQ(shown(h, "Watching for network use…"), !withApps);
            if (withApps) {
                for (const char* text : {"Firefox", "↓ 47 KB/s", "↑ 3 KB/s", "Geary", "New", "avahi-daemon"})
                    EXPECT_TRUE(shown(h, text)) << text;
                EXPECT_EQ(visible(h, q("disclosure-org.mozilla.firefox")), look.geek);
                EXPECT_EQ(shown(h, "example-host"), look.geek);
                EXPECT_EQ(shown(h, "203.0.113.7 · TCP port 443 · established"), look.geek);
                // No name and no state are known for this one, so protocol and port are all that
                // is left of the detail.
                EXPECT_EQ(shown(h, "UDP port 443"), look.geek);
                EXPECT_EQ(shown(h, "Server addresses of other users' processes aren't shown."), look.geek);
                EXPECT_EQ(shown(h, "Unblock"), look.geek) << "the blocked address";
                EXPECT_EQ(shown(h, "Block"), look.geek);
                EXPECT_EQ(test::visibleNamed(h.root(), q("gearIcon")).size(), 3) << "no app icons in the fixture";
            }
            EXPECT_DOUBLE_EQ(h.findObject(q("networkScroll"))->height(), fittedPanelHeight(400, 420));
            const QString name = q("NetworkPanel") + (withApps ? q("") : q("-empty")) + look.suffix();
            EXPECT_FALSE(QImage(h.screenshot(name)).isNull());
            // QML reports a broken binding as a warning and carries on, so any warning has to fail
            // the test.
            EXPECT_TRUE(h.warnings().isEmpty()) << joined(h.warnings());
        }
    test::ViewHarness::setDark(false);
}

// The menu-bar panel and the main window place the tab by name; the panel gives its
// list the fitted height, the main window lets it grow.
TEST(NetworkViews, InThePanelAndTheMainWindow) {
    for (const test::Look& look : test::kLooks) {
        for (const char* file : {"MenuPanel.qml", "MainWindow.qml"}) {
            SCOPED_TRACE(std::string(file) + look.suffix().toStdString());
            test::NetworkScene s;
            test::ViewHarness h;
            s.showTabIn(h, look.geek, look.dark);
            ASSERT_NE(h.load(q(file)), nullptr) << joined(h.warnings());
            QQuickItem* tab = h.findObject(q("networkScroll"));
            ASSERT_NE(tab, nullptr) << "the Network tab is shown";
            // The presenter belongs to the item around the scroll area. Should it not be found,
            // opening the row is skipped; the checks below don't need it open.
            QObject* p = tab->parentItem()->property("presenter").value<QObject*>();
            if (p) QMetaObject::invokeMethod(p, "toggleExpanded", Q_ARG(QString, q("org.mozilla.firefox")));
            test::settleFrame(h);
            if (q(file) == q("MenuPanel.qml"))
                EXPECT_DOUBLE_EQ(tab->height(), fittedPanelHeight(400, 420));
            else
                EXPECT_GT(tab->height(), fittedPanelHeight(400, 420)) << "the list takes the window's height";
            EXPECT_TRUE(shown(h, "Firefox"));
            // Cuts off .qml, so MenuPanel.qml gives MenuPanel-network plus the look's suffix.
            EXPECT_FALSE(QImage(h.screenshot(q(file).chopped(4) + q("-network") + look.suffix())).isNull());
            EXPECT_TRUE(h.warnings().isEmpty()) << joined(h.warnings());
        }
    }
    test::ViewHarness::setDark(false);
}

// The inspector's window: made once at its size and title, hidden on close with its
// state kept, shown again as it was.
using test::InspectorWindowRig;

TEST(NetworkViews, InspectorWindowKeepsItsStateAcrossClose) {
    InspectorWindowRig rig;
    test::NetworkScene& s = rig.s;
    NetworkInspectorWindow& owner = rig.owner;
    // The second pass reuses the window of the first, hidden and with its search text still set,
    // so the size, title and layout checks also cover a reopened window.
    for (const bool dark : {false, true}) {
        test::ViewHarness::setDark(dark);
        owner.show(q("org.gnome.Geary"));
        QQuickWindow* window = owner.window();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->title(), q("Network Inspector – Tavimo"));
        EXPECT_EQ(window->size(), QSize(1120, 660));
        EXPECT_EQ(window->minimumSize(), QSize(900, 520));
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(s.net->inspectorOpen());
        EXPECT_EQ(owner.model()->inspectedAppName(), q("Geary"));
        QQuickItem* detail = test::itemNamed(window->contentItem(), q("detailScroll"));
        ASSERT_NE(detail, nullptr);
        // The layout may settle only after show returns, so the width and position are waited for.
        // The detail column is 340 wide and ends at the right edge: 1120 - 340 puts it at 780.
        EXPECT_TRUE(QTest::qWaitFor([&] { return detail->width() == 340 && detail->x() == 1120 - 340; }))
            << "the columns are laid out: " << detail->x() << " " << window->contentItem()->width();
        // Taken at once, as the app may draw: in the second pass the window is shown
        // again after its close, and on Qt's threaded OpenGL render loop (the ui-gl run) a
        // grab before a new surface was exposed crashed.
        QImage picture = window->grabWindow();
        // A grab is measured in device pixels: at a ratio of 2 it is 2240 by 1320.
        EXPECT_EQ(picture.size(), QSize(1120, 660) * window->devicePixelRatio());
        const QString dir = qEnvironmentVariable("TAVIMO_BINARY_DIR", QDir::currentPath()) + q("/screens/views");
        QDir().mkpath(dir);
        picture.save(dir + q("/NetworkInspector") + (dark ? q("-dark") : q("-light")) + q(".png"));

        owner.model()->setSearch(q("gea"));
        window->close();
        EXPECT_FALSE(window->isVisible());
        EXPECT_FALSE(s.net->inspectorOpen());
        // QWindow::close() on its own destroys the platform window, so a handle that is still
        // there shows the close was turned into a hide.
        EXPECT_NE(window->handle(), nullptr) << "closing only hides: the window keeps its surface";
        owner.show();
        EXPECT_EQ(owner.window(), window) << "the same window";
        EXPECT_EQ(owner.model()->search(), q("gea"));
        EXPECT_EQ(s.net->inspectedAppID(), q("org.gnome.Geary")) << "no id keeps the inspected app";
        window->close();
    }
    test::ViewHarness::setDark(false);
}

// Without a title bar Ctrl+W closes the inspector as its close button would: hidden,
// and the monitor back to the Network tab's cadence.
TEST(NetworkViews, InspectorClosesWithCtrlW) {
    InspectorWindowRig rig;
    test::NetworkScene& s = rig.s;
    NetworkInspectorWindow& owner = rig.owner;
    owner.show(q("org.gnome.Geary"));
    QQuickWindow* window = owner.window();
    ASSERT_NE(window, nullptr);
    // Qt matches a shortcut against the active window, so without focus the key press below could
    // go unheard.
    ASSERT_TRUE(test::makeActive(window));
    ASSERT_TRUE(s.net->inspectorOpen());
    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }));
    EXPECT_FALSE(s.net->inspectorOpen());
}
