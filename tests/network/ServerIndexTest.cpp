#include "MonitorFakes.h"
#include "RuleBookTestAccess.h"
#include "ServerIndexText.h"
#include "network/TrafficHistory.h"
#include "support/ImmediateQueues.h"
#include "support/TestText.h"

using namespace tavimo;

namespace {

NetConnection tcp(const char* ip) {
    return {QString::fromLatin1(ip), 443, QStringLiteral("TCP"), QStringLiteral("ESTABLISHED"), std::nullopt};
}

// A monitor over fakes whose name lookups wait until the test runs them.
struct ServerIndexTest : test::RuleBookFixture, test::MonitorFakes {
    std::unique_ptr<RuleBook> book = makeBook();
    TrafficHistory history{clock, dir.file(QStringLiteral("traffic.json")), {[](auto) {}, {}, {}}};
    std::vector<std::function<void()>> lookups;
    std::map<QString, QString> names;
    std::unique_ptr<NetworkMonitor> monitor;

    ServerIndexTest() {
        NetworkMonitor::Lookups l;
        l.queues = test::immediateQueues();
        l.nameQueue = [this](std::function<void()> work) { lookups.push_back(std::move(work)); };
        l.reverseLookup = [this](const QString& address) -> std::optional<QString> {
            const auto found = names.find(address);
            return found == names.end() ? std::nullopt : std::optional<QString>(found->second);
        };
        monitor = std::make_unique<NetworkMonitor>(defaults, clock, std::move(l), services(history, *book));
    }
    void runLookups() {
        auto work = std::move(lookups);
        lookups.clear();
        for (auto& w : work) w();
    }
    void merge(const NetworkMonitor::Connections& open) {
        NetworkMonitor::AppBytes bytes;
        for (const auto& entry : open) bytes[entry.first] = {QStringLiteral("app%1").arg(entry.first), 0, 0};
        monitor->merge(bytes, open);
    }
    QString seen() const { return QString::number(clock.now().toMSecsSinceEpoch()); }
};

} // namespace

// Every way the history and the name tables change leaves the kept index as one built
// afresh: servers merged (new, seen again, out of address order, a new app), reverse
// names arriving, places replaced as a whole, the history replaced as a whole.
TEST_F(ServerIndexTest, TheKeptIndexFollowsEveryChangeOfTheHistoryAndTheNames) {
    merge({{1, {tcp("203.0.113.9"), tcp("192.168.1.2")}}});
    const QString first = seen();
    EXPECT_EQ(test::keptIndex(*monitor),
              (QStringList{q("proc:app1 192.168.1.2 ") + first + q(" - here"),
                           q("proc:app1 203.0.113.9 ") + first + q(" - -")}));

    names[q("203.0.113.9")] = q("edge.Example.com");
    names[q("198.51.100.7")] = q("cdn.shop.co.uk");
    runLookups();  // a name for an address already listed
    clock.advance(2);
    merge({{1, {tcp("203.0.113.9"), tcp("10.0.0.1")}}, {2, {tcp("198.51.100.7")}}});
    runLookups();  // a name for an address listed in this very pass
    const QString second = seen();
    EXPECT_EQ(test::keptIndex(*monitor),
              (QStringList{q("proc:app1 10.0.0.1 ") + second + q(" - here"),
                           q("proc:app1 192.168.1.2 ") + first + q(" - here"),
                           q("proc:app1 203.0.113.9 ") + second + q(" example.com -"),
                           q("proc:app2 198.51.100.7 ") + second + q(" shop.co.uk -")}));

    ServerInfo place;
    place.hostname = q("geo.example.net");
    place.countryCode = q("DE");
    monitor->setServerInfo({{q("192.168.1.2"), place}, {q("198.51.100.7"), place}});
    EXPECT_EQ(test::keptIndex(*monitor).filter(q("DE")).size(), 1);  // a private address stays here

    NetworkMonitor::History replaced;
    replaced[q("other")][q("198.51.100.7")] = ServerUse{q("198.51.100.7"), q("UDP"), {53}, clock.now(), clock.now()};
    monitor->setHistory(replaced);
    EXPECT_EQ(test::keptIndex(*monitor), QStringList{q("other 198.51.100.7 ") + seen() + q(" shop.co.uk DE")});
}
