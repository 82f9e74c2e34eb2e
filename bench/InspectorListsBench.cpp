// One recompute of the Network Inspector's list model, as after each 2 s sample while
// the window is open: the visible apps, the inspected app's domain groups, servers,
// addresses and byte sums, and the list grouped by domain and by country; over a real
// monitor that was handed the servers, names and places (and so keeps its address index).
#include "network/NetworkMonitor.h"
#include "network/RuleBookTestAccess.h"
#include "support/ImmediateQueues.h"
#include "ui/network/InspectorLists.h"

#include <benchmark/benchmark.h>

using namespace tavimo;

namespace {

// Local time, as the monitor's clock stamps the servers it sees.
const QDateTime kNow(QDate(2026, 3, 2), QTime(10, 0));

// `apps` apps of `servers` servers each, every app with its own addresses; a third of
// the addresses with a reverse-DNS name over 50 domains, a third with a place, and
// counted bytes for each; seen over the last two hours.
struct InspectorLoad : test::RuleBookFixture {
    void TestBody() override {}

    std::vector<NetApp> apps;
    std::map<QString, std::map<QString, ServerUse>> history;
    std::map<QString, ServerInfo> info;
    std::map<QString, QString> names;
    std::map<QString, std::map<QString, TrafficBucket>> bytes;
    std::unique_ptr<NetworkMonitor> monitor;

    InspectorLoad(int appCount, int serverCount) {
        static const char* countries[] = {"US", "DE", "FR", "JP", "GB", "NL", "SE", "BR"};
        for (int a = 0; a < appCount; ++a) {
            NetApp app;
            app.id = QStringLiteral("org.example.app%1").arg(a);
            app.name = QStringLiteral("App %1").arg(a);
            app.downPerSec = a % 3 == 0 ? 100 : 0;
            apps.push_back(app);
            auto& servers = history[app.id];
            auto& counted = bytes[app.id];
            for (int s = 0; s < serverCount; ++s) {
                const int n = a * serverCount + s;
                const QString ip = QStringLiteral("%1.%2.%3.%4").arg(11 + n / 16'000'000).arg(n / 65536 % 250).arg(n / 256 % 256).arg(n % 256);
                servers[ip] = ServerUse{ip, QStringLiteral("TCP"), {443}, kNow.addSecs(-7200), kNow.addSecs(-(n % 7200))};
                counted[ip] = {n * 10ll, n * 2ll};
                if (n % 3 == 0) names[ip] = QStringLiteral("edge%1.cdn%2.example.com").arg(n).arg(n % 50);
                if (n % 3 == 1) {
                    ServerInfo i;
                    i.hostname = QStringLiteral("host%1.provider%2.net").arg(n).arg(n % 40);
                    i.countryCode = QString::fromLatin1(countries[n % 8]);
                    info[ip] = i;
                }
            }
        }
        // The monitor learns the names as from its reverse lookups, the places as from
        // its geolocation answers, and the servers as from its samples.
        NetworkMonitor::Lookups lookups;
        lookups.queues = test::immediateQueues();
        lookups.nameQueue = [](std::function<void()> work) { work(); };
        lookups.reverseLookup = [this](const QString& ip) -> std::optional<QString> { return names.at(ip); };
        monitor = std::make_unique<NetworkMonitor>(defaults, clock, std::move(lookups));
        QStringList batch;
        for (const auto& entry : names) {
            batch << entry.first;
            if (batch.size() == 40) {
                monitor->resolveNames(batch);
                batch.clear();
            }
        }
        monitor->resolveNames(batch);
        monitor->setServerInfo(info);
        monitor->setHistory(history);
        monitor->setApps(apps);
        monitor->setServerBytes(bytes);
        if (monitor->hostNames() != names) throw std::logic_error("the monitor did not learn every name");
    }
    InspectorSources sources() const {
        const NetworkMonitor& m = *monitor;
        return {m.apps(),       m.history(), m.serverInfo(), m.hostNames(), m.serverBytes(),
                kNow,           [](const QString&) { return std::int64_t(0); },
                QLocale(),      &m.serverIndex()};
    }
};

void recompute(benchmark::State& state, const InspectorLoad& load, InspectorGrouping grouping) {
    const InspectorSources s = load.sources();
    const QString inspected = load.apps.front().id;
    for (auto _ : state) {
        const auto visible = inspector::visibleApps(s, ActivityFilter::hour, QString());
        const auto servers = inspector::servers(s, inspected, ActivityFilter::hour);
        const auto domains = inspector::domainGroups(s, inspected, ActivityFilter::hour);
        const auto sums = inspector::traffic(s, inspected, servers);
        const QStringList addresses = inspector::sortedAddresses(servers);
        const auto groups = inspector::topGroups(s, visible, ActivityFilter::hour, grouping);
        benchmark::DoNotOptimize(visible.size() + domains.size() + groups.size() + addresses.size());
        benchmark::DoNotOptimize(sums);
    }
}

void BM_InspectorRecompute_300Apps200Servers(benchmark::State& state) {
    static const InspectorLoad load(300, 200);
    recompute(state, load, InspectorGrouping(state.range(0)));
}
BENCHMARK(BM_InspectorRecompute_300Apps200Servers)
    ->Arg(int(InspectorGrouping::app))
    ->Arg(int(InspectorGrouping::domain))
    ->Arg(int(InspectorGrouping::country))
    ->Unit(benchmark::kMillisecond);

void BM_InspectorRecompute_1App5000Servers(benchmark::State& state) {
    static const InspectorLoad load(1, 5000);
    recompute(state, load, InspectorGrouping(state.range(0)));
}
BENCHMARK(BM_InspectorRecompute_1App5000Servers)
    ->Arg(int(InspectorGrouping::app))
    ->Arg(int(InspectorGrouping::domain))
    ->Arg(int(InspectorGrouping::country))
    ->Unit(benchmark::kMillisecond);

} // namespace
