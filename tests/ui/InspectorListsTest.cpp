/*
 * Checks the functions that turn the monitor's tables into the inspector's lists: the servers in
 * an activity window, the visible apps, the domains of one app, and the top groups by domain or
 * country. World holds the tables, and sources() passes them on with a fixed present time, a
 * lookup for the last hour's bytes and a fixed locale. The tests that search or group run twice,
 * once from the tables and once through a ServerIndex built from them, and expect the same result
 * both ways. The results point to apps and servers instead of copying them, so a World must
 * outlive what is read from it.
 */
#include "ui/network/InspectorLists.h"

#include "network/ServerIndex.h"
#include "support/TestText.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace tavimo;

namespace {

// A fixed time in UTC keeps the edges of the activity windows independent of when and where the
// tests run.
const QDateTime kNow(QDate(2026, 3, 2), QTime(10, 0), QTimeZone::utc());

// One monitor state: apps, their server histories, names and places, counted bytes.
struct World {
    std::vector<NetApp> apps;
    std::map<QString, std::map<QString, ServerUse>> history;
    std::map<QString, ServerInfo> info;
    std::map<QString, QString> names;
    std::map<QString, std::map<QString, TrafficBucket>> bytes;
    std::map<QString, std::int64_t> hourBytes;

    // The reference is good only until the next app() call, since push_back may move the whole
    // vector. The tests therefore use it within the same statement.
    NetApp& app(const char* id, const char* name) {
        NetApp a;
        a.id = q(id);
        a.name = q(name);
        apps.push_back(a);
        return apps.back();
    }
    // A server of `id` last seen `ago` seconds before now.
    void server(const char* id, const char* ip, double ago = 0) {
        // The first use is always two hours back, earlier than any `ago` used in this file. Going
        // through milliseconds keeps fractions of a second. A second call with the same id and
        // address replaces the first.
        ServerUse use{q(ip), q("TCP"), {443}, kNow.addSecs(-7200), kNow.addMSecs(qint64(-ago * 1000))};
        history[q(id)][q(ip)] = use;
    }
    // A missing host leaves the name unset, which is not the same as an empty name. These are the
    // names from geolocation; the reverse-DNS names go into `names`.
    void place(const char* ip, std::optional<const char*> host, std::optional<const char*> country = {}) {
        ServerInfo i;
        if (host) i.hostname = q(*host);
        if (country) i.countryCode = q(*country);
        info[q(ip)] = i;
    }
    // With `indexed`, also the monitor's address index of these tables, so the lists
    // read the groups from it.
    InspectorSources sources(bool indexed = false) const {
        // Built anew at each call, so a test may change the tables between calls. The index is
        // mutable because this method is const.
        if (indexed) index.rebuild(history, names, info);
        // The order must match the members of InspectorSources. The locale is fixed so that
        // country names such as "Germany" come out in English on every machine.
        return {apps, history, info, names, bytes, kNow,
                [this](const QString& id) {
                    // Uses find() because the map is const here; an app without an entry counts as
                    // zero bytes.
                    const auto found = hourBytes.find(id);
                    return found == hourBytes.end() ? std::int64_t(0) : found->second;
                },
                QLocale(QLocale::English, QLocale::UnitedStates), indexed ? &index : nullptr};
    }
    mutable ServerIndex index;
};

// Names the pass in failure messages, as both passes run the same checks.
const char* way(bool indexed) { return indexed ? "through the index" : "from the tables"; }

QStringList ids(const std::vector<const NetApp*>& apps) {
    QStringList list;
    for (const NetApp* a : apps) list << a->id;
    return list;
}
QStringList ips(const std::vector<const ServerUse*>& servers) {
    QStringList list;
    for (const ServerUse* s : servers) list << s->ip;
    return list;
}

} // namespace

TEST(InspectorLists, ActivityWindowOfServers) {
    // One server on each edge and one a second beyond it: 30 s still counts as now and 31 s does
    // not, 3600 s is within the hour and 3601 s is not.
    World w;
    w.server("a", "192.0.2.30", 30);
    w.server("a", "192.0.2.31", 31);
    w.server("a", "192.0.2.60", 3600);
    w.server("a", "192.0.2.61", 3601);
    const InspectorSources s = w.sources();
    struct Case {
        ActivityFilter filter;
        QStringList expected;
    };
    for (const Case& c : {Case{ActivityFilter::now, {q("192.0.2.30")}},
                          Case{ActivityFilter::hour, {q("192.0.2.30"), q("192.0.2.31"), q("192.0.2.60")}},
                          Case{ActivityFilter::all, {q("192.0.2.30"), q("192.0.2.31"), q("192.0.2.60"), q("192.0.2.61")}}}) {
        QStringList got = ips(inspector::servers(s, q("a"), c.filter));
        // Sorted because this test is about which servers are in the window, not about their
        // order.
        got.sort();
        EXPECT_EQ(got, c.expected) << activityFilterText(c.filter).toStdString();
    }
    // An app without any history gives an empty list.
    EXPECT_TRUE(inspector::servers(s, q("unknown"), ActivityFilter::all).empty());
}

TEST(InspectorLists, VisibleAppsPerFilterAndSearch) {
    World w;
    // Each app has a different reason to be visible. Here it is a rate alone, and half a byte per
    // second is enough.
    w.app("rate", "Firefox").downPerSec = 0.5;
    // An open connection makes an app active now, even without a server in the history.
    w.app("conn", "Mail").connections.push_back({q("198.51.100.1"), 993, q("TCP"), q("ESTABLISHED"), {}});
    w.app("recent", "Slack");
    w.server("recent", "203.0.113.7", 30);
    w.app("bytes", "Backup");
    // A single byte in the last hour is enough for the hour filter but not for "now"; the 0 of
    // "quiet" below is not enough for either.
    w.hourBytes[q("bytes")] = 1;
    w.app("older", "Music");
    w.server("older", "203.0.113.8", 600);
    w.app("quiet", "Notes");
    w.hourBytes[q("quiet")] = 0;
    // 4000 s is beyond the hour, so "quiet" shows only without an activity limit.
    w.server("quiet", "203.0.113.9", 4000);
    // A name from reverse DNS goes before the one from geolocation. An empty entry also goes
    // before it, so "geo.music" finds nothing, while the third server has no entry and is found by
    // its geolocation name.
    w.names[q("203.0.113.7")] = q("edge.Slack-Cdn.com");
    w.place("203.0.113.8", "geo.music.example");
    w.names[q("203.0.113.8")] = q("");  // the reverse lookup found no name
    w.place("203.0.113.9", "store.notes.example");

    struct Case {
        ActivityFilter filter;
        const char* search;
        QStringList expected;
    };
    // In the order the apps were added, which visibleApps() keeps.
    const QStringList all{q("rate"), q("conn"), q("recent"), q("bytes"), q("older"), q("quiet")};
    // The search ignores case and outer whitespace, so "  FIREFOX\t" finds Firefox and a search of
    // blanks filters nothing.
    const std::vector<Case> cases{
        {ActivityFilter::all, "", all},
        {ActivityFilter::now, "", {q("rate"), q("conn"), q("recent")}},
        {ActivityFilter::hour, "", {q("rate"), q("conn"), q("recent"), q("bytes"), q("older")}},
        {ActivityFilter::all, "  FIREFOX\t", {q("rate")}},
        {ActivityFilter::all, "slack-cdn", {q("recent")}},      // the reverse-DNS name, any case
        {ActivityFilter::all, "203.0.113.9", {q("quiet")}},     // the address
        {ActivityFilter::all, "notes.example", {q("quiet")}},   // the geolocation name without a cache entry
        {ActivityFilter::all, "geo.music", {}},                 // hidden by the empty cache entry
        {ActivityFilter::now, "203.0.113.9", {}},               // only servers in the window count
        {ActivityFilter::all, "   ", all},
    };
    for (const bool indexed : {false, true}) {
        const InspectorSources s = w.sources(indexed);
        for (const Case& c : cases)
            EXPECT_EQ(ids(inspector::visibleApps(s, c.filter, q(c.search))), c.expected)
                << activityFilterText(c.filter).toStdString() << " '" << c.search << "' " << way(indexed);
    }
}

TEST(InspectorLists, DomainGroupsOrder) {
    World w;
    // Three of a.com, two each of b.com and c.co.uk, four without a name.
    for (const char* ip : {"9.0.0.1", "10.0.0.1", "203.0.113.1"}) w.names[q(ip)] = q("x.a.com");
    // The capital letter shows that domain names are lowered: the group is expected as "b.com".
    for (const char* ip : {"203.0.113.2", "203.0.113.3"}) w.names[q(ip)] = q("B.com");
    for (const char* ip : {"203.0.113.4", "203.0.113.5"}) w.names[q(ip)] = q("www.shop.c.co.uk");
    for (const char* ip : {"9.0.0.1", "10.0.0.1", "203.0.113.1", "203.0.113.2", "203.0.113.3", "203.0.113.4",
                           "203.0.113.5", "198.51.100.1", "198.51.100.2", "198.51.100.3", "198.51.100.4"})
        w.server("app", ip);
    // If the window were ignored, a.com would get a fourth server.
    w.server("app", "203.0.113.6", 31);  // a.com, but outside the window of "now"
    w.names[q("203.0.113.6")] = q("y.a.com");
    for (const bool indexed : {false, true}) {
        SCOPED_TRACE(way(indexed));
        const std::vector<DomainGroup> groups = inspector::domainGroups(w.sources(indexed), q("app"), ActivityFilter::now);
        ASSERT_EQ(groups.size(), 4u);
        EXPECT_EQ(groups[0].name, q("a.com"));
        EXPECT_EQ(ips(groups[0].servers), (QStringList{q("10.0.0.1"), q("203.0.113.1"), q("9.0.0.1")}));
        // b.com and c.co.uk have two servers each, and the name decides between them.
        EXPECT_EQ(groups[1].name, q("b.com"));
        EXPECT_EQ(groups[2].name, q("c.co.uk"));
        EXPECT_EQ(groups[3].name, q("IP Addresses"));
        EXPECT_EQ(groups[3].servers.size(), 4u) << "last even when it holds the most";
    }
}

TEST(InspectorLists, TopGroupsByDomainAndCountry) {
    World w;
    w.app("z", "Zed");
    w.app("a", "apple");
    w.app("m", "Mail");
    w.app("a", "apple again");  // a second app with the same id: the first wins
    w.app("b", "Mail");         // the same name as "m", listed after it: ordered by id
    w.server("z", "192.168.1.5");
    w.server("z", "203.0.113.1");
    w.server("a", "203.0.113.1");
    w.server("a", "203.0.113.2");
    // This address has no place, so by country it belongs to "Looking up…". Mail and its namesake
    // both use it, but it counts as one server.
    w.server("m", "198.51.100.9");
    w.server("m", "203.0.113.3");
    w.server("b", "198.51.100.9");
    w.place("203.0.113.1", "one.example.com", "DE");
    w.place("203.0.113.2", "two.example.com", "DE");
    // A country without a host name: the server counts for France, but among the domains it falls
    // under "IP Addresses".
    w.place("203.0.113.3", std::nullopt, "FR");
    w.server("m", "203.0.113.4", 3601);  // outside the hour
    w.place("203.0.113.4", "old.example.net", "JP");

    struct Expected {
        const char* name;
        QStringList apps;
        int servers;
    };
    for (const bool indexed : {false, true}) {
        SCOPED_TRACE(way(indexed));
        const InspectorSources s = w.sources(indexed);
        // All apps are passed in while the groups are asked for the last hour, so the groups must
        // apply the window to the servers themselves.
        const auto visible = inspector::visibleApps(s, ActivityFilter::all, {});
        const auto check = [&](InspectorGrouping grouping, const std::vector<Expected>& expected) {
            const std::vector<TopGroup> groups = inspector::topGroups(s, visible, ActivityFilter::hour, grouping);
            // A failed ASSERT leaves just this lambda, and the checks after it still run. It also
            // keeps the loop from reading past the end of `expected`.
            ASSERT_EQ(groups.size(), expected.size()) << inspectorGroupingText(grouping).toStdString();
            for (std::size_t i = 0; i < groups.size(); ++i) {
                EXPECT_EQ(groups[i].name, q(expected[i].name));
                QStringList names;
                for (const NetApp* app : groups[i].apps) names << app->name;
                EXPECT_EQ(names, expected[i].apps) << expected[i].name;
                EXPECT_EQ(groups[i].serverCount, expected[i].servers) << expected[i].name;
            }
        };
        check(InspectorGrouping::domain, {{"IP Addresses", {q("Mail"), q("Mail"), q("Zed")}, 3},
                                          {"example.com", {q("Zed"), q("apple")}, 2}});
        // Germany leads with two servers. The other three have one each and follow in the order of
        // their names.
        check(InspectorGrouping::country, {{"Germany", {q("Zed"), q("apple")}, 2},
                                           {"France", {q("Mail")}, 1},
                                           {"Looking up…", {q("Mail"), q("Mail")}, 1},
                                           {"This network", {q("Zed")}, 1}});
        EXPECT_EQ(ids(inspector::topGroups(s, visible, ActivityFilter::hour, InspectorGrouping::domain)[0].apps),
                  (QStringList{q("b"), q("m"), q("z")}));
        // When grouping by app, the apps themselves are the top level, so there are no groups to
        // return.
        EXPECT_TRUE(inspector::topGroups(s, visible, ActivityFilter::all, InspectorGrouping::app).empty());
    }
}

TEST(InspectorLists, TrafficSumsCountedBytesAndAddressesAreSortedOnce) {
    World w;
    w.server("a", "203.0.113.1");
    w.server("a", "203.0.113.2");
    w.server("a", "10.0.0.1");
    w.bytes[q("a")][q("203.0.113.1")] = {100, 10};
    w.bytes[q("a")][q("10.0.0.1")] = {5, 1};
    w.bytes[q("b")][q("203.0.113.2")] = {999, 999};  // another app's
    const InspectorSources s = w.sources();
    const auto list = inspector::servers(s, q("a"), ActivityFilter::all);
    EXPECT_EQ(inspector::traffic(s, q("a"), list), (TrafficBucket{105, 11}));
    // An app without any counts gives zeros.
    EXPECT_EQ(inspector::traffic(s, q("c"), list), (TrafficBucket{}));
    EXPECT_EQ(inspector::sortedAddresses(list), (QStringList{q("10.0.0.1"), q("203.0.113.1"), q("203.0.113.2")}));
}

// Names are found whatever order the apps list their addresses in, and names sharing
// their last two labels share a domain unless those labels are a two-level suffix.
TEST(InspectorLists, TopGroupsByDomainAcrossAppsAndSuffixes) {
    World w;
    w.app("p", "Pages");
    w.app("r", "Reader");
    w.server("p", "203.0.113.9");
    w.server("p", "203.0.113.20");
    w.server("r", "10.0.0.2");  // below the first app's addresses
    w.server("r", "203.0.113.9");
    w.server("r", "203.0.113.30");
    // This name and the next share the last two labels, "co.uk", but must end up in two groups.
    w.names[q("10.0.0.2")] = q("x.shop.co.uk");
    w.names[q("203.0.113.9")] = q("y.other.co.uk");
    w.names[q("203.0.113.20")] = q("EDGE.Example.com");
    // Named by geolocation alone, this server must join the one named EDGE.Example.com by reverse
    // DNS, despite the extra label and the different case.
    w.place("203.0.113.30", "a.b.example.com", "DE");
    for (const bool indexed : {false, true}) {
        SCOPED_TRACE(way(indexed));
        const InspectorSources s = w.sources(indexed);
        const auto visible = inspector::visibleApps(s, ActivityFilter::all, {});
        const std::vector<TopGroup> groups =
            inspector::topGroups(s, visible, ActivityFilter::all, InspectorGrouping::domain);
        ASSERT_EQ(groups.size(), 3u);
        // Two servers, one from each app, put this group first. The other two groups have one
        // server each and are ordered by name.
        EXPECT_EQ(groups[0].name, q("example.com"));
        EXPECT_EQ(groups[0].serverCount, 2);
        EXPECT_EQ(groups[0].apps.size(), 2u);
        EXPECT_EQ(groups[1].name, q("other.co.uk"));
        // One server, used by both apps.
        EXPECT_EQ(groups[1].apps.size(), 2u);
        EXPECT_EQ(groups[2].name, q("shop.co.uk"));
        EXPECT_EQ(groups[2].apps.size(), 1u);
    }
}
