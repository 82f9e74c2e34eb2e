/*
 * Tests how the monitor turns samples of byte counters, connections and flows into app lists,
 * rates, totals, new-app notices and sounds, and when it takes those samples. The merge tests feed
 * samples in by hand and move a fake clock between them; the first sample is a baseline, so
 * figures appear from the second on. The cadence tests let tick do the reading, with its
 * background and main steps held in queues until the test drains them. Rules, traffic history,
 * defaults and clock belong to the fixture, so they outlast a monitor that a test replaces.
 */
#include "RuleBookTestAccess.h"
#include "network/NetworkMonitor.h"
#include "network/TrafficHistory.h"
#include "MonitorFakes.h"
#include "support/FakeTrafficSource.h"
#include "support/HeldQueues.h"

#include <QSignalSpy>
#include <QTimer>

using namespace tavimo;

namespace {

using PID = NetworkMonitor::PID;

NetConnection tcp(const char* ip, std::int64_t port) {
    return {QString::fromLatin1(ip), port, QStringLiteral("TCP"), QStringLiteral("ESTABLISHED"), std::nullopt};
}

NetRule blockRule(const char* address) {
    NetRule rule;
    rule.id = QUuid::createUuid();
    rule.target = QString::fromLatin1(address);
    return rule;
}

// A monitor over fakes; background reads and name lookups are held until the test runs them.
struct SamplingTest : test::RuleBookFixture, test::MonitorFakes {
    test::FakeTrafficSource traffic;
    test::HeldQueues held;
    // Separate from held, so draining a pass doesn't also write the history to disk.
    test::HeldQueues historySaves;
    std::unique_ptr<RuleBook> book = makeBook();
    TrafficHistory history{clock, dir.file(QStringLiteral("traffic.json")), historySaves.queues()};
    std::unique_ptr<NetworkMonitor> monitor;

    // Done in the body because the monitor is given pointers to the members above, which must
    // exist by then. As the last member it is also the first to be destroyed.
    SamplingTest() { monitor = make(); }
    std::unique_ptr<NetworkMonitor> make(bool hasBundleIdentifier = true, TrafficSource* source = nullptr) {
        NetworkMonitor::Lookups lookups;
        lookups.queues = held.queues();
        // Drops the work it is given, so name lookups begin but never finish; a test can therefore
        // count the addresses still being looked up.
        lookups.nameQueue = [](std::function<void()>) {};
        NetworkMonitor::Services services = MonitorFakes::services(history, *book);
        services.traffic = source ? source : &traffic;
        services.hasBundleIdentifier = hasBundleIdentifier;
        return std::make_unique<NetworkMonitor>(defaults, clock, std::move(lookups), services);
    }
    // Marks the machine as one the monitor has seen apps on before.
    void knowSomeApp() {
        // Stored before the monitor is made again, so the new one starts with the list and doesn't
        // take its first apps for the first ever.
        defaults.setStringList(QStringLiteral("netKnownApps"), {QStringLiteral("proc:earlier")});
        monitor = make();
    }
    // Points into the monitor's own list, so it has to be fetched again after each merge. Null
    // when the app isn't listed.
    const NetApp* app(const QString& id) const {
        for (const NetApp& a : monitor->apps())
            if (a.id == id) return &a;
        return nullptr;
    }
    static NetworkMonitor::AppBytes bytes(std::initializer_list<std::tuple<PID, const char*, std::uint64_t, std::uint64_t>> list) {
        NetworkMonitor::AppBytes result;
        // Each entry reads process id, name, bytes received, bytes sent. Both are running
        // counters, not amounts since the last sample.
        for (const auto& [pid, name, down, up] : list) result[pid] = {QString::fromLatin1(name), down, up};
        return result;
    }
};

} // namespace

// --- merge ---

TEST_F(SamplingTest, CountersBecomeRatesAndTotalsOverTheElapsedTimeOfAtLeastHalfASecond) {
    struct Case {
        double seconds;
        double rate;
    };
    // Every case receives 100 bytes. Over 10 s that is 10 a second; after 0.1 s the time is taken
    // as 0.5 s, which gives 200 and not 1000, the same as at exactly half a second.
    for (const Case c : {Case{10, 10}, Case{0.1, 200}, Case{0.5, 200}}) {
        // A new monitor has no baseline and no totals, so each case starts from zero.
        monitor = make();
        monitor->merge(bytes({{7, "curl", 1000, 50}}), std::nullopt);
        EXPECT_TRUE(monitor->apps().empty());  // the first sample is the baseline
        clock.advance(c.seconds);
        monitor->merge(bytes({{7, "curl", 1100, 50}}), std::nullopt);
        const NetApp* curl = app(QStringLiteral("proc:curl"));
        ASSERT_TRUE(curl);
        EXPECT_DOUBLE_EQ(curl->downPerSec, c.rate) << c.seconds;
        EXPECT_EQ(curl->totalDown, 100);
        EXPECT_EQ(curl->totalUp, 0);
        EXPECT_DOUBLE_EQ(monitor->totalDownPerSec(), c.rate);
    }
    // The history is shared by the three monitors, so it holds 3 × 100 bytes where each monitor's
    // own total is 100.
    EXPECT_EQ(history.minutes().at(QStringLiteral("proc:curl")).constLast().bucket.down, 300);
}

TEST_F(SamplingTest, ProcessesOfOneAppAreSummedUnderIt) {
    // Only process 10 is known to the desktop. Process 11 is added with 10 named as the process it
    // is tied to, and its bytes must land under the same app.
    desktop.apps[10] = {true, QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox")};
    processes.add(11, "/usr/lib/firefox/firefox", 0, 10);
    monitor->merge(bytes({{10, "firefox", 0, 0}, {11, "firefox", 0, 0}}), std::nullopt);
    clock.advance(10);
    monitor->merge(bytes({{10, "firefox", 300, 20}, {11, "firefox", 700, 30}}), std::nullopt);
    ASSERT_EQ(monitor->apps().size(), 1u);
    const NetApp& firefox = monitor->apps()[0];
    EXPECT_EQ(firefox.id, "org.mozilla.firefox");
    EXPECT_EQ(firefox.name, "Firefox");
    EXPECT_EQ(firefox.pid, 10);
    // 300 + 700 bytes over 10 s make 100 a second, and 20 + 30 make 5.
    EXPECT_DOUBLE_EQ(firefox.downPerSec, 100);
    EXPECT_DOUBLE_EQ(firefox.upPerSec, 5);
    EXPECT_EQ(firefox.totalDown, 1000);
    EXPECT_EQ(firefox.totalUp, 50);
}

TEST_F(SamplingTest, ACounterThatFellCountsNothingInEitherDirectionAndBecomesTheBaseline) {
    monitor->merge(bytes({{7, "curl", 500, 10}}), std::nullopt);
    clock.advance(10);
    // Received falls from 500 to 100, a sign that the counter began anew, so the rise in sent
    // bytes from 10 to 90 is not trusted either. The next sample is then measured from 100 and 90.
    monitor->merge(bytes({{7, "curl", 100, 90}}), std::nullopt);
    EXPECT_TRUE(monitor->apps().empty());
    // The totals have an entry with zeros although the app isn't listed: without traffic or
    // connections it stays out of apps().
    EXPECT_EQ(monitor->totals().at(QStringLiteral("proc:curl")), (TrafficBucket{0, 0}));
    clock.advance(10);
    monitor->merge(bytes({{7, "curl", 150, 90}}), std::nullopt);
    EXPECT_EQ(monitor->totals().at(QStringLiteral("proc:curl")), (TrafficBucket{50, 0}));
}

TEST_F(SamplingTest, AppsAndConnectionsAreListedInTheirOrders) {
    monitor->merge(bytes({{1, "slow", 0, 0}, {2, "fast", 0, 0}}), std::nullopt);
    clock.advance(10);
    NetworkMonitor::Connections open;
    open[2] = {tcp("203.0.113.9", 443), tcp("192.0.2.1", 80)};
    open[3] = {tcp("198.51.100.4", 22)};  // a process with no traffic yet
    open[4] = {tcp("203.0.113.9", 443)};  // another process of "fast"
    // Process 4 appears for the first time and adds nothing to the rate of "fast", but its
    // connection joins that app's list.
    monitor->merge(bytes({{1, "slow", 100, 0}, {2, "fast", 900, 0}, {4, "fast", 0, 0}}), open);

    ASSERT_EQ(monitor->apps().size(), 3u);
    // By rate: 900 bytes in 10 s come before 100. The process without traffic is listed last, and
    // only because it has a connection.
    EXPECT_EQ(monitor->apps()[0].id, "proc:fast");
    EXPECT_EQ(monitor->apps()[1].id, "proc:slow");
    const NetApp& quiet = monitor->apps()[2];
    EXPECT_EQ(quiet.name, "Process 3");  // not in the byte sample: named by its process id
    EXPECT_EQ(quiet.downPerSec + quiet.upPerSec, 0);
    EXPECT_EQ(quiet.totalDown + quiet.totalUp, 0);
    const std::vector<NetConnection> expected{tcp("192.0.2.1", 80), tcp("203.0.113.9", 443)};
    EXPECT_EQ(monitor->apps()[0].connections, expected);  // duplicates once, by address
    EXPECT_EQ(monitor->lookingUp().size(), 3u);
    // The history is kept by app and address, so the address shared by both processes is one
    // entry.
    EXPECT_EQ(monitor->history().at(QStringLiteral("proc:fast")).size(), 2u);
}

TEST_F(SamplingTest, APassWithoutConnectionsKeepsTheListsAndRaisesNoServerSoundOrHit) {
    RuleBookTestAccess::putInForce(*book, {blockRule("203.0.113.66")}, {});
    monitor->setSoundBlocked(true);
    monitor->setSoundNewServer(true);
    NetworkMonitor::Connections open;
    open[5] = {tcp("203.0.113.66", 443)};
    monitor->merge(bytes({{5, "app", 0, 0}}), open);
    // Whatever the first merge played is forgotten, so that only the two passes below are judged.
    sound.played.clear();
    // Copies, not references, so the later comparison is with the state before the passes.
    const auto history = monitor->history();
    const auto usage = book->usage();

    // No value for the connections means they weren't read, which is not the same as an empty
    // list. The steps of 10 s keep the gap between sounds from hiding one that should not have
    // been played.
    for (std::uint64_t received : {10, 20}) {
        clock.advance(10);
        monitor->merge(bytes({{5, "app", received, 0}}), std::nullopt);
    }
    ASSERT_TRUE(app(QStringLiteral("proc:app")));
    EXPECT_EQ(app(QStringLiteral("proc:app"))->connections.size(), 1u);
    EXPECT_EQ(monitor->history(), history);
    EXPECT_EQ(book->usage(), usage);
    EXPECT_TRUE(sound.played.isEmpty());
}

// --- new apps ---

TEST_F(SamplingTest, TheFirstAppsEverAreRecordedSilently) {
    // Switched on so that silence is the result of the empty list of known apps and not of the
    // setting.
    monitor->setSoundNewApp(true);
    monitor->noteNewApps({QStringLiteral("a"), QStringLiteral("b")}, {{QStringLiteral("a"), QStringLiteral("A")}});
    EXPECT_TRUE(sound.played.isEmpty());
    EXPECT_TRUE(notices.posted.empty());
    EXPECT_TRUE(monitor->newSince().empty());
    EXPECT_FALSE(monitor->firstSample());
    QStringList stored = defaults.stringList(QStringLiteral("netKnownApps"));
    // The order in which the ids are stored isn't part of the contract, so it is evened out before
    // the comparison.
    stored.sort();
    EXPECT_EQ(stored, (QStringList{"a", "b"}));
}

TEST_F(SamplingTest, NewAppsGetOneSoundAndANoticeEach) {
    knowSomeApp();
    monitor->setSoundNewApp(true);
    // Four ids of which one is known already, and one that has no name in the map; that last one
    // is announced as "An app".
    monitor->noteNewApps({QStringLiteral("org.gnome.Maps"), QStringLiteral("proc:curl"), QStringLiteral("proc:earlier"),
                          QStringLiteral("x")},
                         {{QStringLiteral("org.gnome.Maps"), QStringLiteral("Maps")},
                          {QStringLiteral("proc:curl"), QStringLiteral("curl")}});
    // One sound for the three apps together, while the notices come one per app and carry no sound
    // of their own.
    EXPECT_EQ(sound.played, (QStringList{"Glass"}));
    const QString body =
        QStringLiteral("First time Tavimo has seen it go online. Open the Network tab to see where it connects.");
    const std::vector<test::FakeLocalNotifications::Notice> expected{
        {"net-org.gnome.Maps", "Maps is using the network", body, NoticeSound::none},
        {"net-proc:curl", "curl is using the network", body, NoticeSound::none},
        {"net-x", "An app is using the network", body, NoticeSound::none},
    };
    EXPECT_EQ(notices.posted, expected);
    EXPECT_EQ(defaults.stringList(QStringLiteral("netKnownApps")).size(), 4);
    EXPECT_EQ(monitor->newSince().size(), 3u);

    // Known now: no second alert.
    clock.advance(5);
    monitor->noteNewApps({QStringLiteral("x")}, {});
    EXPECT_EQ(notices.posted.size(), 3u);
}

TEST_F(SamplingTest, NoNoticeWithTheAlertOffOrWithoutAnIdentity) {
    defaults.setStringList(QStringLiteral("netKnownApps"), {QStringLiteral("proc:earlier")});
    // Each round lacks exactly one condition: first the alert is off, then the identity is
    // missing. Both still mark the app as new, so only the notice depends on them.
    for (const bool identity : {true, false}) {
        monitor = make(identity);
        monitor->setAlertNewApps(!identity);
        // The ids differ because the first round's app may already be stored as known when the
        // second monitor starts.
        monitor->noteNewApps({QString::fromLatin1(identity ? "a" : "b")}, {});
        EXPECT_EQ(monitor->newSince().size(), 1u);
    }
    EXPECT_TRUE(notices.posted.empty());
}

TEST_F(SamplingTest, ANewAppIsMarkedNewForTenMinutes) {
    knowSomeApp();
    monitor->merge(bytes({{7, "curl", 0, 0}}), std::nullopt);
    clock.advance(1);
    monitor->merge(bytes({{7, "curl", 10, 0}}), std::nullopt);
    EXPECT_TRUE(app(QStringLiteral("proc:curl"))->isNew);
    // The ten minutes run from the second merge, where the app first has traffic, and not from the
    // baseline one second earlier. At 599 s it is still new; at 600 s it no longer is.
    clock.advance(599);
    monitor->merge(bytes({{7, "curl", 20, 0}}), std::nullopt);
    EXPECT_TRUE(app(QStringLiteral("proc:curl"))->isNew);  // 599 s
    clock.advance(1);
    monitor->merge(bytes({{7, "curl", 30, 0}}), std::nullopt);
    EXPECT_FALSE(app(QStringLiteral("proc:curl"))->isNew);  // 600 s
}

// --- server sounds ---

TEST_F(SamplingTest, ServerSoundsFollowTheRulesAndStayTwoSecondsApart) {
    RuleBookTestAccess::putInForce(*book, {blockRule("203.0.113.66")}, {});
    monitor->setSoundBlocked(true);
    monitor->setSoundNewServer(true);
    NetworkMonitor::Connections open;
    open[5] = {tcp("192.0.2.1", 443)};
    // Connections alone are enough here: the process has no byte counters and is still followed.
    monitor->merge(bytes({}), open);
    EXPECT_TRUE(sound.played.isEmpty());  // never "Tink" in the first merge

    clock.advance(10);
    // One blocked and two other new servers arrive at the same moment, next to one known from the
    // first merge.
    open[5] = {tcp("192.0.2.1", 443), tcp("203.0.113.66", 443), tcp("192.0.2.2", 443), tcp("192.0.2.3", 443)};
    monitor->merge(bytes({}), open);
    EXPECT_EQ(sound.played, (QStringList{"Basso"}));  // the others fall inside its 2 s

    clock.advance(10);
    open[5].push_back(tcp("192.0.2.4", 443));
    open[5].push_back(tcp("192.0.2.5", 443));
    monitor->merge(bytes({}), open);
    EXPECT_EQ(sound.played, (QStringList{"Basso", "Tink"}));  // known servers are silent; one "Tink"

    // With the blocked sound off, a blocked new server sounds as any new one.
    clock.advance(10);
    monitor->setSoundBlocked(false);
    // The address was seen before, but under process 5. Process 6 stands for another app, and
    // whether a server is new is decided for each app.
    open[6] = {tcp("203.0.113.66", 443)};
    monitor->merge(bytes({}), open);
    EXPECT_EQ(sound.played, (QStringList{"Basso", "Tink", "Tink"}));
}

TEST_F(SamplingTest, ASoundInsideTwoSecondsIsDroppedNotDelayed) {
    monitor->playSound(QStringLiteral("Glass"));
    clock.advance(1.9);
    monitor->playSound(QStringLiteral("Tink"));
    // Two seconds after "Glass" but only 0.1 s after the dropped "Tink". The gap is measured from
    // the last sound that played, and exactly two seconds are enough.
    clock.advance(0.1);
    monitor->playSound(QStringLiteral("Basso"));
    EXPECT_EQ(sound.played, (QStringList{"Glass", "Basso"}));
}

// --- flows ---

TEST_F(SamplingTest, TheFirstFlowSampleIsABaselineThenGrowthAndNewFlowsCount) {
    const auto flow = [](PID pid, const char* ip, std::uint64_t down, std::uint64_t up) {
        // Builds an entry as a traffic source would, with the key made from the process id and the
        // address.
        return std::pair{TrafficSource::flowKey(pid, QString::fromLatin1(ip)), FlowTraffic{pid, QString::fromLatin1(ip), down, up}};
    };
    processes.add(7, "/usr/bin/curl");
    monitor->merge(bytes({{7, "curl", 1000, 100}}), std::nullopt);
    monitor->merge(bytes({{7, "curl", 1000, 100}}), std::nullopt);
    monitor->mergeFlows({flow(7, "192.0.2.1", 1000, 100)});
    // The 1000 bytes counted before the baseline belong to no known period, so no server is
    // credited with them.
    EXPECT_TRUE(monitor->serverBytes().empty());
    EXPECT_TRUE(monitor->flowsPrimed());

    // The app grows by 530 received and 40 sent, exactly what the two servers below add up to: 500
    // + 30 and 0 + 40.
    monitor->merge(bytes({{7, "curl", 1530, 140}}), std::nullopt);
    monitor->mergeFlows({flow(7, "192.0.2.1", 1500, 50), flow(7, "192.0.2.2", 30, 40)});
    const auto& curl = monitor->serverBytes().at(QStringLiteral("proc:curl"));
    // Each direction stands for itself here: sent falls from 100 to 50 and counts 0, while the 500
    // received still count. With the counters of a process, a fall in one direction voids both.
    EXPECT_EQ(curl.at(QStringLiteral("192.0.2.1")), (TrafficBucket{500, 0}));  // a falling counter counts 0
    EXPECT_EQ(curl.at(QStringLiteral("192.0.2.2")), (TrafficBucket{30, 40}));  // new once primed: whole
}

// Traffic that keeps flowing while a pass reads: every reading finds each connection's
// counters further on, as the kernel's would be.
struct FlowingTraffic final : TrafficSource {
    struct Flow {
        PID pid;
        QString name;
        QString ip;
        std::uint64_t down = 0;
        std::uint64_t up = 0;
    };
    std::vector<Flow> open;

    Reading read(Tables tables) override {
        // The counters move once per reading and before any table is built, so tables from one
        // reading agree with each other, while two separate readings would differ by 100 and 10
        // for each flow.
        for (Flow& f : open) {
            f.down += 100;
            f.up += 10;
        }
        Reading r;
        // A table that wasn't asked for stays without a value, and one that was asked for has a
        // value even when it is empty.
        if (tables.appBytes) {
            r.appBytes.emplace();
            for (const Flow& f : open) {
                // Creates the entry on the first flow of a process and adds to it on later ones,
                // so a process's counter is the sum of its flows.
                ProcessTraffic& p = (*r.appBytes)[f.pid];
                p.name = f.name;
                p.down += f.down;
                p.up += f.up;
            }
        }
        if (tables.connections) r.connections.emplace();
        if (tables.flows) {
            r.flows.emplace();
            for (const Flow& f : open) (*r.flows)[flowKey(f.pid, f.ip)] = {f.pid, f.ip, f.down, f.up};
        }
        return r;
    }
    QString hiddenProcesses() const override { return {}; }
};

// An app's servers add up to the app: the inspector's server figures and the app's
// totals count the same bytes, whether a connection begins with its process or in a
// process already counted, between two passes.
TEST_F(SamplingTest, AnAppsServersCountTheSameBytesAsTheApp) {
    FlowingTraffic flowing;
    monitor = make(true, &flowing);
    processes.add(7, "/usr/bin/firefox");
    processes.add(8, "/usr/bin/curl");
    // Sums the servers of each app and compares them with the app's own totals. Only apps with
    // server figures are compared; one that is missing from the totals counts as zero, so bytes
    // credited to servers alone make the test fail.
    const auto addsUp = [&](const char* when) {
        std::map<QString, TrafficBucket> servers;
        for (const auto& [id, byServer] : monitor->serverBytes())
            for (const auto& [ip, bytes] : byServer) {
                servers[id].down += bytes.down;
                servers[id].up += bytes.up;
            }
        std::map<QString, TrafficBucket> apps;
        for (const NetApp& a : monitor->apps())
            if (a.totalDown + a.totalUp > 0) apps[a.id] = {a.totalDown, a.totalUp};
        for (const auto& [id, bytes] : servers) {
            const TrafficBucket whole = apps.count(id) ? apps.at(id) : TrafficBucket();
            EXPECT_EQ(bytes, whole) << when << ": " << id.toStdString();
        }
    };
    // One whole pass: the clock moves first so that time has elapsed, tick starts the reading, and
    // draining runs the held steps up to the merge.
    const auto pass = [&] {
        clock.advance(2);
        monitor->tick();
        held.drain();
    };

    flowing.open.push_back({7, "firefox", "192.0.2.1"});
    // Flows are read only while the inspector is open. Opening it starts a pass by itself, and
    // draining makes that one the baseline.
    monitor->setInspectorOpen(true);
    held.drain();
    pass();
    addsUp("a connection that was there");
    pass();
    ASSERT_FALSE(monitor->serverBytes().empty());

    // This connection has already moved bytes before it is first read. The reading adds its usual
    // 100 and 10, so 3070 and 1050 are counted whole, both for the server and for the app.
    flowing.open.push_back({7, "firefox", "192.0.2.2", 2970, 1040});
    pass();
    addsUp("a new connection of a counted process");
    EXPECT_EQ(monitor->serverBytes().at("proc:firefox").at("192.0.2.2"), (TrafficBucket{3070, 1050}));

    // Here the process is new as well, with 397 and 114 at its first reading. The check doesn't
    // say whether these bytes count or serve as a baseline, only that app and server treat them
    // alike.
    flowing.open.push_back({8, "curl", "198.51.100.7", 297, 104});
    pass();
    addsUp("a new process with its first connection");
    pass();
    addsUp("that process's next bytes");
    EXPECT_TRUE(monitor->serverBytes().count("proc:curl"));
}

// --- cadence ---

TEST_F(SamplingTest, TheTimerFollowsWhetherANetworkViewIsShown) {
    monitor->startTimer(10);
    struct Step {
        const char* what;
        bool panel;
        bool inspector;
        int interval;  // ms; 0: the timer stays
        bool pass;
    };
    // Each step starts from the state the one before it left. What matters is whether either view
    // is shown: going from none to one sets 2 s and runs a pass at once, going back to none sets
    // 10 s without a pass, and a change between them does nothing.
    const Step steps[] = {
        {"tab shown", true, false, 2000, true},
        {"inspector opened too", true, true, 0, false},
        {"tab hidden, inspector stays", false, true, 0, false},
        {"inspector closed", false, false, 10000, false},
        {"inspector alone", false, true, 2000, true},
    };
    for (const Step& step : steps) {
        QTimer* before = monitor->timer();
        // A changed interval shows as a new timer, so the old one's destruction is counted.
        QSignalSpy replaced(before, &QObject::destroyed);
        const std::int64_t passes = monitor->tickCount();
        if (monitor->panelVisible() != step.panel) monitor->setPanelVisible(step.panel);
        if (monitor->inspectorOpen() != step.inspector) monitor->setInspectorOpen(step.inspector);
        EXPECT_EQ(replaced.count(), step.interval ? 1 : 0) << step.what;
        // The old timer is asked for its interval only when the step expects it to have stayed, as
        // it may be destroyed otherwise.
        EXPECT_EQ(monitor->timer()->interval(), step.interval ? step.interval : before->interval()) << step.what;
        EXPECT_TRUE(monitor->timer()->isActive());
        EXPECT_EQ(monitor->tickCount() - passes, step.pass ? 1 : 0) << step.what;
        // Finishes the pass the step may have started; while one is under way, the next step's
        // tick would be dropped and not counted.
        held.drain();
    }
}

TEST_F(SamplingTest, APassUnderWayDropsTheNextTick) {
    monitor->tick();
    // Dropped, not put off: the count stays at 1, and after the first pass ends nothing is waiting
    // in the queue.
    monitor->tick();
    EXPECT_EQ(monitor->tickCount(), 1);
    EXPECT_TRUE(monitor->working());
    held.runBackground();
    // The reading is done, but the pass lasts until its results have been merged in the main step.
    EXPECT_TRUE(monitor->working());
    held.runMain();
    EXPECT_FALSE(monitor->working());
    EXPECT_TRUE(held.background.empty());
    monitor->tick();
    EXPECT_EQ(monitor->tickCount(), 2);
}

TEST_F(SamplingTest, ConnectionsAreReadOnOddPassesOrWhileNoneAreKnownAndNeverWhileHidden) {
    // Runs one pass and tells whether it read the connections. All readings of the pass are
    // searched, since it may make more than one.
    const auto pass = [&] {
        traffic.asked.clear();
        monitor->tick();
        held.drain();
        EXPECT_FALSE(traffic.asked.empty());
        bool connections = false;
        for (const auto& t : traffic.asked) connections = connections || t.connections;
        return connections;
    };
    EXPECT_FALSE(pass());  // hidden: pass 1
    EXPECT_FALSE(pass());
    monitor->setPanelVisible(true);  // pass 3, at once
    held.drain();
    EXPECT_TRUE(pass());  // pass 4: even, but none known yet
    // Added between passes, so pass 5 is the first to find a connection. From then on the even
    // passes can do without reading them.
    traffic.connections[9] = {{QStringLiteral("192.0.2.1"), 443, QStringLiteral("TCP"), QStringLiteral("ESTABLISHED")}};
    EXPECT_TRUE(pass());   // 5: odd
    EXPECT_FALSE(pass());  // 6: even, connections known
    EXPECT_TRUE(pass());   // 7
    monitor->setPanelVisible(false);
    // Passes 8 and 9, one even and one odd, so hiding the view outweighs the odd pass rule.
    EXPECT_FALSE(pass());  // 8… hidden: never
    EXPECT_FALSE(pass());
}

TEST_F(SamplingTest, ClosingTheInspectorDropsTheFlowBaselineAtTheNextPass) {
    traffic.flows[TrafficSource::flowKey(7, QStringLiteral("192.0.2.1"))] = {7, QStringLiteral("192.0.2.1"), 10, 10};
    monitor->setInspectorOpen(true);
    held.drain();
    EXPECT_TRUE(monitor->flowsPrimed());
    EXPECT_EQ(monitor->lastFlows().size(), 1u);

    monitor->setInspectorOpen(false);
    EXPECT_TRUE(monitor->flowsPrimed());  // only the next pass drops it
    traffic.asked.clear();
    monitor->tick();
    // Checked before the held steps run: the baseline goes when the pass starts, not when its
    // results arrive. Opening the inspector later therefore begins with a new baseline, and the
    // bytes moved in between are credited to no server.
    EXPECT_FALSE(monitor->flowsPrimed());
    EXPECT_TRUE(monitor->lastFlows().empty());
    held.drain();
    ASSERT_EQ(traffic.asked.size(), 1u);
    EXPECT_FALSE(traffic.asked[0].flows);
}
