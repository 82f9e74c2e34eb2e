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

// The app's own section is recognised by its shape alone, wherever it stands (at the
// top of the file, or with the empty line the app writes before it deleted by hand):
// - the begin marker exactly;
// - one or more pairs of lines "0.0.0.0 NAME" and "::0 NAME" with the same NAME, a
//   name the hosts file may carry, as the apply writes them;
// - the end marker exactly.
// Every other line, markers included, is the user's and is kept byte for byte: a marker
// typed or left by hand never pairs across the user's own lines, since they are not of
// that form. Taking a section out must not turn the lines on its two sides into one (a
// begin marker and lines of the app's form above it, more such lines and an end marker
// below): such a section stays, so that the lines around it stay the user's over any
// number of applies.
struct HostsLines {
    std::vector<QByteArrayView> kept;  // the user's lines, in order, without line ends
    bool hadSection = false;
};

constexpr QByteArrayView beginBytes("# Tavimo rules \xe2\x80\x93 begin");
constexpr QByteArrayView endBytes("# Tavimo rules \xe2\x80\x93 end");
constexpr QByteArrayView fourPrefix("0.0.0.0 ");
constexpr QByteArrayView sixPrefix("::0 ");

bool isSectionName(QByteArrayView name) { return name.isValidUtf8() && isHostsName(QString::fromUtf8(name)); }

// "0.0.0.0 NAME" followed by "::0 NAME", as the app writes one name.
bool isAppPair(QByteArrayView four, QByteArrayView six) {
    if (!four.startsWith(fourPrefix) || !six.startsWith(sixPrefix)) return false;
    const QByteArrayView name = four.sliced(fourPrefix.size());
    return six.sliced(sixPrefix.size()) == name && isSectionName(name);
}

// One line of either form the app writes inside its section.
bool isAppLine(QByteArrayView line) {
    if (line.startsWith(fourPrefix)) return isSectionName(line.sliced(fourPrefix.size()));
    return line.startsWith(sixPrefix) && isSectionName(line.sliced(sixPrefix.size()));
}

// The position of the end marker of the section whose begin marker stands at `begin`;
// none when the lines from there are not a whole section.
std::optional<std::size_t> sectionEnd(const std::vector<QByteArrayView>& lines, std::size_t begin) {
    std::size_t at = begin + 1;
    while (at + 1 < lines.size() && isAppPair(lines[at], lines[at + 1])) at += 2;
    if (at == begin + 1 || at >= lines.size() || lines[at] != endBytes) return std::nullopt;
    return at;
}

// Whether the user's lines kept so far, followed by `after` and the lines after it,
// would hold a section that reaches over the place where they meet.
bool wouldJoin(const std::vector<QByteArrayView>& kept, const std::vector<QByteArrayView>& lines, std::size_t after) {
    std::size_t from = kept.size();
    while (from > 0 && isAppLine(kept[from - 1])) --from;
    if (from == 0 || kept[from - 1] != beginBytes) return false;
    std::vector<QByteArrayView> joined(kept.begin() + std::ptrdiff_t(from - 1), kept.end());
    for (std::size_t at = after; at < lines.size(); ++at) {
        joined.push_back(lines[at]);
        if (!isAppLine(lines[at])) break;
    }
    // A section from that begin marker can only end past the place where they meet.
    return sectionEnd(joined, 0).has_value();
}

HostsLines hostsLines(QByteArrayView old) {
    std::vector<QByteArrayView> lines;
    for (qsizetype from = 0;;) {
        const qsizetype end = old.indexOf('\n', from);
        lines.push_back(old.sliced(from, (end < 0 ? old.size() : end) - from));
        if (end < 0) break;
        from = end + 1;
    }
    HostsLines result;
    for (std::size_t i = 0; i < lines.size();) {
        // A run of whole sections, one right after the other, is taken out as one.
        std::size_t after = i;
        while (after < lines.size() && lines[after] == beginBytes) {
            const std::optional<std::size_t> end = sectionEnd(lines, after);
            if (!end) break;
            after = *end + 1;
        }
        if (after == i) {
            result.kept.push_back(lines[i++]);
        } else if (wouldJoin(result.kept, lines, after)) {
            result.kept.insert(result.kept.end(), lines.begin() + std::ptrdiff_t(i), lines.begin() + std::ptrdiff_t(after));
            i = after;
        } else {
            result.hadSection = true;
            i = after;
        }
    }
    while (!result.kept.empty() && result.kept.back().isEmpty()) result.kept.pop_back();
    return result;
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

// The user's lines, each ended by "\n", then the app's section when there is a name for it.
QByteArray hostsTextFrom(const std::vector<QByteArrayView>& kept, const QStringList& domains,
                         const QStringList& listDomains) {
    QByteArray text;
    for (const QByteArrayView line : kept) text.append(line).append('\n');
    if (kept.empty()) text.append('\n');
    const std::vector<QStringView> names = hostsNames({&domains, &listDomains});
    if (names.empty()) return text;
    // A list can hold a million domains: size the text once and write it in place,
    // straight as UTF-8 (domains are nearly always plain ASCII).
    qsizetype size = text.size() + beginBytes.size() + endBytes.size() + 3;
    for (const QStringView name : names) size += 2 * (name.size() + 1) + fourPrefix.size() + sixPrefix.size();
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
    text.append('\n').append(beginBytes).append('\n');
    for (const QStringView name : names) {
        text.append(fourPrefix);
        appendName(name);
        text.append('\n').append(sixPrefix);
        appendName(name);
        text.append('\n');
    }
    return text.append(endBytes).append('\n');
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

// How the background half went: none failed, or why; and, after a line that may have run
// in part, the addresses the filter blocks as it was read afterwards (none: not known).
struct BlockOutcome {
    BlockOutcome() = default;
    BlockOutcome(std::optional<QString> failed, std::optional<QStringList> read = std::nullopt)
        : failure(std::move(failed)), inForce(std::move(read)) {}
    std::optional<QString> failure;
    std::optional<QStringList> inForce;
};

// The background half of the apply: the files, the one prompt and its outcome.
BlockOutcome runBlocks(const BlockRun& run, const QStringList& kept) {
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

    // The user's file, read and kept as bytes: whatever its encoding, line ends or
    // byte-order mark, only the app's own section is taken out of it. Markers of the
    // user's alone are no reason to rewrite it.
    std::optional<QByteArray> oldHosts;
    if (QFile file(run.hostsFile); file.open(QIODevice::ReadOnly)) oldHosts = file.readAll();
    const HostsLines user = oldHosts ? hostsLines(*oldHosts) : HostsLines();
    const bool hostsStep = user.hadSection || !domains.isEmpty() || !run.listDomains.isEmpty();
    if (hostsStep && !oldHosts) return {prepareFailed};

    // A folder only this user can enter, under the user's runtime folder: root copies
    // from here and checks what it copied.
    QTemporaryDir folder(privateParent(run.folder) + QStringLiteral("/tavimo-XXXXXX"));
    if (!folder.isValid() || folder.path().contains(u'\'')) return {prepareFailed};
    BlockApply apply;
    apply.addresses = kept;
    if (const std::optional<QByteArray> script = run.commands->blockFilterScript(kept)) {
        apply.filterPath = folder.filePath(QStringLiteral("tavimo-filter"));
        apply.filterDigest = sha256Hex(*script);
        if (!writeFile(*apply.filterPath, *script)) return {prepareFailed};
    }
    if (hostsStep) {
        const QByteArray text = hostsTextFrom(user.kept, domains, run.listDomains);
        apply.hostsPath = folder.filePath(QStringLiteral("tavimo-hosts"));
        apply.hostsDigest = sha256Hex(text);
        apply.hostsReadDigest = sha256Hex(*oldHosts);
        if (!writeFile(*apply.hostsPath, text)) return {prepareFailed};
    }

    const std::vector<BlockStep> steps = run.commands->blockSteps(apply);
    QStringList lines;
    for (const BlockStep& step : steps) lines << step.line;
    const AdminBatchResult result = runAdminBatch(*run.runner, lines);
    if (result.cancelled) return {QStringLiteral("Not changed \u2013 the password prompt was cancelled.")};
    const QString failure = QStringLiteral("Couldn't change the rules: ") + result.message.value_or(QString());
    if (result.notRun) return {failure};
    if (result.unfinished) {
        // The line may have run in part, or still run: what is in force is read as it is
        // now. Both the filter and the hosts file holding the new rules is a done apply.
        std::optional<QStringList> inForce = run.commands->blockedAddressesInForce(*run.runner);
        std::optional<QByteArray> hostsNow;
        if (QFile file(run.hostsFile); file.open(QIODevice::ReadOnly)) hostsNow = file.readAll();
        const bool hostsNew = !apply.hostsPath || (hostsNow && sha256Hex(*hostsNow) == apply.hostsDigest);
        const bool filterNew = inForce && QSet<QString>(inForce->begin(), inForce->end()) ==
                                              QSet<QString>(kept.begin(), kept.end());
        if (hostsNew && filterNew) return {};
        return {failure, std::move(inForce)};
    }
    // Only the name caches may fail: the rules are in force without their flush. The
    // first step that failed tells why; a hosts file behind a folder other users can
    // change, or one edited while the prompt was up, stopped the apply before anything
    // changed, and what the user wrote there stays.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (!steps[i].required || result.succeeded[i]) continue;
        if (steps[i].checksHostsPath)
            return {QStringLiteral("The hosts file is reached through a folder other users can change, so nothing was "
                                  "changed: make /etc/hosts a plain file again, or keep the file it links to in a "
                                  "folder only root can change.")};
        if (steps[i].checksHosts)
            return {QStringLiteral("The hosts file changed while waiting for the password. Try again.")};
        return {failure};
    }
    return {};
}

} // namespace

QByteArray NetworkMonitor::hostsText(QByteArrayView old, const QStringList& domains, const QStringList& listDomains) {
    return hostsTextFrom(hostsLines(old).kept, domains, listDomains);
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

bool NetworkMonitor::blocksAskForPassword() const {
    return (services_.runner ? services_.runner : &CommandRunner::system())->asksForPassword();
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
        BlockOutcome outcome = runBlocks(run, kept);
        main(self.data(), [self, kept, outcome = std::move(outcome), done = std::move(done)] {
            if (self && !outcome.failure) {
                self->setBlocked(kept);
                // After every successful apply of this run, whatever it kept.
                self->setBlocksLoaded(true);
                self->defaults_.setStringList(QStringLiteral("netBlockedServers"), kept);
                self->setMessage(std::nullopt);
            } else if (self && outcome.inForce) {
                // A line that may have run in part: what the filter holds now is what is blocked.
                self->setBlocked(*outcome.inForce);
                self->setBlocksLoaded(true);
                self->defaults_.setStringList(QStringLiteral("netBlockedServers"), *outcome.inForce);
            }
            done(outcome.failure);
        });
    });
}

} // namespace tavimo
