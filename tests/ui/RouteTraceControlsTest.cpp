/*
 * Checks the buttons that trace the route to one server or to the first eight, and the boxes that
 * show the result. Each test builds a scene in which three presenters share one inspector model
 * and one set of traces, so a press on one can change what the others show. A press starts
 * launches in a played traceroute launcher. The test then feeds router lines to a launch by its
 * index, ends it, settles the scene and reads labels, headlines and rows back from the presenters.
 * Elapsed times follow a clock the tests move by hand. The last test loads the real QML controls
 * over the same scene.
 */
#include "InspectorScene.h"
#include "ViewHarness.h"
#include "ViewLooks.h"
#include "ui/network/RouteTracePresenter.h"
#include "support/TestText.h"

#include <functional>
#include <gtest/gtest.h>

using namespace tavimo;

namespace {

// Without `host` the hostname stays unset, and the trace's label then falls back to the address.
ServerInfo place(const char* city, const char* org, const char* host = nullptr) {
    ServerInfo i;
    i.city = q(city);
    i.org = q(org);
    if (host) i.hostname = q(host);
    return i;
}

// Firefox with 12 public servers (two of them named) and 2 private ones, Mail with 1
// public and 5 private ones, Maps with 2 public ones; the inspector over the test's own
// monitor, traces and history, whose traceroute runs are played by the test.
struct TraceScene : test::InspectorScene {
    RouteTracePresenter single;  // the Server section of 151.101.0.10
    RouteTracePresenter other;   // the Server section of 151.101.0.11
    RouteTracePresenter all;     // the Connections section

    // Firefox's public servers in the list's order.
    QStringList firefoxPublic;

    // The monitor gets its apps, history and server details before an app is inspected, because
    // the server list and the presenters' labels are read from that data. `firefoxPublic` is read
    // back only after the scene has settled on Firefox.
    TraceScene() {
        std::vector<NetApp> apps(3);
        apps[0].id = q("org.mozilla.firefox");
        apps[0].name = q("Firefox");
        apps[1].id = q("com.example.mail");
        apps[1].name = q("Mail");
        apps[2].id = q("com.example.maps");
        apps[2].name = q("Maps");
        monitor->setApps(apps);
        NetworkMonitor::History h;
        // History is keyed by app id, then by address, so using an address twice for one app would
        // replace its entry. Both times are the same clock reading, so the servers do not differ
        // in time.
        auto use = [&](const QString& app, const QString& ip) {
            h[app][ip] = ServerUse{ip, q("TCP"), {443}, clock.now(), clock.now()};
        };
        for (int i = 10; i < 22; ++i) use(apps[0].id, q("151.101.0.") + QString::number(i));
        use(apps[0].id, q("192.168.1.20"));
        use(apps[0].id, q("10.0.0.7"));
        use(apps[1].id, q("17.57.144.1"));
        // Five private addresses beside one public one: Mail has six servers, but a count that
        // leaves out private ones stays at 1, too few to offer tracing them all.
        for (int i = 1; i <= 5; ++i) use(apps[1].id, q("10.1.0.") + QString::number(i));
        use(apps[2].id, q("142.250.1.1"));
        use(apps[2].id, q("142.250.1.2"));
        monitor->setHistory(h);
        // Of Firefox's servers, .10 and .12 have a hostname and .11 has no entry at all, so both
        // kinds of trace label occur among the first three. The last three entries are routers
        // that belong to no app; the played routes pass through them to get their cities and
        // operators.
        monitor->setServerInfo({{q("151.101.0.10"), place("San Francisco", "AS54113 Fastly, Inc.", "www.mozilla.org")},
                                {q("151.101.0.12"), place("San Francisco", "AS54113 Fastly, Inc.", "cdn.mozilla.net")},
                                {q("80.81.192.1"), place("Frankfurt", "AS6695 DE-CIX Management GmbH")},
                                {q("195.66.224.1"), place("London", "AS8714 LINX")},
                                {q("4.69.0.1"), place("New York", "AS3356 Level 3")}});
        settle();
        inspect("org.mozilla.firefox");
        for (const ServerUse* s : model.servers(apps[0].id))
            if (!NetworkMonitor::isPrivateAddress(s->ip)) firefoxPublic << s->ip;
        single.setInspector(&model);
        single.setAddress(q("151.101.0.10"));
        other.setInspector(&model);
        other.setAddress(q("151.101.0.11"));
        all.setInspector(&model);
        // The same presenter class serves both controls. This switch, and no address, makes it the
        // one for several routes.
        all.setAllRoutes(true);
    }
    // Changing the app also stops the traces of the app shown before, which the test of the offer
    // relies on.
    void inspect(const char* appID) {
        model.setInspectedAppIDText(q(appID));
        settle();
    }
    // Settles after the press, so that the caller reads the state once the press has taken full
    // effect.
    void press(RouteTracePresenter& p) {
        p.press();
        settle();
    }
    // The routers of the trace launched `n`-th: the home router, one that did not
    // answer, Frankfurt twice, London; then the tool ends unless told otherwise.
    void play(std::size_t n, bool end = true) {
        // The lines have the form traceroute prints. The two Frankfurt times, 9.5 and 10.4, both
        // show as 10 ms, and 0.512 shows as 1 ms. The same router twice in a row gives two rows in
        // the single route's box but one city in the path of the other box.
        launcher.output(n, " 1  192.168.1.1  0.512 ms\n 2  *\n 3  80.81.192.1  9.5 ms\n"
                           " 4  80.81.192.1  10.4 ms\n 5  195.66.224.1  20.2 ms\n");
        // With `end` false the routers have arrived but the job still runs, so the headline keeps
        // counting seconds and the button still stops.
        if (end) launcher.end(n);
        settle();
    }
    void endAll() {
        // A launch that a press has stopped already carries the `terminated` flag and is passed
        // over.
        for (std::size_t i = 0; i < launcher.launches.size(); ++i)
            if (!*launcher.launches[i].terminated) launcher.end(i);
        settle();
    }
};

} // namespace

// Every way the two buttons change the traces, from each state they can be pressed in.
TEST(RouteTraceControls, Transitions) {
    enum Button { single, all };
    const struct {
        const char* name;
        // Brings a fresh scene into the state in which the button is pressed. It uses presses and
        // played output, so the state is one a user can reach.
        std::function<void(TraceScene&)> before;
        Button pressed;
        const char* label;  // of the pressed button before the press
        int tracedAfter;    // 1: 151.101.0.10 alone; 8: the first 8 public servers
    } cases[] = {
        {"Trace route with no traces", [](TraceScene&) {}, single, "Trace route", 1},
        {"Trace route while another address is traced alone", [](TraceScene& s) { s.press(s.other); }, single,
         "Trace route", 1},
        {"Trace route while several run", [](TraceScene& s) { s.press(s.all); }, single, "Trace route", 1},
        {"Stop tracing a running single trace", [](TraceScene& s) { s.press(s.single); }, single, "Stop tracing", 0},
        {"Hide a finished single route",
         [](TraceScene& s) {
             // The scene is new, so the trace just pressed is launch 0. Playing it to its end
             // turns the button from stopping into hiding.
             s.press(s.single);
             s.play(0);
         },
         single, "Hide route", 0},
        {"Trace all with no traces", [](TraceScene&) {}, all, "Trace all 8", 8},
        {"Trace all over one single trace", [](TraceScene& s) { s.press(s.other); }, all, "Trace all 8", 8},
        {"Stop tracing while several run",
         [](TraceScene& s) {
             s.press(s.all);
             s.play(0);
         },
         all, "Stop tracing", 0},
        {"Hide finished routes",
         [](TraceScene& s) {
             s.press(s.all);
             // Ends all eight without a single router line. Finished traces are still hidden with
             // one press, whether or not they found anything.
             s.endAll();
         },
         all, "Hide routes", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TraceScene s;
        c.before(s);
        // Launches are appended, so the indexes collected below still name the same launches after
        // the press, and a larger count means that something was started.
        const std::size_t launchedBefore = s.launcher.launches.size();
        std::vector<std::size_t> running;
        for (std::size_t i = 0; i < launchedBefore; ++i) {
            // The last argument of the command line is the traced address, which links a launch to
            // its job. A launch whose job is gone or has finished is left out, since no press has
            // to terminate it.
            const auto job = s.trace.jobs().find(s.launcher.launches[i].line.arguments.last());
            if (job != s.trace.jobs().end() && job->second.running) running.push_back(i);
        }
        RouteTracePresenter& button = c.pressed == single ? s.single : s.all;
        EXPECT_EQ(button.buttonLabel(), q(c.label));
        s.press(button);

        // Whatever was running has to end, both when the press stops the traces and when it
        // replaces them with new ones. In the two cases with finished routes the list is empty.
        for (std::size_t i : running) EXPECT_TRUE(*s.launcher.launches[i].terminated) << "earlier trace " << i;
        EXPECT_EQ(s.trace.order().size(), c.tracedAfter);
        EXPECT_FALSE(s.other.showsBox());
        if (c.tracedAfter == 0) {
            // Stopping and hiding leave the same end state: no traces, both boxes closed and both
            // buttons back at their first labels.
            EXPECT_EQ(s.launcher.launches.size(), launchedBefore) << "a stop starts nothing";
            EXPECT_EQ(s.single.buttonLabel(), q("Trace route"));
            EXPECT_FALSE(s.single.showsBox());
            EXPECT_EQ(s.all.buttonLabel(), q("Trace all 8"));
            EXPECT_FALSE(s.all.showsBox());
        } else if (c.tracedAfter == 1) {
            EXPECT_EQ(s.trace.order(), QStringList{q("151.101.0.10")});
            EXPECT_EQ(s.trace.jobs().at(q("151.101.0.10")).label, q("www.mozilla.org"));
            EXPECT_EQ(s.single.buttonLabel(), q("Stop tracing"));
            EXPECT_TRUE(s.single.showsBox());
            EXPECT_EQ(s.other.buttonLabel(), q("Trace route"));
            // One trace alone does not count as several, so this button still offers to start and
            // its box stays shut, even though a trace is running.
            EXPECT_EQ(s.all.buttonLabel(), q("Trace all 8"));
            EXPECT_FALSE(s.all.showsBox());
        } else {
            EXPECT_EQ(s.trace.order(), s.firefoxPublic.mid(0, 8));
            EXPECT_EQ(s.all.buttonLabel(), q("Stop tracing"));
            EXPECT_TRUE(s.all.showsBox());
            EXPECT_EQ(s.single.buttonLabel(), q("Trace route"));
            EXPECT_FALSE(s.single.showsBox());
        }
    }
}

// Follows the eight addresses from the server list through the launches and the jobs to the lines
// of the box, and expects the same order at each stage.
TEST(RouteTraceControls, TraceAllTracesTheFirstEightPublicServersByName) {
    TraceScene s;
    ASSERT_EQ(s.firefoxPublic.size(), 12);
    EXPECT_EQ(s.all.buttonLabel(), q("Trace all 8"));
    s.press(s.all);

    // Stops the test here if the count is wrong, since the lines below pair the launches with the
    // first eight servers.
    ASSERT_EQ(s.launcher.launches.size(), 8u);
    QStringList launched, labels, lines;
    for (const auto& launch : s.launcher.launches) launched << launch.line.arguments.last();
    EXPECT_EQ(launched, s.firefoxPublic.mid(0, 8));
    EXPECT_EQ(s.trace.appName(), q("Firefox"));
    for (const QString& ip : s.trace.order()) labels << s.trace.jobs().at(ip).label;
    QStringList expected = s.firefoxPublic.mid(0, 8);
    expected[0] = q("www.mozilla.org");
    expected[2] = q("cdn.mozilla.net");
    EXPECT_EQ(labels, expected) << "names where known, else the address";

    const QVariantList routes = s.all.routes();
    ASSERT_EQ(routes.size(), 8);
    for (const QVariant& r : routes) lines << r.toMap().value(q("title")).toString();
    EXPECT_EQ(lines, expected) << "one route line per trace, in the order they were started";
}

// Either two public servers or two traces are enough for the offer. Mail is used for the traces
// because its server list alone never reaches two.
TEST(RouteTraceControls, TraceAllIsOfferedForTwoPublicServersOrTwoTraces) {
    TraceScene s;
    s.inspect("com.example.mail");
    EXPECT_FALSE(s.all.offered()) << "1 public server and 5 private ones";
    s.trace.start(q("17.57.144.1"), q("a"));
    s.settle();
    EXPECT_FALSE(s.all.offered()) << "one trace";
    // This address is in no app's history, so the offer that follows comes from the number of
    // traces and not from the number of servers.
    s.trace.start(q("17.57.144.2"), q("b"));
    s.settle();
    EXPECT_TRUE(s.all.offered()) << "two traces";
    EXPECT_EQ(s.all.buttonLabel(), q("Stop tracing"));
    EXPECT_TRUE(s.all.showsBox());

    // The switch drops both traces, so the label goes back to starting. It names 2 because Maps
    // has fewer public servers than the limit of 8.
    s.inspect("com.example.maps");
    EXPECT_TRUE(s.all.offered());
    EXPECT_EQ(s.all.buttonLabel(), q("Trace all 2"));
    EXPECT_FALSE(s.all.showsBox()) << "another app stopped the traces";
}

TEST(RouteTraceControls, SingleRouteBoxFollowsTheRouters) {
    TraceScene s;
    s.press(s.single);
    EXPECT_EQ(s.single.headline(), q("Tracing… 0 s"));
    EXPECT_TRUE(s.single.waiting());
    EXPECT_TRUE(s.single.ticking()) << "the elapsed time is redrawn every second";
    // 3.9 seconds show as 3: the elapsed time is cut off, not rounded. The explicit refresh stands
    // for the redraw that `ticking` asks for each second.
    s.clock.advance(3.9);
    s.single.refresh();
    EXPECT_EQ(s.single.headline(), q("Tracing… 3 s"));

    s.play(0, false);
    // Waiting ends with the first routers, not with the end of the trace, which is still running
    // here.
    EXPECT_FALSE(s.single.waiting());
    QStringList rows;
    for (const QVariant& v : s.single.hops()) {
        const QVariantMap m = v.toMap();
        rows << QStringList{m.value(q("n")).toString(), m.value(q("place")).toString(), m.value(q("address")).toString(),
                            m.value(q("ms")).toString()}
                    .join(u'|');
    }
    // Columns are router number, place, address and time. The router that did not answer keeps its
    // row, with a star and a dash, and the two equal Frankfurt rows are both kept.
    EXPECT_EQ(rows, (QStringList{q("1|Your network / your provider|192.168.1.1|1 ms"), q("2|No answer|*|–"),
                                 q("3|Frankfurt · DE-CIX Management GmbH|80.81.192.1|10 ms"),
                                 q("4|Frankfurt · DE-CIX Management GmbH|80.81.192.1|10 ms"),
                                 q("5|London · LINX|195.66.224.1|20 ms")}));

    s.launcher.end(0);
    s.settle();
    // Counts rows: the silent router and the repeated one are stops too, which gives 5 and not 3.
    EXPECT_EQ(s.single.headline(), q("5 stops"));
    EXPECT_FALSE(s.single.ticking());
    EXPECT_EQ(s.single.buttonLabel(), q("Hide route"));
}

// A route that ended at its first router counts it as one stop.
TEST(RouteTraceControls, OneRouterIsOneStop) {
    TraceScene s;
    s.press(s.single);
    s.launcher.output(0, " 1  192.168.1.1  0.512 ms\n");
    s.launcher.end(0);
    s.settle();
    EXPECT_EQ(s.single.headline(), q("1 stop"));
}

// A launch that fails still leaves a job behind, finished and without routers. The button
// therefore offers to hide it, and the box stays open with a count of 0.
TEST(RouteTraceControls, FailedLaunches) {
    TraceScene s;
    // Set before the press, because the press is what launches the tool.
    s.launcher.failing = {q("/usr/sbin/traceroute")};
    s.press(s.single);
    EXPECT_EQ(s.single.headline(), q("0 stops"));
    // Waiting depends on there being no routers yet and not on the job running, so it is true here
    // while `ticking` is false.
    EXPECT_TRUE(s.single.waiting()) << "\"Following the route, router by router…\" stays";
    EXPECT_EQ(s.single.buttonLabel(), q("Hide route"));
    EXPECT_FALSE(s.single.ticking());

    // Replaces the failed single trace with eight more failures. Each still gets its line, with an
    // ellipsis where the number of routers would be.
    s.press(s.all);
    ASSERT_EQ(s.all.routes().size(), 8);
    const QVariantMap line = s.all.routes().first().toMap();
    EXPECT_EQ(line.value(q("badge")).toString(), q("…"));
    EXPECT_EQ(line.value(q("path")).toString(), q("No places found on the way"));
    EXPECT_EQ(line.value(q("latest")).toString(), q("–"));
    EXPECT_EQ(s.all.headline(), q("8 routes"));
    EXPECT_EQ(s.all.buttonLabel(), q("Hide routes"));
}

// Puts three stages side by side: launch 0 has finished, launch 1 has routers but still runs, and
// the other six have no output. One running trace is enough to keep the headline counting.
TEST(RouteTraceControls, SeveralRoutesBox) {
    TraceScene s;
    s.press(s.all);
    s.clock.advance(12.5);
    s.play(0);
    s.launcher.output(1, " 1  192.168.1.1  0.4 ms\n 2  4.69.0.1  70 ms\n 3  8.8.8.8  71 ms\n");
    s.settle();
    EXPECT_EQ(s.all.headline(), q("Tracing… 12 s"));
    EXPECT_TRUE(s.all.ticking());
    auto line = [&](int i) {
        const QVariantMap m = s.all.routes().at(i).toMap();
        return QStringList{m.value(q("badge")).toString(), m.value(q("title")).toString(),
                           m.value(q("path")).toString(), m.value(q("latest")).toString()}
            .join(u'|');
    };
    // Five routers were played, but the path names Frankfurt once, and the silent router and the
    // home router add no city. The 20 ms is the last router's 20.2, rounded.
    EXPECT_EQ(line(0), q("5|www.mozilla.org|You → Frankfurt → London|20 ms"));
    EXPECT_EQ(line(1), q("3|151.101.0.11|You → New York|71 ms"));
    EXPECT_EQ(line(2), q("…|cdn.mozilla.net|Tracing…|–"));
    s.endAll();
    EXPECT_EQ(s.all.headline(), q("8 routes"));
    // The trace has as few routers as before. Its end alone changes the text from still tracing to
    // nothing found.
    EXPECT_EQ(line(2), q("…|cdn.mozilla.net|No places found on the way|–"));
}

// The controls in a window as the detail pane places them (its 304 points of width):
// a finished route of one server and several routes being traced, light and dark. The
// controls have no Geek parts, so the two modes look the same.
TEST(RouteTraceControlsView, ScreensOfBothBoxes) {
    for (bool dark : {false, true}) {
        // Set before the harness loads the control, so the first frame is already drawn in the
        // wanted look.
        test::ViewHarness::setDark(dark);
        const QString suffix = dark ? q("-dark") : q("-light");
        {
            TraceScene s;
            test::ViewHarness h;
            QQuickItem* control = h.load(q("network/SingleRouteControl.qml"),
                                         {{q("inspector"), QVariant::fromValue<QObject*>(&s.model)},
                                          {q("address"), q("151.101.0.10")}},
                                         QSize(304, 40));
            ASSERT_NE(control, nullptr) << h.warnings().join('\n').toStdString();
            test::settleFrame(h);
            EXPECT_FALSE(h.findObject(q("singleRouteBox"))->isVisible());
            test::click(h.findText(q("Trace route")));
            // Two steps: the scene settles first so the model holds the new state, then the frame
            // settles so the QML items have taken it over.
            s.settle();
            test::settleFrame(h);
            EXPECT_TRUE(h.findText(q("Following the route, router by router…")));
            s.play(0);
            test::settleFrame(h);
            EXPECT_FALSE(h.findText(q("Following the route, router by router…")));
            for (const char* text : {"Hide route", "5 stops", "Your network / your provider", "No answer", "*",
                                     "London · LINX", "20 ms"})
                EXPECT_TRUE(h.findText(q(text))) << text;
            EXPECT_EQ(test::visibleNamed(h.root(), q("hopRow")).size(), 5);
            h.screenshot(q("SingleRouteControl-finished") + suffix);
            EXPECT_TRUE(h.warnings().isEmpty()) << h.warnings().join('\n').toStdString();
        }
        {
            TraceScene s;
            test::ViewHarness h;
            QQuickItem* control = h.load(q("network/TraceAllControl.qml"),
                                         {{q("inspector"), QVariant::fromValue<QObject*>(&s.model)}}, QSize(304, 40));
            ASSERT_NE(control, nullptr) << h.warnings().join('\n').toStdString();
            test::settleFrame(h);
            test::click(h.findText(q("Trace all 8")));
            // Advanced before the routers are played, because playing settles the scene and the
            // headline is to show 7 of the 7.2 seconds by then.
            s.clock.advance(7.2);
            s.play(0, false);
            s.launcher.output(1, " 1  192.168.1.1  0.4 ms\n 2  4.69.0.1  70 ms\n");
            s.settle();
            test::settleFrame(h);
            for (const char* text : {"Stop tracing", "Tracing… 7 s", "www.mozilla.org", "You → Frankfurt → London",
                                     "You → New York", "Tracing…", "20 ms"})
                EXPECT_TRUE(h.findText(q(text))) << text;
            // Six of the eight routes have no router yet, but each has its row from the start.
            EXPECT_EQ(test::visibleNamed(h.root(), q("routeRow")).size(), 8);
            h.screenshot(q("TraceAllControl-running") + suffix);

            // The control is already loaded and its box is open. The change of app has to close
            // the box and hide the whole control without a reload.
            s.inspect("com.example.mail");
            test::settleFrame(h);
            EXPECT_FALSE(control->isVisible()) << "one public server: no control, no room";
            EXPECT_FALSE(control->property("shown").toBool());
            EXPECT_TRUE(h.warnings().isEmpty()) << h.warnings().join('\n').toStdString();
        }
    }
}
