/*
 * Tests the inspector's list column at three levels: the plain text functions, the presenter's
 * rows over a monitor filled with fixed data, and the QML column drawn in a window. ColumnScene
 * fills the monitor with apps, history and places, and ColumnTest attaches a presenter to that
 * scene's model and records the actions the presenter calls. The tests act through presenter
 * clicks or model setters and read the rows back as "kind:id" strings. A change made on the
 * monitor needs settle() before the rows are read, while the presenter tests check clicks and
 * model setters straight away.
 */
#include "InspectorScene.h"
#include "ViewHarness.h"
#include "ViewLooks.h"
#include "ui/KeyedListModel.h"
#include "ui/network/InspectorListPresenter.h"
#include "ui/network/InspectorListText.h"
#include "ui/network/NetworkBlocking.h"
#include "ui/network/NetworkInspectorModel.h"
#include "support/TestText.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace tavimo;

namespace {

// Fills just what the list reads here: the host name decides the domain, the country code decides
// the country group, and city and country together make a server's place line.
ServerInfo namedPlace(const char* host, const char* city, const char* country) {
    ServerInfo i;
    i.hostname = q(host);
    i.city = q(city);
    i.countryCode = q(country);
    return i;
}

// Firefox with two fastly.net servers, one cloudflare.com server and one bare
// address; Mail with a fastly.net server and a private address; a "proc:" helper
// that runs as this very process.
struct ColumnScene : test::InspectorScene {
    // Without apps the monitor stays empty, which is the state that gives the "Watching…" row.
    explicit ColumnScene(bool withApps = true) {
        if (!withApps) {
            settle();
            return;
        }
        std::vector<NetApp> apps(3);
        apps[0] = {q("org.mozilla.firefox"), q("Firefox"), 0, 52000, 3100, 0, 0, {}, false};
        apps[1] = {q("org.gnome.Evolution"), q("Mail"), 0, 1200, 300, 0, 0, {}, false};
        // The pid of the test process guarantees that a live process stands behind this row, so
        // the gear test cannot pass merely because no process was found.
        apps[2] = {q("proc:helperd"), q("helperd"), std::int32_t(getpid()), 0, 0, 0, 0, {}, false};
        monitor->setApps(apps);
        NetworkMonitor::History h;
        auto use = [&](const NetApp& app, const char* ip) {
            // Both times are the clock's present moment, so every server counts as in use right
            // now and no activity window hides it.
            h[app.id][q(ip)] = ServerUse{q(ip), q("TCP"), {443}, clock.now(), clock.now()};
        };
        use(apps[0], "151.101.1.1");
        use(apps[0], "151.101.1.2");
        use(apps[0], "104.16.0.1");
        use(apps[0], "93.184.216.34");
        use(apps[1], "151.101.1.3");
        use(apps[1], "192.168.1.20");
        // The same address as Firefox's first server: groups must count it once as a server but
        // count both apps.
        use(apps[2], "151.101.1.1");
        monitor->setHistory(h);
        monitor->setServerInfo({{q("151.101.1.1"), namedPlace("a.fastly.net", "San Francisco", "US")},
                                {q("151.101.1.2"), namedPlace("b.fastly.net", "New York", "US")},
                                {q("151.101.1.3"), namedPlace("c.fastly.net", "Frankfurt", "DE")},
                                {q("104.16.0.1"), namedPlace("x.cloudflare.com", "Tokyo", "JP")}});
        // The totals are set by hand and do not follow from setApps(). They match the app rates
        // above: 3100 + 300 up and 52000 + 1200 down.
        monitor->setTotalUpPerSec(3400);
        monitor->setTotalDownPerSec(53200);
        settle();
    }
    void inspect(const char* id) {
        model.setInspectedAppIDText(q(id));
        settle();
    }
};

// The rows as "kind:id" in list order.
QStringList rowIds(const KeyedListModel& rows) {
    // Value 0 is the row's kind and value 2 its id. The placeholder row of an empty list has no id
    // and reads as "empty:".
    QStringList out;
    for (const auto& r : rows.rows()) out << r.values[0].toString() + u':' + r.values[2].toString();
    return out;
}

// Returns the value from the first matching row, or an invalid QVariant if there is none, so
// isValid() on the result tells whether a row exists.
QVariant role(const KeyedListModel& rows, const QString& kindAndId, int index) {
    for (const auto& r : rows.rows())
        if (r.values[0].toString() + u':' + r.values[2].toString() == kindAndId) return r.values[index];
    return {};
}
// Positions in a row's values, which must match the order the presenter fills them in. The count
// position holds the text for the row's kind: a rate for an app, a number of servers for a domain,
// "3 apps · 3 servers" for a group.
constexpr int symbolRole = 5, iconRole = 6, selectedRole = 7, expandedRole = 8, bytesRole = 9, countRole = 10;

struct ColumnTest : ::testing::Test {
    // Declared before the presenter so that it is destroyed after it: the presenter holds a
    // pointer to this scene's model.
    ColumnScene s;
    InspectorListPresenter p;
    QStringList actions;
    ColumnTest() {
        p.setInspector(&s.model);
        // Both actions write to one list, so a test can check their order as well as their
        // arguments.
        p.setActions({[this](const QString& d) { actions << q("block ") + d; }, [this] { actions << q("rules"); }});
    }
    QStringList ids() const { return rowIds(p.rows()); }
    QVariant at(const char* row, int r) const { return role(p.rows(), q(row), r); }
};

} // namespace

TEST(InspectorListText, Texts) {
    // The singular is used for exactly 1; zero takes the plural like any larger number.
    EXPECT_EQ(inspector_list::countsText(1, 1), q("1 app · 1 server"));
    EXPECT_EQ(inspector_list::countsText(2, 3), q("2 apps · 3 servers"));
    EXPECT_EQ(inspector_list::countsText(0, 2), q("0 apps · 2 servers"));
    EXPECT_EQ(inspector_list::emptyText(false), q("Watching… apps appear as soon as they use the network."));
    EXPECT_EQ(inspector_list::emptyText(true), q("Nothing matches."));

    // A nullopt means that there is no text at all, which differs from an empty text.
    struct Case {
        TrafficBucket bytes;
        std::optional<QString> domain, server;
    };
    // The domain text adds both directions while the server text keeps them apart: 1500000 down
    // and 2000 up give 1502000, shown as "1.5 MB", and "↓1.5 MB ↑2 KB". A direction without bytes
    // still reads "Zero KB" as long as the other one has some.
    const std::vector<Case> cases{
        {{0, 0}, std::nullopt, std::nullopt},
        {{1, 0}, q("1 byte"), q("↓1 byte ↑Zero KB")},
        {{0, 1}, q("1 byte"), q("↓Zero KB ↑1 byte")},
        {{1500000, 2000}, q("1.5 MB"), q("↓1.5 MB ↑2 KB")},
        {{-5, 2}, std::nullopt, std::nullopt},  // a negative count is not "counted bytes"
    };
    for (const Case& c : cases) {
        EXPECT_EQ(inspector_list::domainBytesText(c.bytes), c.domain) << c.bytes.down << ' ' << c.bytes.up;
        EXPECT_EQ(inspector_list::serverBytesText(c.bytes), c.server) << c.bytes.down << ' ' << c.bytes.up;
    }

    // The group of bare addresses is no domain that a rule could name, so its menu has no block
    // entry and "Show Rules" moves up to index 0.
    EXPECT_EQ(inspector_list::domainMenu(q("IP Addresses")), QStringList{q("Show Rules")});
    EXPECT_EQ(inspector_list::domainMenu(q("fastly.net")),
              (QStringList{q("Block fastly.net for every app…"), q("Show Rules")}));
    EXPECT_EQ(inspector_list::domainSymbol(q("IP Addresses")), q("desktopcomputer"));
    EXPECT_EQ(inspector_list::domainSymbol(q("fastly.net")), q("globe"));
}

TEST(InspectorListText, BlockingADomainAppliesOnlyWhatTheRuleBookTook) {
    // Records the calls in order, and `takes` decides what addRule() answers, so both outcomes can
    // be played through without a real rule book.
    struct Book {
        bool takes;
        QStringList calls;
        bool addRule(const QString& text, const QString& note, bool allow) {
            calls << QStringLiteral("addRule %1 | %2 | %3").arg(text, note, allow ? q("allow") : q("deny"));
            return takes;
        }
        void apply(const QString& message) { calls << q("apply ") + message; }
    };
    Book book{true, {}};
    EXPECT_TRUE(network_blocking::blockDomain(book, q("fastly.net")));
    // The deny rule comes first and the message second, because "Blocked fastly.net." may be
    // announced only after the rule was accepted.
    EXPECT_EQ(book.calls, (QStringList{q("addRule fastly.net | Blocked from the Network Inspector | deny"),
                                       q("apply Blocked fastly.net.")}));
    Book refuses{false, {}};
    EXPECT_FALSE(network_blocking::blockDomain(refuses, q("-bad")));
    EXPECT_EQ(refuses.calls.size(), 1) << "no apply, so no \"Blocked …\" for a block never made";
}

TEST_F(ColumnTest, AppGroupingShowsTheInspectedAppsDomainsAndOpenServers) {
    EXPECT_EQ(ids(), (QStringList{q("app:org.mozilla.firefox"), q("app:org.gnome.Evolution"), q("app:proc:helperd")}));
    // The key is "*" while no app is inspected and becomes the app's id after the click below.
    EXPECT_EQ(p.chartKey(), q("*"));
    // Rates are divided by 1024 and rounded: 52000 gives 50.8 and shows as 51. The totals 3400 and
    // 53200 give 3.3 and 51.95, shown as 3 and 52.
    EXPECT_EQ(at("app:org.mozilla.firefox", countRole), q("↓ 51 KB/s"));
    EXPECT_EQ(p.upText(), q("3 KB/s"));
    EXPECT_EQ(p.downText(), q("52 KB/s"));

    p.clickApp(q("org.mozilla.firefox"));
    EXPECT_EQ(p.chartKey(), q("org.mozilla.firefox"));
    // The domains are placed directly below their app and start closed, so no server rows appear
    // yet. fastly.net leads with two servers, and the bare address comes last.
    EXPECT_EQ(ids(), (QStringList{q("app:org.mozilla.firefox"), q("domain:fastly.net"), q("domain:cloudflare.com"),
                                  q("domain:IP Addresses"), q("app:org.gnome.Evolution"), q("app:proc:helperd")}));
    EXPECT_TRUE(at("app:org.mozilla.firefox", selectedRole).toBool());
    EXPECT_TRUE(at("app:org.mozilla.firefox", expandedRole).toBool()) << "chevron down";
    EXPECT_FALSE(at("app:org.gnome.Evolution", selectedRole).toBool());
    EXPECT_EQ(at("domain:fastly.net", countRole), q("2"));
    EXPECT_EQ(at("domain:IP Addresses", symbolRole), q("desktopcomputer"));
    EXPECT_EQ(p.domainMenu(q("IP Addresses")), QStringList{q("Show Rules")});
    EXPECT_EQ(at("domain:cloudflare.com", symbolRole), q("globe"));

    p.clickDomain(q("fastly.net"));
    // mid(1, 3) skips the app row; the servers must follow directly after the domain that was
    // opened.
    EXPECT_EQ(ids().mid(1, 3), (QStringList{q("domain:fastly.net"), q("server:151.101.1.1"), q("server:151.101.1.2")}));
    // Row 2 is the first server, after the app and the domain. The reference is read before the
    // monitor changes below, since an update may replace the row's values.
    const auto& server = p.rows().rows()[2].values;
    EXPECT_EQ(server[3], q("a.fastly.net"));
    EXPECT_EQ(server[4], q("San Francisco, United States"));
    EXPECT_EQ(server[5], q("circle.fill"));
    // Blocking changes the symbol of a row that is already in the list, from the filled circle to
    // "nosign".
    s.monitor->setBlocked({q("151.101.1.1")});
    s.settle();
    EXPECT_EQ(at("server:151.101.1.1", symbolRole), q("nosign"));

    // The menu: block, then the rules window.
    p.domainMenuChosen(q("fastly.net"), 0);
    // The index counts within the menu of the given domain. For fastly.net 0 blocks and 1 shows
    // the rules, but for "IP Addresses" 0 already shows the rules. With showRules() that makes one
    // block and three rules entries.
    p.domainMenuChosen(q("fastly.net"), 1);
    p.domainMenuChosen(q("IP Addresses"), 0);
    p.showRules();
    EXPECT_EQ(actions, (QStringList{q("block fastly.net"), q("rules"), q("rules"), q("rules")}));
}

TEST_F(ColumnTest, RowsKeepTheirPlaceAcrossSamples) {
    p.clickApp(q("org.mozilla.firefox"));
    p.clickDomain(q("fastly.net"));
    // The spies are attached after the clicks, so the rows inserted by opening the app and the
    // domain are not counted.
    QSignalSpy inserted(&p.rows(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&p.rows(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&p.rows(), &QAbstractItemModel::modelReset);
    QSignalSpy changed(&p.rows(), &QAbstractItemModel::dataChanged);
    std::vector<NetApp> apps = s.monitor->apps();
    // 9000 is still far above Mail's 1200, so even an order by rate gives no reason to move a row.
    // It shows as 9 KB/s because 9000 / 1024 is 8.8.
    apps[0].downPerSec = 9000;
    s.monitor->setApps(apps);
    s.settle();
    // A new sample has to change rows in place. A reset or a remove and insert would make an
    // attached view throw away its row items and build them again.
    EXPECT_EQ(inserted.count() + removed.count() + reset.count(), 0);
    ASSERT_EQ(changed.count(), 1) << "only the rate of one row";
    EXPECT_EQ(at("app:org.mozilla.firefox", countRole), q("↓ 9 KB/s"));
}

TEST_F(ColumnTest, Clicks) {
    NetworkInspectorModel& m = s.model;
    // The four model fields that a click may change. Each step compares all of them, so a click
    // that touches a field it should leave alone is noticed too.
    struct State {
        QString inspected, domain, server;
        QStringList open;
    };
    const auto state = [&] {
        return State{m.inspectedAppIDText(), m.selectedDomain(), m.selectedServer(), m.expandedDomains()};
    };
    const auto expect = [&](const State& want, const char* step) {
        const State got = state();
        EXPECT_EQ(got.inspected, want.inspected) << step;
        EXPECT_EQ(got.domain, want.domain) << step;
        EXPECT_EQ(got.server, want.server) << step;
        EXPECT_EQ(got.open, want.open) << step;
    };
    const QString ff = q("org.mozilla.firefox"), fastly = q("fastly.net"), cf = q("cloudflare.com");
    const QString a1 = q("151.101.1.1");

    p.clickApp(ff);
    expect({ff, {}, {}, {}}, "app");
    p.clickDomain(fastly);
    expect({ff, fastly, {}, {fastly}}, "domain opens and selects");
    p.clickServer(a1);
    expect({ff, fastly, a1, {fastly}}, "server keeps the domain");
    EXPECT_FALSE(at("domain:fastly.net", selectedRole).toBool()) << "a domain row lights only without a server";
    EXPECT_TRUE(at("server:151.101.1.1", selectedRole).toBool());
    p.clickDomain(cf);
    // Both domains are now open. The list has cloudflare.com first although fastly.net was opened
    // earlier, so it does not follow the order of the clicks.
    expect({ff, cf, {}, {cf, fastly}}, "another domain opens too and drops the server");
    p.clickServer(a1);
    // fastly.net is open at this point and holds the selected server, so this one click selects
    // the domain and takes it out of the open list; cloudflare.com stays open.
    p.clickDomain(fastly);
    expect({ff, fastly, {}, {cf}}, "the server's own domain: selected, server dropped, closed");
    EXPECT_TRUE(at("domain:fastly.net", selectedRole).toBool());
    // The second click on the inspected app clears the selected domain and the open list but keeps
    // the app inspected.
    p.clickApp(ff);
    expect({ff, {}, {}, {}}, "the selected app again closes its domains");
    p.clickDomain(fastly);
    // Open domains belong to the inspected app, so nothing selected or opened under Firefox
    // carries over to Mail.
    p.clickApp(q("org.gnome.Evolution"));
    expect({q("org.gnome.Evolution"), {}, {}, {}}, "another app");
}

TEST_F(ColumnTest, GroupingsCloseEveryGroupAndCountryAsksForPlaces) {
    s.model.setGrouping(InspectorGrouping::domain);
    // Ordered by number of servers: 3, 2 and 1. Unlike in the list below a single app, "IP
    // Addresses" is not moved to the end here.
    EXPECT_EQ(ids(), (QStringList{q("group:fastly.net"), q("group:IP Addresses"), q("group:cloudflare.com")}));
    EXPECT_EQ(at("group:fastly.net", countRole), q("3 apps · 3 servers"));
    EXPECT_EQ(at("group:cloudflare.com", countRole), q("1 app · 1 server"));
    EXPECT_EQ(at("group:fastly.net", symbolRole), q("globe"));
    p.clickGroup(q("fastly.net"));
    EXPECT_EQ(ids().mid(0, 4), (QStringList{q("group:fastly.net"), q("app:org.mozilla.firefox"),
                                            q("app:org.gnome.Evolution"), q("app:proc:helperd")}))
        << "by name in code-point order, upper case first";
    EXPECT_TRUE(at("group:fastly.net", expandedRole).toBool());
    p.clickApp(q("org.mozilla.firefox"));
    // Three groups plus the three apps of the open one. Domain rows below Firefox would make it
    // more.
    EXPECT_EQ(ids().size(), 6) << "a selected app shows no domains in the group modes";
    // Value 1 is the row's indent.
    EXPECT_EQ(p.rows().rows()[1].values[1], 16) << "apps inside a group move right";

    // Grouping by domain has not asked for any places; the request goes out when the country
    // grouping needs them.
    EXPECT_TRUE(s.placeAsks.empty());
    s.model.setGrouping(InspectorGrouping::country);
    // An open group is remembered by name, and a domain name means nothing among countries, so the
    // switch closes them all.
    EXPECT_TRUE(s.model.expandedTop().isEmpty());
    ASSERT_EQ(s.placeAsks.size(), 1u) << "at once";
    EXPECT_EQ(s.placeAsks[0], (QStringList{q("104.16.0.1"), q("151.101.1.1"), q("151.101.1.2"), q("151.101.1.3"),
                                           q("192.168.1.20"), q("93.184.216.34")}));
    EXPECT_EQ(at("group:United States", symbolRole), q("flag"));
    EXPECT_EQ(at("group:United States", countRole), q("2 apps · 2 servers"));
    EXPECT_TRUE(at("group:Looking up…", countRole).isValid());
    EXPECT_TRUE(at("group:This network", countRole).isValid());
}

TEST_F(ColumnTest, ProcessAppsAlwaysShowTheGear) {
    EXPECT_EQ(at("app:proc:helperd", symbolRole), q("gearshape.2"));
    EXPECT_EQ(at("app:proc:helperd", iconRole), QString()) << "even though its process runs";
}

TEST_F(ColumnTest, BytesShowOnlyWhenCounted) {
    p.clickApp(q("org.mozilla.firefox"));
    p.clickDomain(q("fastly.net"));
    p.clickDomain(q("cloudflare.com"));
    EXPECT_EQ(at("domain:fastly.net", bytesRole), QString()) << "nothing counted yet";
    EXPECT_EQ(at("server:151.101.1.1", bytesRole), QString());

    // Covers a counted server, servers with an entry of zero, and one domain whose whole sum is
    // zero. An entry of zero must look the same as no entry.
    s.monitor->setServerBytes({{q("org.mozilla.firefox"),
                                {{q("151.101.1.1"), {0, 0}}, {q("151.101.1.2"), {2000, 500}}, {q("104.16.0.1"), {0, 0}}}}});
    s.settle();
    // The sum of both servers and both directions: 2000 + 500 is 2500 bytes, which rounds to 3 KB.
    EXPECT_EQ(at("domain:fastly.net", bytesRole), q("3 KB"));
    EXPECT_EQ(at("server:151.101.1.1", bytesRole), QString()) << "0 bytes";
    EXPECT_EQ(at("server:151.101.1.2", bytesRole), q("↓2 KB ↑500 bytes"));
    EXPECT_EQ(at("domain:cloudflare.com", bytesRole), QString()) << "a sum of 0";
    // The number of servers does not depend on whether bytes were counted.
    EXPECT_EQ(at("domain:cloudflare.com", countRole), q("1"));
}

TEST(InspectorListColumn, EmptyTextsInEveryGrouping) {
    for (InspectorGrouping g : {InspectorGrouping::app, InspectorGrouping::domain, InspectorGrouping::country}) {
        // Created before the presenter, so it is destroyed after it and needs no detaching.
        ColumnScene none(false);
        none.model.setGrouping(g);
        InspectorListPresenter p;
        p.setInspector(&none.model);
        EXPECT_EQ(rowIds(p.rows()), QStringList{q("empty:")});
        EXPECT_EQ(p.rows().rows()[0].values[3], q("Watching… apps appear as soon as they use the network."));

        ColumnScene some;
        some.model.setGrouping(g);
        some.model.setSearch(q("  nothing-like-this "));
        p.setInspector(&some.model);
        EXPECT_EQ(rowIds(p.rows()), QStringList{q("empty:")});
        EXPECT_EQ(p.rows().rows()[0].values[3], q("Nothing matches."));
        // `some` was created after the presenter and is destroyed before it, so the presenter must
        // let go of its model first.
        p.setInspector(nullptr);
    }
}

// The column in a window: grouped by App with Firefox open to fastly.net and one of
// its servers selected, by Domain with a group open, by Country; light and dark (the
// inspector has no Geek-only parts). Clicks go through the rows themselves.
TEST(InspectorListColumnView, GroupingsInEveryLook) {
    for (bool dark : {false, true}) {
        // Set before the harness loads the column, so that the whole window is made in one look.
        test::ViewHarness::setDark(dark);
        const QString suffix = dark ? q("-dark") : q("-light");
        ColumnScene s;
        s.monitor->setServerBytes({{q("org.mozilla.firefox"), {{q("151.101.1.2"), {2000000, 41000}}}}});
        s.monitor->setBlocked({q("151.101.1.1")});
        s.settle();
        test::ViewHarness h;
        QQuickItem* column = h.load(q("network/InspectorListColumn.qml"),
                                    {{q("inspector"), QVariant::fromValue<QObject*>(&s.model)}}, QSize(310, 560));
        // A failed load gives a null item; the QML warnings then say why.
        ASSERT_NE(column, nullptr) << h.warnings().join('\n').toStdString();
        test::settleFrame(h);
        EXPECT_TRUE(h.findText(q("Firefox")));
        EXPECT_TRUE(h.findText(q("Whole Mac")));
        EXPECT_TRUE(h.findText(q("52 KB/s")));

        test::click(test::itemNamed(h.root(), q("appRow-org.mozilla.firefox")));
        // The frame has to settle after each click, because the rows that the next click looks for
        // by name exist only once the view has created them.
        test::settleFrame(h);
        EXPECT_EQ(s.model.inspectedAppIDText(), q("org.mozilla.firefox"));
        test::click(test::itemNamed(h.root(), q("domainRow-fastly.net")));
        test::settleFrame(h);
        test::click(test::itemNamed(h.root(), q("serverRow-151.101.1.2")));
        test::settleFrame(h);
        EXPECT_EQ(s.model.selectedServer(), q("151.101.1.2"));
        EXPECT_TRUE(h.findText(q("↓2 MB ↑41 KB")));
        EXPECT_TRUE(h.findText(q("b.fastly.net")));
        h.screenshot(q("InspectorListColumn-app") + suffix);

        s.model.setGrouping(InspectorGrouping::domain);
        test::settleFrame(h);
        test::click(test::itemNamed(h.root(), q("groupRow-fastly.net")));
        test::settleFrame(h);
        // Reads the same counts as the presenter test, but from the drawn text. "helperd" below is
        // visible because the click opened the group.
        EXPECT_TRUE(h.findText(q("3 apps · 3 servers")));
        EXPECT_TRUE(h.findText(q("helperd")));
        h.screenshot(q("InspectorListColumn-domain") + suffix);

        s.model.setGrouping(InspectorGrouping::country);
        test::settleFrame(h);
        EXPECT_TRUE(h.findText(q("United States")));
        EXPECT_TRUE(h.findText(q("Looking up…")));
        h.screenshot(q("InspectorListColumn-country") + suffix);

        s.model.setSearch(q("zzz"));
        test::settleFrame(h);
        EXPECT_TRUE(h.findText(q("Nothing matches.")));
        // Checked last, so that it covers the QML warnings of every grouping and of the empty
        // state.
        EXPECT_TRUE(h.warnings().isEmpty()) << h.warnings().join('\n').toStdString();
    }
}
