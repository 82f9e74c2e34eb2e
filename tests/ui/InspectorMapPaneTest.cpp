/*
 * Tests the inspector's map pane, from the presenter that prepares the map's data up to the QML
 * pane and the whole inspector window. MapPaneScene sets up one app with servers of different ages
 * and places, a home, and known places for some routers; inspect() picks the app and traceTo()
 * plays the output of a route trace. The presenter tests read the prepared view and count how
 * often it is announced as changed. The window tests load the QML over the same model, wait until
 * the camera has arrived, and take screenshots in both looks.
 */
#include "InspectorScene.h"
#include "ViewHarness.h"
#include "ViewLooks.h"
#include "network/NetworkMonitor.h"
#include "network/TraceRoute.h"
#include "network/TrafficHistory.h"
#include "platform/Defaults.h"
#include "platform/linux/LinuxCommandTable.h"
#include "support/FakeClock.h"
#include "support/FakeProcessLauncher.h"
#include "support/TempDir.h"
#include "support/TestText.h"
#include "support/WaitUntil.h"
#include "ui/network/ConnectionMapItem.h"
#include "ui/network/InspectorListPresenter.h"
#include "ui/network/InspectorMapPresenter.h"
#include "ui/network/NetworkInspectorModel.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>

using namespace tavimo;

namespace {

// Leaves the country unset. Without a host the name stays unset too, as for the routers and the
// home below.
ServerInfo placeAt(double lat, double lon, const char* city, const char* host = nullptr) {
    ServerInfo i;
    i.latitude = lat;
    i.longitude = lon;
    i.city = q(city);
    if (host) i.hostname = q(host);
    return i;
}

// Firefox in Berlin with servers used 3 s, 100 s and 1000 s ago, two of them in one
// city; the inspector over the test's own monitor, traces and history.
struct MapPaneScene : test::InspectorScene {
    MapPaneScene() {
        NetApp firefox;
        firefox.id = q("org.mozilla.firefox");
        firefox.name = q("Firefox");
        monitor->setApps({firefox});
        NetworkMonitor::History h;
        auto use = [&](const char* ip, int secondsAgo) {
            const QDateTime seen = clock.now().addSecs(-secondsAgo);
            // The age decides the level of the dot: 3 s gives 2, 100 s gives 1 and 1000 s gives 0.
            h[firefox.id][q(ip)] = ServerUse{q(ip), q("TCP"), {443}, seen, seen};
        };
        use("151.101.1.1", 3);      // San Francisco, level 2
        use("151.101.1.2", 100);    // New York, level 1
        use("151.101.1.3", 1000);   // New York again: one dot
        use("104.16.0.1", 1000);    // Tokyo, level 0
        use("104.16.0.2", 100);     // Sydney, level 1
        use("93.184.216.34", 100);  // not looked up yet
        monitor->setHistory(h);
        // The last three entries are no servers of the app. They give places to the routers that
        // traceTo() reports.
        monitor->setServerInfo({{q("151.101.1.1"), placeAt(37.77, -122.42, "San Francisco", "a.fastly.net")},
                                {q("151.101.1.2"), placeAt(40.71, -74.01, "New York", "b.fastly.net")},
                                {q("151.101.1.3"), placeAt(40.714, -74.006, "Manhattan", "c.fastly.net")},
                                {q("104.16.0.1"), placeAt(35.68, 139.69, "Tokyo", "x.cloudflare.com")},
                                {q("104.16.0.2"), placeAt(-33.87, 151.21, "Sydney", "y.cloudflare.com")},
                                {q("80.81.192.1"), placeAt(50.11, 8.68, "Frankfurt")},
                                {q("195.66.224.1"), placeAt(51.51, -0.13, "London")},
                                {q("210.1.1.1"), placeAt(1.35, 103.82, "Singapore")}});
        // Home is set separately from the servers' places and can be removed by itself, as later
        // tests do.
        monitor->setHomeInfo(placeAt(52.52, 13.40, "Berlin"));
        settle();
    }
    void inspect() {
        model.setInspectedAppIDText(q("org.mozilla.firefox"));
        settle();
    }
    // A trace of `ip` whose routers answer from Frankfurt (hop 4) and London (hop 7),
    // before them a router that did not answer and one of no known place; or by
    // Singapore (hop 5) for the other way round.
    void traceTo(const char* ip, bool east = false) {
        // start() must come first, because it launches the process that the output is then fed to.
        // The newest launch is the last in the list, so several traces can be played one after
        // another.
        trace.start(q(ip), q(ip));
        launcher.output(launcher.launches.size() - 1,
                        east ? " 1  192.168.1.1  0.5 ms\n 2  *\n 5  210.1.1.1  90 ms\n"
                             : " 1  192.168.1.1  0.5 ms\n 2  *\n 3  62.0.0.1  5 ms\n 4  80.81.192.1  9 ms\n"
                               " 7  195.66.224.1  20 ms\n");
        settle();
    }
};

// One "place:level" per dot in the view's order, with "*" added for the selected one.
QStringList labels(const ConnectionMapView& v) {
    QStringList out;
    for (const auto& s : v.servers) out << s.label + u':' + QString::number(s.level) + QString(s.selected ? QStringLiteral("*") : QString());
    return out;
}

} // namespace

TEST(InspectorMapPresenter, FollowsTheInspectorsChoices) {
    MapPaneScene s;
    InspectorMapPresenter p;
    p.setInspector(&s.model);
    EXPECT_EQ(p.caption(), q("Pick an app on the left."));
    EXPECT_TRUE(p.view().servers.empty());
    ASSERT_TRUE(p.view().home) << "home shows without an app";
    EXPECT_EQ(*p.view().home, (GeoCoordinate{52.52, 13.40}));

    s.inspect();
    EXPECT_EQ(p.caption(), q("Server locations come from ipinfo.io and are approximate."));
    EXPECT_EQ(labels(p.view()), (QStringList{"Tokyo:0", "Sydney:1", "San Francisco:2", "New York:1"}))
        << "the servers in address order, the two New York ones on one dot";
    // The parts are the app, the domain, the server, the number of dots, the traced address and
    // the number of stops on its route. A change in any of them gives a new key.
    EXPECT_EQ(p.view().fitKey, q("org.mozilla.firefox|||4||0"));

    s.model.setSelectedDomain(q("fastly.net"));
    EXPECT_EQ(labels(p.view()), (QStringList{"San Francisco:2", "New York:1"}));
    EXPECT_EQ(p.view().fitKey, q("org.mozilla.firefox|fastly.net||2||0"));
    // The chosen server is the one in "Manhattan", which is merged into the New York dot, so that
    // dot carries the mark.
    s.model.setSelectedServer(q("151.101.1.3"));
    EXPECT_EQ(labels(p.view()), (QStringList{"Tokyo:0", "Sydney:1", "San Francisco:2", "New York:1*"}))
        << "a server selection lifts the domain filter";

    s.traceTo("151.101.1.3");
    ASSERT_EQ(p.view().routes.size(), 1u);
    // Hops without a known place are left out: the private router, the one that did not answer and
    // 62.0.0.1. The others keep their hop numbers, 4 and 7, and are not counted anew.
    EXPECT_EQ(p.view().routes[0], (std::vector<ConnectionMapView::Stop>{{4, 50.11, 8.68, "Frankfurt"},
                                                                         {7, 51.51, -0.13, "London"}}));
    EXPECT_EQ(p.view().fitKey, q("org.mozilla.firefox|fastly.net|151.101.1.3|4|151.101.1.3|2"));

    s.monitor->setHomeInfo(std::nullopt);
    s.settle();
    EXPECT_FALSE(p.view().home);
}

// A click in the list sets several of the inspector's fields, and the monitor and the
// traces change with them: the map is made again once per click, not once per field.
TEST(InspectorMapPresenter, OneRebuildPerClick) {
    MapPaneScene s;
    InspectorMapPresenter map;
    map.setInspector(&s.model);
    InspectorListPresenter list;
    list.setInspector(&s.model);
    // Attached after both presenters have their model, so the changes from setting up are not
    // counted.
    QSignalSpy rebuilt(&map, &InspectorMapPresenter::changed);
    const QString ff = q("org.mozilla.firefox"), fastly = q("fastly.net");
    // The order matters, as each click starts from the state the one before it left behind.
    const struct {
        const char* click;
        std::function<void()> run;
    } clicks[] = {
        {"the app: inspected", [&] { list.clickApp(ff); }},
        {"a domain: opened, selected", [&] { list.clickDomain(fastly); }},
        {"another domain: opened, selected", [&] { list.clickDomain(q("cloudflare.com")); }},
        {"a server", [&] { list.clickServer(q("151.101.1.3")); }},
        {"another server, stopping its trace",
         [&] {
             s.traceTo("151.101.1.3");
             // Starting the trace changes the map as well. Those signals are dropped here, so just
             // the click that stops the trace is counted.
             rebuilt.clear();
             list.clickServer(q("151.101.1.1"));
         }},
        {"the domain again: closed, server dropped", [&] { list.clickDomain(fastly); }},
        {"the app again: its domains closed", [&] { list.clickApp(ff); }},
    };
    for (const auto& c : clicks) {
        rebuilt.clear();
        c.run();
        // Settled before counting, so that a second announcement arriving late would be noticed
        // too.
        s.settle();
        EXPECT_EQ(rebuilt.count(), 1) << c.click;
    }
    EXPECT_EQ(s.model.selectedDomain(), QString());
    EXPECT_TRUE(s.model.expandedDomains().isEmpty());
    EXPECT_TRUE(s.trace.jobs().empty()) << "the other server's click stopped the trace";

    rebuilt.clear();
    s.model.setSelectedServer(q("151.101.1.2"));
    // There is no settle() in between: the signal must have arrived by the time the setter
    // returns.
    EXPECT_EQ(rebuilt.count(), 1) << "a field set alone is announced at once";
}

// The pane in a window: home, servers at all three levels with one selected; one
// route; several routes; no home; no app. Light and dark (the map has no Geek parts).
TEST(InspectorMapPaneView, ScreensOfEveryCase) {
    for (bool dark : {false, true}) {
        test::ViewHarness::setDark(dark);
        const QString suffix = dark ? q("-dark") : q("-light");
        // The harness is local to the lambda and the scene belongs to the caller, so the window is
        // gone before the model it shows.
        auto shot = [&](MapPaneScene& s, const QString& name, const char* caption) {
            test::ViewHarness h;
            QQuickItem* pane = h.load(q("network/InspectorMapPane.qml"),
                                      {{q("inspector"), QVariant::fromValue<QObject*>(&s.model)}}, QSize(560, 560));
            ASSERT_NE(pane, nullptr) << h.warnings().join('\n').toStdString();
            test::settleFrame(h);
            auto* map = qobject_cast<ConnectionMapItem*>(h.findObject(q("connectionMap")));
            ASSERT_NE(map, nullptr);
            // The camera moves to its target over time; a screenshot taken earlier would show it
            // on the way.
            EXPECT_TRUE(test::waitUntil([&] { return map->camera() == map->target(); }));
            test::settleFrame(h);
            EXPECT_TRUE(h.findText(q(caption))) << caption;
            h.screenshot(q("InspectorMapPane-") + name + suffix);
            EXPECT_TRUE(h.warnings().isEmpty()) << h.warnings().join('\n').toStdString();
        };
        const char* located = "Server locations come from ipinfo.io and are approximate.";
        {
            // Each case gets its own scene, so no selection or trace is left over from the case
            // before.
            MapPaneScene s;
            shot(s, q("noapp"), "Pick an app on the left.");
        }
        {
            MapPaneScene s;
            s.inspect();
            s.model.setSelectedServer(q("151.101.1.2"));
            shot(s, q("servers"), located);
        }
        {
            MapPaneScene s;
            s.inspect();
            s.model.setSelectedServer(q("151.101.1.2"));
            s.traceTo("151.101.1.2");
            shot(s, q("route"), located);
        }
        {
            MapPaneScene s;
            s.inspect();
            s.traceTo("151.101.1.2");
            // The second trace goes by Singapore, so the two routes take different ways on the
            // map. No server is selected in this case.
            s.traceTo("104.16.0.1", true);
            shot(s, q("routes"), located);
        }
        {
            MapPaneScene s;
            // Removed before inspect(), whose settle() then takes in this change as well.
            s.monitor->setHomeInfo(std::nullopt);
            s.inspect();
            shot(s, q("nohome"), located);
        }
    }
}

// The whole inspector with the map between the list column and the detail pane: home,
// the app's places with one selected and the route traced to it. Light and dark.
TEST(InspectorMapPaneView, InTheInspectorsMiddle) {
    for (bool dark : {false, true}) {
        test::ViewHarness::setDark(dark);
        MapPaneScene s;
        s.inspect();
        s.model.setSelectedServer(q("151.101.1.2"));
        s.traceTo("151.101.1.2");
        test::ViewHarness h;
        QQuickItem* view = h.load(q("network/NetworkInspectorView.qml"),
                                  {{q("inspector"), QVariant::fromValue<QObject*>(&s.model)}}, QSize(1120, 660));
        ASSERT_NE(view, nullptr) << h.warnings().join('\n').toStdString();
        test::settleFrame(h);
        auto* map = qobject_cast<ConnectionMapItem*>(h.findObject(q("connectionMap")));
        QQuickItem* detail = h.findObject(q("detailScroll"));
        ASSERT_NE(map, nullptr);
        ASSERT_NE(detail, nullptr);
        EXPECT_TRUE(test::waitUntil([&] { return map->camera() == map->target(); }));
        test::settleFrame(h);
        // Brought into scene coordinates, so that it can be compared with the detail pane and with
        // the window's edges.
        const QRectF area = map->mapRectToScene(QRectF(0, 0, map->width(), map->height()));
        // 310 is also the width that the list column's own window test gives it.
        EXPECT_GE(area.left(), 310) << "right of the list column";
        EXPECT_LE(area.right(), detail->mapToScene(QPointF(0, 0)).x()) << "left of the detail pane";
        // The map fills the full height of the window.
        EXPECT_EQ(area.height(), 660);
        // London is no place of the app's servers. It is known only from hop 7 of the trace, so
        // finding it shows that the route reached the window.
        EXPECT_TRUE(h.findText(q("London")));
        EXPECT_TRUE(h.findText(q("Server locations come from ipinfo.io and are approximate.")));
        h.screenshot(q("InspectorWindow-map") + (dark ? q("-dark") : q("-light")));
        EXPECT_TRUE(h.warnings().isEmpty()) << h.warnings().join('\n').toStdString();
    }
    // The look is a static setting of the harness and would otherwise stay dark for the tests that
    // run after this one.
    test::ViewHarness::setDark(false);
}
