// Putting the blocks into force: the packet filter, the hosts-file section and the name caches.
#include "network/NetworkMonitor.h"

#include "network/BlocklistText.h"
#include "network/RuleBook.h"
#include "platform/AdminBatch.h"
#include "platform/CommandRunner.h"
#include "platform/CommandTable.h"
#include "platform/Defaults.h"
#include "platform/IPAddressText.h"
#include "platform/LogText.h"
#include "platform/Sha256.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>

namespace tavimo {

namespace {

const QString beginMarker = QStringLiteral("# Tavimo rules \u2013 begin");
const QString endMarker = QStringLiteral("# Tavimo rules \u2013 end");
const QString prepareFailed = QStringLiteral("Couldn't prepare the hosts file.");

// Rules come from stores other programs can write, so what the hosts file cannot carry
// is left out with a line in the log, quoting the first such name safely.
void logDroppedNames(qsizetype dropped, QStringView first) {
    if (dropped > 0)
        qWarning("Blocking: %lld names that are no host names were left out of the hosts file, the first \"%s\"",
                 static_cast<long long>(dropped), qUtf8Printable(loggable(first)));
}

bool isKeptDomain(const QString& text) {
    if (!RuleBook::normalize(text) && !text.startsWith(QLatin1String("www."))) return false;
    for (const QChar c : text)
        if (!c.isLetterOrNumber() && c != u'.' && c != u'-') return false;
    return true;
}

QByteArray sha256Hex(const QByteArray& data) {
    Sha256 digest;
    digest.add(data);
    return digest.finishHex().toLatin1();
}

bool writeFile(const QString& path, const QByteArray& data) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) return false;
    return file.commit();
}

QString privateParent(const QString& chosen) {
    if (!chosen.isEmpty()) return chosen;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

struct BlockRun {
    QStringList addresses;
    QStringList domains;
    QStringList listDomains;
    CommandRunner* runner;
    const CommandTable* commands;
    QString hostsFile;
    QString folder;
};

// The background half of the apply: the files, the one prompt and its outcome.
std::optional<QString> runBlocks(const BlockRun& run, const QStringList& kept) {
    QStringList domains;
    qsizetype dropped = 0;
    QStringView first;
    for (const QString& domain : run.domains) {
        if (isKeptDomain(domain))
            domains << domain;
        else if (dropped++ == 0)
            first = domain;
    }
    logDroppedNames(dropped, first);

    std::optional<QString> oldHosts;
    if (QFile file(run.hostsFile); file.open(QIODevice::ReadOnly)) oldHosts = QString::fromUtf8(file.readAll());
    const bool hostsStep = (oldHosts && oldHosts->contains(beginMarker)) || !domains.isEmpty() || !run.listDomains.isEmpty();
    if (hostsStep && !oldHosts) return prepareFailed;

    // A folder only this user can enter, under the user's runtime folder: root copies
    // from here and checks what it copied.
    QTemporaryDir folder(privateParent(run.folder) + QStringLiteral("/tavimo-XXXXXX"));
    if (!folder.isValid() || folder.path().contains(u'\'')) return prepareFailed;
    BlockApply apply;
    apply.addresses = kept;
    if (const std::optional<QByteArray> script = run.commands->blockFilterScript(kept)) {
        apply.filterPath = folder.filePath(QStringLiteral("tavimo-filter"));
        apply.filterDigest = sha256Hex(*script);
        if (!writeFile(*apply.filterPath, *script)) return prepareFailed;
    }
    if (hostsStep) {
        const QByteArray text = NetworkMonitor::hostsText(*oldHosts, domains, run.listDomains);
        apply.hostsPath = folder.filePath(QStringLiteral("tavimo-hosts"));
        apply.hostsDigest = sha256Hex(text);
        if (!writeFile(*apply.hostsPath, text)) return prepareFailed;
    }

    const std::vector<BlockStep> steps = run.commands->blockSteps(apply);
    QStringList lines;
    for (const BlockStep& step : steps) lines << step.line;
    const AdminBatchResult result = runAdminBatch(*run.runner, lines);
    if (result.cancelled)
        return QStringLiteral("Not changed \u2013 the password prompt was cancelled.");
    const QString failure = QStringLiteral("Couldn't change the rules: ") + result.message.value_or(QString());
    if (result.notRun) return failure;
    // Only the name caches may fail: the rules are in force without their flush.
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (steps[i].required && !result.succeeded[i]) return failure;
    return std::nullopt;
}

// The lines of a hosts file without the app's own sections. A section is a begin
// marker and the first end marker after it with no other begin marker between; a
// marker without its pair (a file edited by hand) is an ordinary line, and so is
// every line after it.
QStringList userLines(const QString& old) {
    QStringList kept;
    qsizetype openedAt = -1;  // where the open section's begin marker stands in `kept`
    for (const QString& line : old.split(u'\n')) {
        if (line == beginMarker) {
            openedAt = kept.size();
        } else if (line == endMarker && openedAt >= 0) {
            kept.erase(kept.begin() + openedAt, kept.end());
            openedAt = -1;
            continue;
        }
        kept << line;
    }
    return kept;
}

// The names of `lists` that the hosts file may carry; the others are dropped with a
// line in the log, since they come from stores other programs can write.
std::vector<QStringView> hostsNames(std::initializer_list<const QStringList*> lists) {
    std::vector<QStringView> names;
    qsizetype dropped = 0;
    QStringView first;
    for (const QStringList* list : lists) {
        for (const QString& name : *list) {
            if (isHostsName(name)) {
                names.push_back(name);
            } else if (dropped++ == 0) {
                first = name;
            }
        }
    }
    logDroppedNames(dropped, first);
    return names;
}

} // namespace

QByteArray NetworkMonitor::hostsText(const QString& old, const QStringList& domains, const QStringList& listDomains) {
    QStringList kept = userLines(old);
    while (!kept.isEmpty() && kept.constLast().isEmpty()) kept.removeLast();
    QByteArray text = kept.join(u'\n').toUtf8() + '\n';
    const std::vector<QStringView> names = hostsNames({&domains, &listDomains});
    if (names.empty()) return text;
    // A list can hold a million domains: size the text once and write it in place,
    // straight as UTF-8 (domains are nearly always plain ASCII).
    static constexpr QByteArrayView four("0.0.0.0 ");
    static constexpr QByteArrayView six("::0 ");
    const QByteArray begin = beginMarker.toUtf8();
    const QByteArray end = endMarker.toUtf8();
    qsizetype size = text.size() + begin.size() + end.size() + 3;
    for (const QStringView name : names) size += 2 * (name.size() + 1) + four.size() + six.size();
    text.reserve(size);
    auto appendName = [&text](QStringView name) {
        const qsizetype at = text.size();
        text.resize(at + name.size());
        char* out = text.data() + at;
        for (const QChar c : name) {
            if (c.unicode() >= 0x80) {
                text.resize(at);
                text += name.toUtf8();
                return;
            }
            *out++ = char(c.unicode());
        }
    };
    text.append('\n').append(begin).append('\n');
    for (const QStringView name : names) {
        text.append(four);
        appendName(name);
        text.append('\n').append(six);
        appendName(name);
        text.append('\n');
    }
    return text.append(end).append('\n');
}

QStringList NetworkMonitor::seenHostNames() const {
    QSet<QString> names;
    for (const auto& entry : history())
        for (const auto& server : entry.second)
            if (const std::optional<QString> name = displayName(server.first)) names.insert(name->toLower());
    return QStringList(names.begin(), names.end());
}

QString NetworkMonitor::packetFilterName() const {
    return (services_.commands ? *services_.commands : CommandTable::system()).packetFilterName();
}

void NetworkMonitor::applyBlocks(const QStringList& addresses, const QStringList& domains,
                                 const QStringList& listDomains, std::function<void(std::optional<QString>)> done) {
    BlockRun run{addresses,
                 domains,
                 listDomains,
                 services_.runner ? services_.runner : &CommandRunner::system(),
                 services_.commands ? services_.commands : &CommandTable::system(),
                 services_.hostsFile,
                 services_.privateFolder};
    // Only texts that are whole addresses: "1.2.3" would make the whole filter load fail.
    const QStringList kept = keptIPLiterals(addresses);
    // The prompt waits for the user: the main thread keeps drawing meanwhile.
    lookups_.queues.background([self = QPointer(this), main = lookups_.queues.main, run = std::move(run), kept,
                                done = std::move(done)]() mutable {
        std::optional<QString> failure = runBlocks(run, kept);
        main(self.data(), [self, kept, failure = std::move(failure), done = std::move(done)] {
            if (self && !failure) {
                self->setBlocked(kept);
                // After every successful apply of this run, whatever it kept.
                self->setBlocksLoaded(true);
                self->defaults_.setStringList(QStringLiteral("netBlockedServers"), kept);
                self->setMessage(std::nullopt);
            }
            done(failure);
        });
    });
}

} // namespace tavimo
