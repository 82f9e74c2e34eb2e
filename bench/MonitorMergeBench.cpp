// The main-thread share of network sampling: one merge of a large sample, and the copy a
// background save of the traffic history takes before it leaves the main thread.
#include "network/MonitorFakes.h"
#include "network/NetworkMonitor.h"
#include "network/RuleBookTestAccess.h"
#include "network/TrafficHistory.h"

#include <benchmark/benchmark.h>

using namespace tavimo;

namespace {

QString address(int i) { return QStringLiteral("198.51.%1.%2").arg(i / 250).arg(i % 250 + 1); }

// 500 processes of 100 apps, 5000 connections to 2500 servers, 1000 rules in force
// (half addresses, half domains with two resolved addresses each).
struct MergeLoad : test::RuleBookFixture, test::MonitorFakes {
    void TestBody() override {}

    std::unique_ptr<RuleBook> book = makeBook();
    TrafficHistory history{clock, dir.file(QStringLiteral("traffic.json")), {[](auto) {}, {}, {}}};
    std::unique_ptr<NetworkMonitor> monitor;
    NetworkMonitor::AppBytes bytes;
    std::optional<NetworkMonitor::Connections> connections = NetworkMonitor::Connections();

    MergeLoad() {
        std::vector<NetRule> rules;
        for (int i = 0; i < 1000; ++i) {
            NetRule rule;
            rule.id = QUuid::createUuid();
            if (i % 2 == 0) {
                rule.target = QStringLiteral("203.0.113.%1").arg(i / 2 % 250);
            } else {
                rule.kind = NetRule::Kind::domain;
                rule.target = QStringLiteral("blocked%1.example").arg(i);
                rule.resolved = {QStringLiteral("192.0.2.%1").arg(i % 250), QStringLiteral("2001:db8::%1").arg(i)};
            }
            rules.push_back(rule);
        }
        RuleBookTestAccess::putInForce(*book, rules, {});

        NetworkMonitor::Lookups lookups;
        lookups.nameQueue = [](std::function<void()>) {};
        monitor = std::make_unique<NetworkMonitor>(defaults, clock, std::move(lookups), services(history, *book));

        for (int pid = 1000; pid < 1500; ++pid) {
            const int app = pid % 100;
            if (pid < 1100) desktop.apps[pid] = {true, QStringLiteral("org.example.App%1").arg(app), QStringLiteral("App %1").arg(app)};
            processes.add(pid, QByteArray("/usr/bin/helper"), 0, 1000 + app);
            bytes[pid] = {QStringLiteral("helper"), 1'000'000, 100'000};
            for (int c = 0; c < 10; ++c) {
                const int server = (pid * 10 + c) % 2500;
                (*connections)[pid].push_back({address(server), 443 + c, QStringLiteral("TCP"), QStringLiteral("ESTABLISHED"), std::nullopt});
            }
        }
        monitor->merge(bytes, connections);  // the baseline, and every server known
    }
    void grow() {
        for (auto& entry : bytes) {
            entry.second.down += 1500;
            entry.second.up += 200;
        }
        clock.advance(2);
    }
};

void BM_MergeOfALargeSample(benchmark::State& state) {
    MergeLoad load;
    for (auto _ : state) {
        state.PauseTiming();
        load.grow();
        state.ResumeTiming();
        load.monitor->merge(load.bytes, load.connections);
    }
    state.counters["apps"] = double(load.monitor->apps().size());
}
BENCHMARK(BM_MergeOfALargeSample)->Unit(benchmark::kMillisecond);

// 300 keys, each with a full day of minutes and a full week of hours. Timed: the copy
// the save takes, and the next sample's change of one key while the save still holds it.
void BM_BackgroundSaveCopy(benchmark::State& state) {
    test::TempDir dir;
    test::FakeClock clock;
    std::function<void()> pending;  // the save's work, as the pool would hold it
    TrafficHistory history(clock, dir.file(QStringLiteral("traffic.json")),
                           {[&pending](std::function<void()> work) { pending = std::move(work); }, {}, {}});
    for (int key = 0; key < 300; ++key) {
        const QString name = QStringLiteral("org.example.App%1").arg(key);
        for (int minute = 0; minute <= 168 * 60; ++minute)
            if (minute <= 1440 || minute % 60 == 0) history.add(name, 100, 10, clock.now().addSecs(-60 * minute));
    }
    history.prune();
    for (auto _ : state) {
        history.save(false);
        history.add(QStringLiteral("org.example.App1"), 1, 1, clock.now());
        state.PauseTiming();
        pending = nullptr;
        state.ResumeTiming();
    }
    state.counters["minuteBuckets"] = double(history.minutes().begin()->second.size());
    state.counters["hourBuckets"] = double(history.hours().begin()->second.size());
}
BENCHMARK(BM_BackgroundSaveCopy)->Unit(benchmark::kMicrosecond);

} // namespace
