// One redraw of the rules window as after every network sample: the nine filter
// counts, the group counts, the visible rules with the rows on screen, the apply bar and the
// detail pane of a shown rule with the apps that connected to it, over a real rule book
// of 5000 rules and a real monitor whose 300 apps each met 200 servers with cached names.
#include "network/NetworkMonitor.h"
#include "network/RuleBookTestAccess.h"
#include "support/ImmediateQueues.h"
#include "ui/network/RuleListModel.h"
#include "ui/network/RulesViewPresenter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <benchmark/benchmark.h>

using namespace tavimo;

namespace {

constexpr int kRules = 5000;
constexpr int kApps = 300;
constexpr int kServersPerApp = 200;
constexpr int kAddresses = 20000;
// Rows of the list on screen in a window taller than the default 600 points.
constexpr int kShownRows = 25;

QString ruleAddress(int i) { return QStringLiteral("198.%1.%2.%3").arg(i / 62500).arg(i / 250 % 250).arg(i % 250 + 1); }

struct RedrawLoad : test::RuleBookFixture {
    void TestBody() override {}

    std::unique_ptr<RuleBook> book;
    std::unique_ptr<NetworkMonitor> monitor;
    RulesViewPresenter presenter;

    RedrawLoad() {
        std::vector<NetRule> rules;
        for (int i = 0; i < kRules; ++i) {
            NetRule rule;
            rule.id = QUuid::createUuid();
            rule.created = clock.now().addSecs(-qint64(i) * 600);
            rule.enabled = i % 7 != 0;
            rule.allow = i % 11 == 0;
            rule.note = i % 3 ? QStringLiteral("Blocked from the Network Inspector") : QString();
            rule.group = i % 5 == 0 ? QStringLiteral("Group %1").arg(i % 40) : QString();
            if (i % 2 == 0) {
                rule.target = QStringLiteral("203.0.%1.%2").arg(i / 250).arg(i % 250);
            } else {
                rule.kind = NetRule::Kind::domain;
                rule.target = QStringLiteral("tracker%1.example").arg(i);
                rule.resolved = {QStringLiteral("192.0.2.%1").arg(i % 250), QStringLiteral("2001:db8::%1").arg(i)};
            }
            rules.push_back(rule);
        }
        // The rule the pane shows covers no server any app met: every server is looked at.
        NetRule shown;
        shown.id = QUuid::createUuid();
        shown.kind = NetRule::Kind::domain;
        shown.target = QStringLiteral("nowhere.example");
        shown.created = clock.now();
        shown.resolved = {QStringLiteral("192.0.2.1"), QStringLiteral("192.0.2.2")};
        rules.insert(rules.begin() + kRules / 2, shown);
        QJsonArray stored;
        for (const NetRule& rule : rules) stored.append(rule.json());
        store(RuleBook::key, QJsonDocument(stored).toJson());
        book = makeBook();  // the rules as stored are also the rules in force
        for (int i = 0; i < 2000; ++i) book->recordHit(QStringLiteral("203.0.%1.%2").arg(i / 250).arg(i % 250), {}, true);
        // The edited rules: the same, one turned off, so the list shows pending rows.
        book->setEnabled(rules[10].id, !rules[10].enabled);

        NetworkMonitor::Lookups lookups;
        lookups.queues = test::immediateQueues();
        lookups.nameQueue = [](std::function<void()> work) { work(); };
        lookups.reverseLookup = [](const QString& ip) -> std::optional<QString> {
            return QStringLiteral("host-") + QString(ip).replace(u'.', u'-') + QStringLiteral(".cdn.example.org");
        };
        monitor = std::make_unique<NetworkMonitor>(defaults, clock, std::move(lookups));
        std::vector<NetApp> apps;
        NetworkMonitor::History history;
        for (int a = 0; a < kApps; ++a) {
            NetApp app;
            app.id = QStringLiteral("org.example.App%1").arg(a);
            app.name = QStringLiteral("App %1").arg(a);
            for (int s = 0; s < kServersPerApp; ++s) {
                const QString ip = ruleAddress((a * 67 + s) % kAddresses);
                history[app.id][ip] = ServerUse{ip, QStringLiteral("TCP"), {443}, clock.now(), clock.now()};
            }
            apps.push_back(app);
        }
        monitor->setApps(apps);
        monitor->setHistory(history);
        QStringList batch;
        for (int i = 0; i < kAddresses; ++i) {
            batch << ruleAddress(i);
            if (batch.size() == 40) {
                monitor->resolveNames(batch);
                batch.clear();
            }
        }

        presenter.setBook(book.get());
        presenter.setNet(monitor.get());
        presenter.setClock(&clock);
        presenter.chooseRule(shown.id.toString(QUuid::WithoutBraces));
    }
};

void BM_RulesRedraw(benchmark::State& state) {
    RedrawLoad load;
    if (load.presenter.pane() != QLatin1String("rule") || load.presenter.ruleList().rowCount() != kRules + 1 ||
        load.monitor->displayName(ruleAddress(kAddresses - 1)) == std::nullopt) {
        state.SkipWithError("the load is not what the bench means to measure");
        return;
    }
    if (state.range(0)) load.presenter.setSearch(QStringLiteral("tracker1"));
    // The model makes a row's texts when the list asks for them: each pass also reads
    // every role of as many rows as a tall window shows, as after a reset.
    RuleListModel& list = load.presenter.ruleList();
    const QList<int> roles = list.roleNames().keys();
    for (auto _ : state) {
        load.presenter.refresh();
        for (int row = 0; row < std::min(kShownRows, list.rowCount()); ++row)
            for (const int role : roles) benchmark::DoNotOptimize(list.data(list.index(row), role));
    }
    state.counters["rows"] = double(load.presenter.ruleList().rowCount());
}
BENCHMARK(BM_RulesRedraw)->Arg(0)->Arg(1)->ArgName("search")->Unit(benchmark::kMillisecond);

} // namespace
