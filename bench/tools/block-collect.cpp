// The apply's collect step and the hosts text it writes, for one stored list file and
// 50 allow rules, as a process of its own: scripts/bench-blockcollect.sh times it beside
// sort -u over the same file. The list is read as the rule book reads its stored lists.
#include "network/NetRule.h"
#include "network/NetworkMonitor.h"
#include "network/RuleBook.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/ServerAnswers.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s LISTS-FOLDER LIST-ID\n", argv[0]);
        return 2;
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    tavimo::Defaults defaults(scratch.filePath(QStringLiteral("defaults.ini")));
    tavimo::AnswerClient http;
    const tavimo::RuleBook book(defaults, tavimo::Clock::system(), http, QString::fromLocal8Bit(argv[1]));
    const QStringList listDomains = book.readListDomains({QString::fromLocal8Bit(argv[2])});

    // 50 allow rules: half of them lift a domain that the generated list holds (and
    // with it every name under it), half name domains of their own.
    std::vector<tavimo::NetRule> rules;
    for (int i = 0; i < 50; ++i) {
        tavimo::NetRule rule;
        rule.kind = tavimo::NetRule::Kind::domain;
        rule.allow = true;
        rule.target = i % 2 ? QStringLiteral("tracker%1.example.com").arg(i) : QStringLiteral("allowed%1.example.org").arg(i);
        rules.push_back(rule);
    }
    const tavimo::RuleBook::Collected collected = tavimo::RuleBook::resolveAndCollect(
        rules, {}, listDomains, [](const QString&) { return QStringList(); });
    const QByteArray bytes = tavimo::NetworkMonitor::hostsText(
        "127.0.0.1 localhost\n::1 localhost ip6-localhost ip6-loopback\n", collected.domains,
        collected.listDomains);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fprintf(stderr, "%lld list domains read, %lld kept, hosts text %lld bytes\n",
                 static_cast<long long>(listDomains.size()), static_cast<long long>(collected.listDomains.size()),
                 static_cast<long long>(bytes.size()));
    return 0;
}
