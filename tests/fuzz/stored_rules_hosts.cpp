// The whole road from the store to the text root installs: stored rules, a list's
// file and the host names met on the network ("rules \0 list file \0 name \0 name …")
// are read by the rule store, put through an apply, and the hosts text and filter
// script it makes are checked. The user's hosts file (which holds markers without
// their pairs, and an old section of the app's) must come out unchanged outside the
// app's section.
#include "FuzzSupport.h"
#include "HostsCheck.h"
#include "network/Blocklist.h"
#include "network/NetworkMonitor.h"
#include "network/RuleBook.h"
#include "platform/Clock.h"
#include "platform/CommandRunner.h"
#include "platform/Defaults.h"
#include "platform/IPAddressText.h"
#include "platform/ServerAnswers.h"
#include "support/RecordingBlockTable.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

using namespace tavimo;

namespace {

const QByteArray userHosts = "127.0.0.1 localhost\n"
                             "# Tavimo rules \xe2\x80\x93 end\n"
                             "10.0.0.1 nas.local\n"
                             "# Tavimo rules \xe2\x80\x93 begin\n"
                             "192.168.1.1 router # by hand\n\n"
                             "# Tavimo rules \xe2\x80\x93 begin\n"
                             "0.0.0.0 old.example\n::0 old.example\n"
                             "# Tavimo rules \xe2\x80\x93 end\n";

class OkRunner final : public CommandRunner {
public:
    ProcessResult runProcess(const QString&, const QStringList&) override { return {}; }
    AdminOutcome runAdmin(const QStringList&) override { return AdminOutcome::ran(); }
};

struct World {
    QTemporaryDir dir{fuzz::scratchTemplate()};
    Defaults defaults{dir.filePath(QStringLiteral("defaults.ini"))};
    AnswerClient http;
    OkRunner runner;
    test::RecordingBlockTable table;
    QString hostsFile = dir.filePath(QStringLiteral("hosts"));
    QString lists = dir.filePath(QStringLiteral("Blocklists"));

    World() {
        QDir().mkpath(lists);
        QFile file(hostsFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(userHosts) != userHosts.size()) std::abort();
        Blocklist list;
        list.id = QStringLiteral("mine");
        list.name = list.id;
        list.url = QStringLiteral("https://lists.example/mine");
        list.enabled = true;
        list.count = 1;
        defaults.setData(QString::fromLatin1(RuleBook::listsKey),
                         QJsonDocument(QJsonArray{list.json()}).toJson(QJsonDocument::Compact));
    }
};

dispatch::Queues immediate() {
    return {[](std::function<void()> work) { work(); }, [](QObject*, std::function<void()> work) { work(); },
            [](double, QObject*, std::function<void()> work) { work(); }};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    (void)fuzz::world<World>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    World& w = fuzz::world<World>();
    const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\0');
    w.defaults.setData(QString::fromLatin1(RuleBook::key), parts.value(0));
    {
        QFile list(QDir(w.lists).filePath(QStringLiteral("mine.txt")));
        if (!list.open(QIODevice::WriteOnly)) std::abort();
        list.write(parts.value(1));
    }

    // Names met on the network, each the reverse name of an address an app used.
    std::map<QString, QString> reverse;
    NetworkMonitor::History history;
    for (qsizetype i = 2; i < parts.size() && i < 40; ++i) {
        const QString address = QStringLiteral("192.0.2.%1").arg(i);
        reverse[address] = QString::fromUtf8(parts[i]);
        history[QStringLiteral("app")][address] = ServerUse{address, QStringLiteral("TCP"), {443}, QDateTime(), QDateTime()};
    }
    NetworkMonitor::Lookups lookups;
    lookups.queues = immediate();
    lookups.nameQueue = [](std::function<void()> work) { work(); };
    lookups.reverseLookup = [&reverse](const QString& ip) -> std::optional<QString> {
        const auto found = reverse.find(ip);
        return found == reverse.end() ? std::nullopt : std::optional(found->second);
    };
    NetworkMonitor::Services services;
    services.runner = &w.runner;
    services.commands = &w.table;
    services.hostsFile = w.hostsFile;
    services.privateFolder = w.dir.path();
    NetworkMonitor monitor(w.defaults, Clock::system(), std::move(lookups), services);
    monitor.setHistory(history);
    QStringList addresses;
    for (const auto& entry : reverse) addresses << entry.first;
    monitor.resolveNames(addresses);

    RuleBook::ApplyServices apply;
    apply.monitor = &monitor;
    apply.resolve = [](const QString&) { return QStringList(); };
    apply.queues = immediate();
    RuleBook book(w.defaults, Clock::system(), w.http, w.lists, apply);
    w.table.forget();
    book.apply(QStringLiteral("Rules are on."));
    if (book.applying() || book.messageText() != QLatin1String("Rules are on.")) std::abort();

    // The hosts file holds a section of the app's, so its step runs every time.
    if (!w.table.hostsWritten) std::abort();
    // The user's lines hold no section of the app's form at their end.
    const bool withSection = w.table.hostsWritten->endsWith('\n' + fuzz::hostsEnd + '\n');
    const QList<QByteArray> user = fuzz::splitHostsText(*w.table.hostsWritten, withSection).user;
    if (user != fuzz::linesOutsideRuns(userHosts)) std::abort();

    // Every element of the filter's sets is one whole address.
    if (!w.table.filterWritten) std::abort();
    for (const QByteArray& line : w.table.filterWritten->split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.startsWith("elements = { ")) continue;
        if (!trimmed.endsWith(" }")) std::abort();
        for (const QByteArray& element : trimmed.mid(13, trimmed.size() - 15).split(','))
            if (!ipLiteralFamily(QString::fromLatin1(element.trimmed()))) std::abort();
    }
    for (const QString& address : monitor.blocked())
        if (!ipLiteralFamily(address)) std::abort();
    return 0;
}
