/*
 * Checks what the inspector's detail pane says and does, from plain functions up to the loaded
 * QML. The first tests call the inspector_detail functions with hand-made records and compare
 * whole lists of rows. The presenter tests feed a made-up app to a monitor through PaneScene, move
 * the inspector's selection and read the presenter's properties; the last two load the pane and
 * look at its texts, slots and warnings. The presenter tests let the scene settle after feeding
 * the monitor, whereas a selection set on the model is read back at once.
 */
#include "InspectorScene.h"
#include "RecordingBook.h"
#include "ViewHarness.h"
#include "ViewLooks.h"
#include "network/NetworkMonitor.h"
#include "network/ServerInfo.h"
#include "ui/network/InspectorDetail.h"
#include "ui/network/InspectorDetailPresenter.h"
#include "support/FakeFileReveal.h"
#include "support/TestText.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tavimo;
namespace dt = inspector_detail;
using Rows = std::vector<dt::Row>;

namespace {

// The times are fixed, not taken from the clock: first seen at 15:04:05, last seen 3600 seconds
// later at 16:04:05. The row tests spell out both, so changing them here breaks those texts. The
// ports are a set, so the order in which a test lists them does not matter.
ServerUse use(const char* ip, std::set<std::int64_t> ports = {443}) {
    const QDateTime t(QDate(2026, 3, 1), QTime(15, 4, 5));
    return ServerUse{q(ip), q("TCP"), std::move(ports), t, t.addSecs(3600)};
}

// A null argument leaves its field unset, which stands for "not learnt" and is not the same as an
// empty text.
ServerInfo info(const char* host, const char* org, const char* city, const char* country) {
    ServerInfo i;
    if (host) i.hostname = q(host);
    if (org) i.org = q(org);
    if (city) i.city = q(city);
    if (country) i.countryCode = q(country);
    return i;
}

// Keeps null apart from an empty text: null becomes nullopt, anything else a string.
std::optional<QString> text(const char* t) { return t ? std::optional<QString>(q(t)) : std::nullopt; }

} // namespace

// The cases run in order of precedence: without an app nothing else counts, then a selected server
// beats a selected domain, and a domain counts only if one of the groups carries its name.
// "gone.org" is in no group and so falls back to the connections. "cdn.net" names the groups at
// index 1 and 2, and the choice must be the first of them, 1.
TEST(InspectorDetail, SectionChoice) {
    const ServerUse a = use("203.0.113.1");
    const std::vector<DomainGroup> groups{{q("example.com"), {&a}}, {q("cdn.net"), {&a}}, {q("cdn.net"), {}}};
    struct Case {
        bool hasApp;
        const char* server;
        const char* domain;
        dt::SectionChoice choice;
    };
    const std::vector<Case> cases{
        {false, "203.0.113.1", "cdn.net", {dt::Section::none}},
        {true, "203.0.113.1", "cdn.net", {dt::Section::server}},
        {true, "", "cdn.net", {dt::Section::domain, 1}},
        {true, "", "gone.org", {dt::Section::connections}},
        {true, "", "", {dt::Section::connections}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dt::chooseSection(c.hasApp, q(c.server), q(c.domain), groups), c.choice) << c.server << c.domain;
    EXPECT_EQ(dt::emptyText(), q("Pick an app on the left to see where it connects."));
}

// The Path, Signed by and User rows are there in every case, with a dash for an unknown signer or
// user, while Code ID appears only when there is an id. A team is put before the id with a slash,
// but a team alone, as in the last case, gives no row. The finder path is set only for the two
// real paths, not for "…" or "Unknown".
TEST(InspectorDetail, ProcessRows) {
    auto record = [](const char* path, const char* id, const char* team, const char* signer, const char* user) {
        return ProcessDetails{q(path), text(id), text(team), text(signer), text(user)};
    };
    struct Case {
        std::optional<ProcessDetails> record;
        Rows rows;
        std::optional<QString> finder;
    };
    const std::vector<Case> cases{
        {std::nullopt, {{"Path", "…"}, {"Signed by", "–"}, {"User", "–"}}, std::nullopt},
        // The placeholder while the lookup runs.
        {record("…", nullptr, nullptr, nullptr, nullptr), {{"Path", "…"}, {"Signed by", "–"}, {"User", "–"}}, std::nullopt},
        {record("/usr/lib/firefox/firefox", "org.mozilla.firefox", "43AQ936H96", "Developer ID Application: Mozilla", "ann"),
         {{"Path", "/usr/lib/firefox/firefox"},
          {"Code ID", "43AQ936H96/org.mozilla.firefox"},
          {"Signed by", "Developer ID Application: Mozilla"},
          {"User", "ann"}},
         q("/usr/lib/firefox/firefox")},
        {record("/bin/curl", "curl", nullptr, "Not signed", "root"),
         {{"Path", "/bin/curl"}, {"Code ID", "curl"}, {"Signed by", "Not signed"}, {"User", "root"}},
         q("/bin/curl")},
        {record("Unknown", nullptr, "TEAM", nullptr, nullptr), {{"Path", "Unknown"}, {"Signed by", "–"}, {"User", "–"}},
         std::nullopt},
    };
    for (const Case& c : cases) {
        // A missing record is handed over as a null pointer, and must give the same rows as the
        // placeholder record.
        const dt::ProcessBlock block = dt::processBlock(c.record ? &*c.record : nullptr);
        EXPECT_EQ(block.rows, c.rows) << (c.record ? c.record->path.toStdString() : "no record");
        EXPECT_EQ(block.finderPath, c.finder);
    }
}

// Name and Address are always expected, with a dash for a missing name; the other rows depend on
// what is known. A place adds Run by and Location, a recorded use adds the protocol, ports and
// times, and counted bytes add Received and Sent. An empty place adds nothing.
TEST(InspectorDetail, ServerRows) {
    // Passed in explicitly so that the expected times, sizes and country names do not depend on
    // the locale of the machine running the test.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const ServerInfo google = info("fra16s52-in-f14.1e100.net", "AS15169 Google LLC", "Frankfurt", "DE");
    const ServerInfo bare = info(nullptr, nullptr, nullptr, nullptr);
    // Listed out of order on purpose: the Ports row has to come out in numeric order, 80 before
    // 443, not as text would sort.
    const ServerUse used = use("142.250.74.46", {8080, 443, 5228, 80});
    struct Case {
        const char* name;
        const ServerInfo* info;
        const ServerUse* use;
        TrafficBucket bytes;
        Rows rows;
    };
    // The first number of a bucket is the received bytes, the second the sent ones. With {0, 0}
    // both rows are left out, but {0, 1} shows both, the zero as "Zero KB". Sizes are decimal:
    // 2'400'000 bytes read "2.4 MB". The network number in front of the operator is dropped, so
    // "AS15169 Google LLC" becomes "Google LLC".
    const std::vector<Case> cases{
        {nullptr, nullptr, nullptr, {}, {{"Name", "–"}, {"Address", "142.250.74.46"}}},
        {nullptr, &bare, nullptr, {0, 0}, {{"Name", "–"}, {"Address", "142.250.74.46"}}},
        {"fra16s52-in-f14.1e100.net", &google, nullptr, {0, 1},
         {{"Name", "fra16s52-in-f14.1e100.net"},
          {"Address", "142.250.74.46"},
          {"Run by", "Google LLC"},
          {"Location", "Frankfurt, Germany"},
          {"Received", "Zero KB"},
          {"Sent", "1 byte"}}},
        {nullptr, nullptr, &used, {2'400'000, 56'000},
         {{"Name", "–"},
          {"Address", "142.250.74.46"},
          {"Protocol", "TCP"},
          {"Ports", "80, 443, 5228, 8080"},
          {"First seen", "3:04:05 PM"},
          {"Last seen", "4:04:05 PM"},
          {"Received", "2.4 MB"},
          {"Sent", "56 KB"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dt::serverRows({q("142.250.74.46"), text(c.name), c.info, c.use, c.bytes, english}), c.rows);
    // The same time reads "3:04:05 PM" in the American rows above; the clock style comes from the
    // locale.
    EXPECT_EQ(dt::timeOfDayText(QTime(15, 4, 5), QLocale(QLocale::German, QLocale::Germany)), q("15:04:05"));
}

// The first argument of blockHelp is whether the server is blocked now, the second whether a
// password will be asked for. Unblocking has nothing to explain except the password, so without
// one its help is empty.
TEST(InspectorDetail, BlockButtonsAndTheirCommands) {
    EXPECT_EQ(dt::blockLabel(true), q("Unblock this server"));
    EXPECT_EQ(dt::blockHelp(true, true), q("Asks for your password"));
    EXPECT_EQ(dt::blockLabel(false), q("Block this server"));
    EXPECT_EQ(dt::blockHelp(false, true), q("Stops this Mac from talking to this address, for every app. Asks for "
                                            "your password; lasts until the Mac restarts."));
    // As root nothing asks for a password.
    EXPECT_EQ(dt::blockHelp(true, false), QString());
    EXPECT_EQ(dt::blockHelp(false, false),
              q("Stops this Mac from talking to this address, for every app. Lasts until the Mac restarts."));

    struct Case {
        const char* ip;
        bool blocked;
        QStringList calls;
    };
    // The calls are compared in order: the rule is changed first and applied second, with the
    // message for the user. The last two addresses, one with a zone and one in brackets, must
    // leave the book untouched, so neither a rule nor a message is produced for them.
    const std::vector<Case> cases{
        {"203.0.113.7", true, {q("unblock 203.0.113.7"), q("apply Unblocked 203.0.113.7.")}},
        {"203.0.113.7", false,
         {q("addRule 203.0.113.7 | Blocked from the Network Inspector | deny"), q("apply Blocked 203.0.113.7.")}},
        {"2001:db8::1", false,
         {q("addRule 2001:db8::1 | Blocked from the Network Inspector | deny"), q("apply Blocked 2001:db8::1.")}},
        {"fe80::1%en0", false, {}},
        {"[2001:db8::1]", false, {}},
    };
    for (const Case& c : cases) {
        // A new book for each case, because the calls pile up in it.
        test::RecordingBook book;
        dt::toggleServerBlock(book, q(c.ip), c.blocked);
        EXPECT_EQ(book.calls, c.calls) << c.ip;
    }

    // Without a host name there is no domain to block, so no offer is made at all.
    EXPECT_FALSE(dt::domainBlock(std::nullopt, true));
    struct Named {
        const char* name;
        const char* domain;
    };
    for (const Named& n : {Named{"fra16s52-in-f14.1e100.net", "1e100.net"}, Named{"www.news.bbc.co.uk", "bbc.co.uk"},
                           Named{"localhost", "localhost"}}) {
        const std::optional<dt::DomainBlock> b = dt::domainBlock(q(n.name), true);
        // The lines below dereference the result, so a missing one has to end the test here.
        ASSERT_TRUE(b) << n.name;
        EXPECT_EQ(b->domain, q(n.domain));
        EXPECT_EQ(b->label, q("Block all of ") + q(n.domain));
        EXPECT_EQ(b->help, q("Blocks ") + q(n.domain) +
                               q(" and its subdomains for every app. Asks for your password; stays after a restart."));
        EXPECT_EQ(dt::domainBlock(q(n.name), false)->help,
                  q("Blocks ") + q(n.domain) + q(" and its subdomains for every app. Stays after a restart."));
    }
    test::RecordingBook book;
    dt::blockDomain(book, q("bbc.co.uk"));
    EXPECT_EQ(book.calls, (QStringList{q("addRule bbc.co.uk | Blocked from the Network Inspector | deny"),
                                       q("apply Blocked bbc.co.uk.")}));
    // This book still records the addRule call it turns down, which is why one entry is expected
    // and not none.
    test::RecordingBook refusing;
    refusing.takesRules = false;
    dt::blockDomain(refusing, q("bbc.co.uk"));
    EXPECT_EQ(refusing.calls, QStringList{q("addRule bbc.co.uk | Blocked from the Network Inspector | deny")})
        << "no apply, so no \"Blocked …\" for a block never made";
}

TEST(InspectorDetail, DomainAndConnectionsRows) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // The first two servers share an operator and a country but not a city, the third has a
    // country without a city, and the last has no entry in places. The groups below hold pointers
    // to these locals.
    const ServerUse a = use("142.250.74.46"), b = use("142.250.74.78"), c = use("151.101.1.1"), d = use("10.0.0.2");
    const std::map<QString, ServerInfo> places{
        {q("142.250.74.46"), info(nullptr, "AS15169 Google LLC", "Frankfurt", "DE")},
        {q("142.250.74.78"), info(nullptr, "AS15169 Google LLC", "Berlin", "DE")},
        {q("151.101.1.1"), info(nullptr, "AS54113 Fastly, Inc.", nullptr, "US")},
    };
    // Equal values are merged: two servers of one operator give "Google LLC" once. Locations are
    // sorted, Berlin before Frankfurt although a comes first, and each stands on a line of its
    // own.
    EXPECT_EQ(dt::domainRows({q("1e100.net"), {&a, &b}}, places, english),
              (Rows{{"Servers", "2"}, {"Run by", "Google LLC"}, {"Locations", "Berlin, Germany\nFrankfurt, Germany"}}));
    EXPECT_EQ(dt::domainRows({q("example.org"), {&d}}, places, english), (Rows{{"Servers", "1"}}))
        << "nothing looked up yet: only the count";
    EXPECT_EQ(dt::domainTitle(q("1e100.net")), q("Domain: 1e100.net"));
    EXPECT_EQ(dt::domainNote(), q("Click a server under the domain for its details."));

    // The number of domains is passed in, while servers and countries are worked out from the
    // list. Four servers give two countries here: Germany counts once for a and b, and d has no
    // known place.
    EXPECT_EQ(dt::connectionsRows({&c, &a, &d, &b}, 3, places, english),
              (Rows{{"Servers", "4"}, {"Domains", "3"}, {"Countries", "Germany, United States"}}));
    // With no country known the row is left out, not shown empty.
    EXPECT_EQ(dt::connectionsRows({&d}, 1, places, english), (Rows{{"Servers", "1"}, {"Domains", "1"}}));
    // The processes named as the platform's traffic source names them.
    EXPECT_EQ(dt::connectionsNote(q("proc:mDNSResponder"), q("macOS services")),
              q("Server addresses of macOS services need an admin password to see."));
    EXPECT_EQ(dt::connectionsNote(q("proc:systemd-resolved"), q("other users' processes")),
              q("Server addresses of other users' processes need an admin password to see."));
    // The password note needs both conditions: an id starting with "proc:" and a text naming whose
    // servers are hidden. This case lacks the first, the next one the second, and both get the
    // ordinary hint.
    EXPECT_EQ(dt::connectionsNote(q("org.mozilla.firefox"), q("other users' processes")),
              q("Click a domain on the left to see its servers on the map."));
    EXPECT_EQ(dt::connectionsNote(q("proc:systemd-resolved"), QString()),
              q("Click a domain on the left to see its servers on the map."))
        << "as root every process's servers are shown";
}

namespace {

// Firefox with two Google servers (one with counted bytes), a Fastly one and one on
// the local network; the inspector over the test's own monitor, traces and history.
struct PaneScene : test::InspectorScene {
    // What the hooked presenter asked for, oldest first. Nothing is really blocked.
    QStringList actions;
    test::FakeFileReveal reveal;

    // Only the id can be chosen; the name stays "Firefox" even for a "proc:" id. Everything is
    // keyed by that id, so the history, bytes and process details belong to the same app whichever
    // id a test picks.
    explicit PaneScene(const char* appID = "org.mozilla.firefox") {
        NetApp firefox;
        firefox.id = q(appID);
        firefox.name = q("Firefox");
        firefox.totalUp = 1'234'000;
        firefox.totalDown = 56'780'000;
        monitor->setApps({firefox});
        NetworkMonitor::History h;
        // Keyed by app first and by address second, so each address can appear once per app.
        for (const ServerUse& u : {use("142.250.74.46", {443, 80, 5228}), use("142.250.74.78"), use("151.101.1.1"),
                                   use("192.168.1.10", {53})})
            h[firefox.id][u.ip] = u;
        monitor->setHistory(h);
        monitor->setServerInfo(
            {{q("142.250.74.46"), info("fra16s52-in-f14.1e100.net", "AS15169 Google LLC", "Frankfurt", "DE")},
             {q("142.250.74.78"), info("fra16s53-in-f14.1e100.net", "AS15169 Google LLC", "Berlin", "DE")},
             {q("151.101.1.1"), info(nullptr, "AS54113 Fastly, Inc.", "San Francisco", "US")}});
        // Only this one address has counted bytes, so only its details can show Received and Sent.
        monitor->setServerBytes({{firefox.id, {{q("142.250.74.46"), TrafficBucket{2'400'000, 56'000}}}}});
        monitor->setProcessDetails({{firefox.id, ProcessDetails{q("/usr/lib/firefox/firefox"), q("org.mozilla.firefox"),
                                                                 std::nullopt, q("Not signed"), q("ann")}}});
        settle();
    }
    // Kept out of the constructor so that a test can look at the pane before an app is chosen. It
    // takes the first app of the monitor, so the list must not be empty.
    void inspect() {
        model.setInspectedAppIDText(monitor->apps().front().id);
        settle();
    }
    // The callbacks keep a pointer to this scene, and the presenter is given one to reveal, so the
    // scene must outlive the presenter's use of them. Tests declare the scene first, which
    // destroys it last. The flag is the state before the click: a server already blocked is
    // recorded as "unblock".
    void hook(InspectorDetailPresenter& p) {
        p.setActions({[this](const QString& ip, bool blocked) { actions << ip + (blocked ? q(" unblock") : q(" block")); },
                      [this](const QString& domain) { actions << q("domain ") + domain; }, &reveal});
    }
};

// Keeps the labels in row order and drops the values, for tests that care which rows appear and
// not what they say.
QStringList labelsOf(const QVariantList& rows) {
    QStringList out;
    for (const QVariant& r : rows) out << r.toMap().value(q("label")).toString();
    return out;
}

} // namespace

// One presenter is taken through the whole life of a selection: no app, the app alone, a domain, a
// public server, a local one and one the app never used. Each step starts from the state the
// previous one left, so the order matters.
TEST(InspectorDetailPresenter, FollowsTheSelectionsAndActsOnWhatItShows) {
    PaneScene s;
    InspectorDetailPresenter p;
    s.hook(p);
    p.setInspector(&s.model);
    EXPECT_FALSE(p.hasApp());
    EXPECT_EQ(p.section(), QString());

    s.inspect();
    ASSERT_TRUE(p.hasApp());
    EXPECT_EQ(p.appName(), q("Firefox"));
    // Sent is the app's totalUp and received its totalDown: 1'234'000 bytes round to "1.2 MB" and
    // 56'780'000 to "56.8 MB".
    EXPECT_EQ(p.sentText(), q("1.2 MB"));
    EXPECT_EQ(p.receivedText(), q("56.8 MB"));
    EXPECT_EQ(labelsOf(p.processRows()), (QStringList{"Path", "Code ID", "Signed by", "User"}));
    // Must hold before the call below, which is then expected to pass on exactly the path from the
    // process details.
    ASSERT_TRUE(p.canShowInFinder());
    p.showInFinder();
    EXPECT_EQ(s.reveal.requests, QList<QStringList>{{q("/usr/lib/firefox/firefox")}});
    EXPECT_EQ(p.section(), q("connections"));
    EXPECT_EQ(p.sectionTitle(), q("Connections"));
    EXPECT_EQ(labelsOf(p.sectionRows()), (QStringList{"Servers", "Domains", "Countries"}));

    s.model.setSelectedDomain(q("1e100.net"));
    EXPECT_EQ(p.section(), q("domain"));
    EXPECT_EQ(p.sectionTitle(), q("Domain: 1e100.net"));
    // The history carries the fixed times of use(), so the filter for current activity leaves none
    // of its servers.
    s.model.setActivity(ActivityFilter::now);
    EXPECT_EQ(p.section(), q("connections")) << "the servers left the activity window, and the domain with them";
    s.model.setActivity(ActivityFilter::all);

    s.model.setSelectedServer(q("142.250.74.46"));
    EXPECT_EQ(p.section(), q("server")) << "a server wins over the domain";
    // The fullest list there is, as this server has a name, a place, a recorded use and counted
    // bytes.
    EXPECT_EQ(labelsOf(p.sectionRows()), (QStringList{"Name", "Address", "Run by", "Location", "Protocol", "Ports",
                                                      "First seen", "Last seen", "Received", "Sent"}));
    EXPECT_TRUE(p.serverIsPublic());
    EXPECT_EQ(p.blockLabel(), q("Block this server"));
    EXPECT_EQ(p.domainBlockLabel(), q("Block all of 1e100.net"));
    p.toggleServerBlock();
    p.blockDomain();
    // The hooked actions only write down what was asked and change no state, so the block is fed
    // to the monitor by hand. The presenter has to pick it up before the next toggle, or that one
    // would ask for "block" again.
    s.monitor->setBlocked({q("142.250.74.46")});
    s.settle();
    EXPECT_EQ(p.blockLabel(), q("Unblock this server"));
    p.toggleServerBlock();
    EXPECT_EQ(s.actions, (QStringList{q("142.250.74.46 block"), q("domain 1e100.net"), q("142.250.74.46 unblock")}));

    s.model.setSelectedServer(q("192.168.1.10"));
    EXPECT_FALSE(p.serverIsPublic()) << "no route to trace on the local network";
    EXPECT_EQ(p.domainBlockLabel(), QString());
    // Neither a place nor bytes are known for this address, so Run by, Location, Received and Sent
    // are missing, while its recorded use still gives the protocol, ports and times.
    EXPECT_EQ(labelsOf(p.sectionRows()), (QStringList{"Name", "Address", "Protocol", "Ports", "First seen", "Last seen"}));
    s.model.setSelectedServer(q("203.0.113.9"));
    EXPECT_EQ(labelsOf(p.sectionRows()), (QStringList{"Name", "Address"})) << "a server the app never used";

    // The spy is created only now, so the signals of all the selections above do not count. The
    // download rate does change in the monitor, but no part of the pane shows it.
    QSignalSpy changed(&p, &InspectorDetailPresenter::changed);
    s.monitor->setTotalDownPerSec(5000);
    s.settle();
    EXPECT_EQ(changed.count(), 0) << "a change the pane does not show leaves the view alone";
}

// Servers without a name are grouped under "IP Addresses", which is no domain: where no
// name is ever learnt, the app has used no domain at all.
TEST(InspectorDetailPresenter, CountsOnlyNamedDomains) {
    struct Case {
        const char* what;
        bool named;
        const char* domains;
    };
    // With names, the two Google servers make one domain and the two nameless servers add none,
    // which gives "1". Without names all four servers are nameless and the count is "0".
    for (const Case& c : {Case{"names learnt", true, "1"}, Case{"no name ever learnt", false, "0"}}) {
        PaneScene s;
        if (!c.named) {
            // A copy is edited and set again as a whole. Only the host names go; operators and
            // places stay, so the names alone make the difference.
            NetworkMonitor::InfoByAddress places = s.monitor->serverInfo();
            for (auto& [ip, place] : places) place.hostname.reset();
            s.monitor->setServerInfo(places);
        }
        InspectorDetailPresenter p;
        p.setInspector(&s.model);
        // Also settles the scene, so the changed server info needs no settle() of its own.
        s.inspect();
        // Starts out empty, so a missing Domains row fails the comparison instead of passing as
        // "0".
        QString domains;
        for (const QVariant& r : p.sectionRows())
            if (r.toMap().value(q("label")) == q("Domains")) domains = r.toMap().value(q("value")).toString();
        EXPECT_EQ(domains, q(c.domains)) << c.what;
    }
}

// Run as root, the app sees every process's servers and blocks without a prompt: the
// pane says neither that an admin password is needed nor that Block asks for one.
TEST(InspectorDetailPresenter, AsRootNothingNeedsAPassword) {
    // A "proc:" id is needed here: for an ordinary app the password note would not appear anyway,
    // and the test would prove nothing.
    PaneScene s("proc:systemd-resolved");
    // Both settings are changed before the presenter is attached. The first governs the note about
    // hidden servers, the second the help of the block buttons.
    s.network.traffic.hidden.clear();
    s.network.admin.asksPassword = false;
    InspectorDetailPresenter p;
    p.setInspector(&s.model);
    s.inspect();
    EXPECT_EQ(p.sectionNote(), q("Click a domain on the left to see its servers on the map."));
    s.model.setSelectedServer(q("142.250.74.46"));
    EXPECT_EQ(p.blockHelp(), q("Stops this Mac from talking to this address, for every app. Lasts until the Mac restarts."));
    EXPECT_EQ(p.domainBlockHelp(), q("Blocks 1e100.net and its subdomains for every app. Stays after a restart."));
    s.monitor->setBlocked({q("142.250.74.46")});
    s.settle();
    // Once the server is blocked, the only thing left to say would be the password, so the help is
    // empty.
    EXPECT_EQ(p.blockHelp(), QString());
}

TEST(InspectorDetailPresenter, AProcessWithoutAnApp) {
    PaneScene s("proc:mDNSResponder");
    // Clears the details that the scene filled in; with a real path still there, the process could
    // be shown in the file manager.
    s.monitor->setProcessDetails({});
    s.settle();
    InspectorDetailPresenter p;
    p.setInspector(&s.model);
    s.inspect();
    EXPECT_EQ(p.iconSource(), QString()) << "the gear";
    EXPECT_FALSE(p.canShowInFinder());
    EXPECT_EQ(p.sectionNote(), q("Server addresses of other users' processes need an admin password to see."));
    // The processes are named as the monitor's traffic source names them (macOS's: its services).
    s.network.traffic.hidden = q("macOS services");
    // The text above is a plain assignment that signals nothing, so a second presenter is attached
    // to read it afresh.
    InspectorDetailPresenter mac;
    mac.setInspector(&s.model);
    EXPECT_EQ(mac.sectionNote(), q("Server addresses of macOS services need an admin password to see."));
}

// The pane in a window, light and dark: no app, a server, a domain, the connections.
// It has no Geek-only parts (the whole inspector is Geek mode's).
TEST(InspectorDetailPaneView, ScreensOfEverySection) {
    for (bool dark : {false, true}) {
        // Set before any harness is created, so each pane is loaded in the right colours from the
        // start.
        test::ViewHarness::setDark(dark);
        const QString suffix = dark ? q("-dark") : q("-light");
        // Which of the route views' slots would load them: a public server's, the connections'.
        auto shot = [&](PaneScene& s, const QString& name, const QStringList& shown, const QStringList& hidden,
                        std::pair<bool, bool> routeSlots = {false, false}) {
            // A new harness for each picture, destroyed at the end of the call and so before the
            // scene whose model the pane points to.
            test::ViewHarness h;
            QQuickItem* pane = h.load(q("network/InspectorDetailPane.qml"),
                                      {{q("inspector"), QVariant::fromValue<QObject*>(&s.model)}}, QSize(340, 760));
            // Returns from the lambda only: a pane that fails to load ends this picture, and the
            // remaining sections are still tried.
            ASSERT_NE(pane, nullptr) << h.warnings().join('\n').toStdString();
            test::settleFrame(h);
            for (const QString& t : shown) EXPECT_TRUE(h.findText(t)) << name.toStdString() << ": " << t.toStdString();
            for (const QString& t : hidden) EXPECT_FALSE(h.findText(t)) << name.toStdString() << ": " << t.toStdString();
            // Checked for each picture, also where both slots are expected to be off, so a route
            // view loaded in the wrong section is caught.
            EXPECT_EQ(h.findObject(q("singleRouteSlot"))->property("active").toBool(), routeSlots.first) << name.toStdString();
            EXPECT_EQ(h.findObject(q("traceAllSlot"))->property("active").toBool(), routeSlots.second) << name.toStdString();
            h.screenshot(q("InspectorDetailPane-") + name + suffix);
            EXPECT_TRUE(h.warnings().isEmpty()) << h.warnings().join('\n').toStdString();
        };
        {
            // The monitor does have the app, but inspect() is not called, so even its name must
            // not show up.
            PaneScene s;
            shot(s, q("noapp"), {q("Pick an app on the left to see where it connects.")},
                 {q("Process"), q("Firefox"), q("Connections")});
        }
        {
            PaneScene s;
            s.inspect();
            s.model.setSelectedServer(q("142.250.74.46"));
            shot(s, q("server"),
                 {q("Firefox"), q("1.2 MB"), q("56.8 MB"), q("Process"), q("Show in the file manager"), q("Server"),
                  q("Google LLC"), q("80, 443, 5228"), q("Block this server"), q("Block all of 1e100.net")},
                 {q("Pick an app on the left to see where it connects."), q("Connections")}, {true, false});
        }
        {
            PaneScene s;
            s.inspect();
            // A local address can be blocked but not traced, so both route slots stay off. The
            // dash looked for is the Name row's, since the signer and user of this app are known.
            s.model.setSelectedServer(q("192.168.1.10"));
            s.monitor->setBlocked({q("192.168.1.10")});
            shot(s, q("private"), {q("Unblock this server"), q("–")}, {q("Block all of 1e100.net")});
        }
        {
            PaneScene s;
            s.inspect();
            // Both Google servers are in this domain, so their two cities appear in one text. No
            // single server is selected and the connections are not shown, so neither slot is
            // active.
            s.model.setSelectedDomain(q("1e100.net"));
            shot(s, q("domain"),
                 {q("Domain: 1e100.net"), q("Berlin, Germany\nFrankfurt, Germany"),
                  q("Click a server under the domain for its details.")},
                 {q("Block this server")});
        }
        {
            // Nothing is selected beyond the app, and this is the one section that loads the slot
            // for tracing all servers. The local server has no known country and adds nothing to
            // the two listed.
            PaneScene s;
            s.inspect();
            shot(s, q("connections"),
                 {q("Connections"), q("Germany, United States"),
                  q("Click a domain on the left to see its servers on the map.")},
                 {q("Block this server"), q("Domain: 1e100.net")}, {false, true});
        }
    }
}

// The route views come and go as the selection moves and as the app leaves the list; a slot whose view has just
// gone must not read it.
TEST(InspectorDetailPaneView, RouteSlotsComeAndGoWithoutWarnings) {
    PaneScene s;
    s.inspect();
    s.model.setSelectedServer(q("142.250.74.46"));
    test::ViewHarness h;
    QQuickItem* pane = h.load(q("network/InspectorDetailPane.qml"),
                              {{q("inspector"), QVariant::fromValue<QObject*>(&s.model)}}, QSize(340, 760));
    ASSERT_NE(pane, nullptr) << h.warnings().join('\n').toStdString();
    test::settleFrame(h);
    // The route view has to be loaded at the start, otherwise the first step below would take
    // nothing away.
    ASSERT_TRUE(h.findObject(q("singleRouteSlot"))->property("active").toBool());
    // Starting from a public server, the steps go to the connections, back, to a local server that
    // has no route view, and back again. The single route's slot thus goes off and on twice and
    // ends up on, so the app is removed below while that view is loaded.
    for (const char* server : {"", "142.250.74.46", "192.168.1.10", "142.250.74.46"}) {
        s.model.setSelectedServer(q(server));
        s.settle();
        // Each selection is drawn before the next replaces it; otherwise a view might never be
        // loaded and its removal not be tested.
        test::settleFrame(h);
    }
    // Empties the list while the server is still selected, so the pane loses its app and its route
    // view together.
    s.monitor->setApps({});
    s.settle();
    test::settleFrame(h);
    // Read once at the end, since the harness has gathered the warnings of all the steps.
    EXPECT_TRUE(h.warnings().isEmpty()) << h.warnings().join('\n').toStdString();
}
