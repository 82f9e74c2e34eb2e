/*
 * Checks when the inspector model asks for server places and app details, when it stops traces,
 * and how its filter and grouping react. The fixture fills a monitor with three apps and a few
 * servers, and the model's two ask callbacks append to lists that the tests count. Monitor changes
 * reach the model through posted events, so a test has to settle before it looks at the result.
 */
#include "network/NetworkMonitor.h"
#include "network/TraceRoute.h"
#include "network/TrafficHistory.h"
#include "platform/Defaults.h"
#include "platform/linux/LinuxCommandTable.h"
#include "support/FakeClock.h"
#include "support/FakeProcessLauncher.h"
#include "support/ImmediateQueues.h"
#include "support/TempDir.h"
#include "support/TestText.h"
#include "ui/network/NetworkInspectorModel.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace tavimo;

namespace {

// A monitor, traces and history of the test's own; every lookup the inspector asks
// for is recorded instead of sent.
struct InspectorModelTest : ::testing::Test {
    test::TempDir dir;
    Defaults defaults{dir.file(QStringLiteral("defaults.ini"))};
    test::FakeClock clock;
    NetworkMonitor monitor{defaults, clock, [] {
                               NetworkMonitor::Lookups l;
                               l.queues = test::immediateQueues();
                               return l;
                           }()};
    TrafficHistory history{clock, dir.file(QStringLiteral("traffic.json")), test::immediateQueues()};
    LinuxCommandTable commands{[] { return std::nullopt; }};
    test::FakeProcessLauncher launcher;
    TraceRoute trace{monitor, commands, launcher, clock};
    // One entry per call, so its size counts the asks and its last element is the newest address
    // list.
    std::vector<QStringList> placeAsks;
    QStringList detailAsks;
    NetworkInspectorModel model{monitor, trace, history, clock,
                                NetworkInspectorModel::Asks{[this](const QStringList& a) { placeAsks.push_back(a); },
                                                            [this](const NetApp& app) { detailAsks << app.id; }}};

    // Leaves "a" with two servers, "b" with none and "c" with one. Settling here keeps refreshes
    // queued by the setup from being counted in a test.
    InspectorModelTest() {
        std::vector<NetApp> apps(3);
        apps[0].id = q("a");
        apps[0].name = q("Alpha");
        apps[1].id = q("b");
        apps[1].name = q("Beta");
        apps[2].id = q("c");
        apps[2].name = q("Gamma");
        monitor.setApps(apps);
        addServer("a", "203.0.113.2");
        addServer("a", "10.0.0.1");
        addServer("c", "198.51.100.1");
        settle();
    }
    // Works on a copy of the history and hands the whole map back, since that is what makes the
    // monitor announce a change. The same app and address again would replace the entry.
    void addServer(const char* app, const char* ip) {
        NetworkMonitor::History h = monitor.history();
        h[q(app)][q(ip)] = ServerUse{q(ip), q("TCP"), {443}, clock.now(), clock.now()};
        monitor.setHistory(h);
    }
    // The queued refresh after the monitor's changes.
    static void settle() { QCoreApplication::sendPostedEvents(); }
    void inspect(const char* id) {
        model.setInspectedAppIDText(q(id));
        settle();
    }
    std::size_t asks() const { return placeAsks.size(); }
};

} // namespace

TEST_F(InspectorModelTest, LookupsOnAppearAndWhenTheAddressesChange) {
    inspect("a");
    EXPECT_EQ(asks(), 0u) << "not on screen";
    model.appeared();
    ASSERT_EQ(asks(), 1u);
    EXPECT_EQ(placeAsks.back(), (QStringList{q("10.0.0.1"), q("203.0.113.2")}));
    EXPECT_EQ(detailAsks, QStringList{q("a")});

    monitor.setTotalDownPerSec(5);  // a sample that changes no address
    settle();
    EXPECT_EQ(asks(), 1u);

    // A third address for the inspected app makes the list differ from the last one asked for,
    // which sets off both lookups again.
    addServer("a", "192.0.2.9");
    settle();
    ASSERT_EQ(asks(), 2u);
    EXPECT_EQ(placeAsks.back().size(), 3);
    EXPECT_EQ(detailAsks.size(), 2);

    inspect("b");  // no servers: another list
    ASSERT_EQ(asks(), 3u);
    EXPECT_TRUE(placeAsks.back().isEmpty()) << "this machine's own place is still asked for";
    EXPECT_EQ(detailAsks.back(), q("b"));
    // The comparison is on addresses, not on the app: going from "b" to an unknown id keeps the
    // list empty, so neither lookup is repeated.
    inspect("nobody");  // not listed: no servers either, the same empty list
    EXPECT_EQ(asks(), 3u);
    EXPECT_EQ(detailAsks.size(), 3);

    model.disappeared();
    // The selection still changes while off screen; its lookup happens on the next appearance,
    // with the addresses of "c".
    inspect("c");
    EXPECT_EQ(asks(), 3u) << "off screen";
    model.appeared();
    ASSERT_EQ(asks(), 4u);
    EXPECT_EQ(placeAsks.back(), QStringList{q("198.51.100.1")});
    model.appeared();
    EXPECT_EQ(asks(), 5u) << "each time it comes on screen";
}

// A trace belongs to what the user is looking at, so leaving that app, picking another server or
// closing the window ends it. The running state is read from whether the trace order has entries.
TEST_F(InspectorModelTest, TracesStopOnAnotherAppOnCloseAndOnAnotherServer) {
    const auto traced = [&] { return !trace.order().isEmpty(); };
    inspect("a");
    trace.start(q("203.0.113.2"), q("x"));
    inspect("a");
    EXPECT_TRUE(traced()) << "the same app";
    inspect("c");
    EXPECT_FALSE(traced()) << "another app";

    struct Step {
        const char* select;
        bool running;
    };
    trace.start(q("203.0.113.2"), q("x"));
    // The steps share one trace and their order matters: its own server keeps it, clearing the
    // selection keeps it, and only a different address ends it.
    for (const Step& s : {Step{"203.0.113.2", true}, Step{"", true}, Step{"10.0.0.1", false}}) {
        model.setSelectedServer(q(s.select));
        EXPECT_EQ(traced(), s.running) << "select '" << s.select << "'";
    }
    // Several traces: no single target, a selection stops nothing.
    trace.start(q("203.0.113.2"), q("x"));
    trace.start(q("10.0.0.1"), q("y"));
    model.setSelectedServer(q("192.0.2.1"));
    EXPECT_TRUE(traced());

    model.appeared();
    model.disappeared();
    EXPECT_FALSE(traced()) << "closing the window";
}

// Expanded groups are keyed by the grouping in use, here a domain name, so they are dropped when
// the grouping changes. Country grouping needs places for all listed apps, not just the inspected
// one, and asks without the window having appeared.
TEST_F(InspectorModelTest, GroupingClosesGroupsAndCountryAsksForEveryListedPlace) {
    model.setTopExpanded(q("example.com"), true);
    model.setGroupingIndex(int(InspectorGrouping::domain));
    EXPECT_TRUE(model.expandedTop().isEmpty());
    EXPECT_EQ(asks(), 0u);
    model.setTopExpanded(q("example.com"), true);
    model.setGroupingIndex(int(InspectorGrouping::country));
    EXPECT_TRUE(model.expandedTop().isEmpty());
    ASSERT_EQ(asks(), 1u);
    // The servers of "a" and "c" merged into one sorted list; no app is being inspected here.
    EXPECT_EQ(placeAsks.back(), (QStringList{q("10.0.0.1"), q("198.51.100.1"), q("203.0.113.2")}));
    model.setGroupingIndex(int(InspectorGrouping::country));
    EXPECT_EQ(asks(), 1u) << "no change, no ask";
}

TEST_F(InspectorModelTest, InspectedAppAndStateStartAsTheWindowOpens) {
    EXPECT_EQ(model.inspectedApp(), nullptr);
    EXPECT_EQ(model.activity(), ActivityFilter::all);
    EXPECT_EQ(model.grouping(), InspectorGrouping::app);
    EXPECT_EQ(model.chartRange(), int(TrafficRange::hour));
    EXPECT_TRUE(model.search().isEmpty());
    inspect("c");
    ASSERT_NE(model.inspectedApp(), nullptr);
    EXPECT_EQ(model.inspectedApp()->name, q("Gamma"));
    EXPECT_EQ(model.inspectedServerIPs(), QStringList{q("198.51.100.1")});
    // The hour filter reads the traffic history: "b" moved bytes a minute ago.
    history.add(q("b"), 10, 0, clock.now().addSecs(-60));
    model.setActivity(ActivityFilter::hour);
    QStringList visible;
    for (const NetApp* app : model.visibleApps()) visible << app->id;
    EXPECT_EQ(visible, (QStringList{q("a"), q("b"), q("c")}));
    model.setActivity(ActivityFilter::now);
    // The server entries carry the time of the setup, so moving the clock past them leaves no app
    // that counts as active now.
    clock.advance(31);
    // The list is filled by appending, so the names from the hour filter have to go first.
    visible.clear();
    for (const NetApp* app : model.visibleApps()) visible << app->id;
    EXPECT_TRUE(visible.isEmpty());
}
