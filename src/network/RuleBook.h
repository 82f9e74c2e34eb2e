#pragma once

#include "network/Blocklist.h"
#include "network/NetRule.h"
#include "platform/Dispatch.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <cstdint>
#include <map>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>


namespace tavimo {

class AnswerClient;
class Clock;
class Defaults;
class NetworkMonitor;

// Everything the user decides about blocking: rules for addresses and domains, the
// blocklists turned on or added, and how often each rule met a connection. Keeps the
// state as edited beside the state in force; every edit changes and saves only the
// first, an apply copies it into the second, a discard copies it back. Main thread only.
class RuleBook : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool applying READ applying NOTIFY changed)
    Q_PROPERTY(QString message READ messageText NOTIFY changed)
    Q_PROPERTY(bool hasPendingChanges READ hasPendingChanges NOTIFY changed)

public:
    // How often one rule has matched a connection.
    struct RuleUse {
        std::int64_t count = 0;
        std::optional<QDateTime> last;
        bool operator==(const RuleUse&) const = default;
    };
    using Usage = std::map<QUuid, RuleUse>;
    using Target = std::pair<NetRule::Kind, QString>;

    static constexpr const char* key = "netRules";
    static constexpr const char* listsKey = "netBlocklists";
    static constexpr const char* usageKey = "netRuleUsage";
    // A list download longer than this is refused, cut off as it arrives: it is data held
    // whole in memory. The largest public lists are a few tens of megabytes.
    static constexpr std::int64_t maxListBytes = 64ll * 1024 * 1024;

    // A host name's numeric addresses, in the resolver's order; empty when it fails. Blocks.
    using Resolver = std::function<QStringList(const QString&)>;
    // What the apply reaches beyond the store; left as they are, the platform's own and
    // the shared monitor.
    struct ApplyServices {
        NetworkMonitor* monitor = nullptr;
        Resolver resolve = resolveAddresses;
        dispatch::Queues queues;
    };
    // What the apply blocks, worked out from a snapshot of the rules.
    struct Collected {
        QStringList addresses;    // ascending, distinct
        QStringList domains;      // ascending, distinct
        QStringList listDomains;  // in list order, repeats kept
        std::vector<NetRule> snapshot;  // with the domain rules' new resolved addresses
    };

    // Loads the stored rules, lists and hit records. `listsFolder` holds one file of
    // domains per list.
    RuleBook(Defaults& defaults, const Clock& clock, AnswerClient& http, QString listsFolder,
             std::int64_t listByteLimit = maxListBytes, QObject* parent = nullptr);
    RuleBook(Defaults& defaults, const Clock& clock, AnswerClient& http, QString listsFolder,
             ApplyServices apply, std::int64_t listByteLimit = maxListBytes, QObject* parent = nullptr);

    static RuleBook& shared();

    // --- state, in declaration order ---

    // As edited; new rules go first.
    const std::vector<NetRule>& rules() const { return rules_; }
    // As last put into force.
    const std::vector<NetRule>& applied() const { return applied_; }
    bool applying() const { return applying_; }
    // The outcome of the last apply, or of a failed download; a failure lasts until the
    // next change of rules or lists.
    const std::optional<QString>& message() const { return message_; }
    QString messageText() const { return message_.value_or(QString()); }
    // The message tells of a failed or cancelled apply or a failed download.
    bool messageFailed() const { return message_ && messageFailed_; }
    // The views dismiss the message.
    void clearMessage();
    // The lists turned on at least once, or added.
    const std::vector<Blocklist>& blocklists() const { return blocklists_; }
    // Lists whose domains are in force.
    const std::set<QString>& appliedLists() const { return appliedLists_; }
    // Lists with a download under way.
    const std::set<QString>& downloading() const { return downloading_; }
    const Usage& usage() const { return usage_; }
    const QDateTime& lastUsageSave() const { return lastUsageSave_; }

    // --- store ---

    // Writes the rules and the lists.
    void save();
    // Writes the hit records and notes when.
    void saveUsage();
    // Lists that are on and were downloaded at least once.
    std::set<QString> wantedListIDs() const;
    bool hasPendingChanges() const;
    // Back to the state in force; hit records, message and downloads stay.
    void discardChanges();

    // --- rule editing ---

    // What a typed address, domain or web address stands for; none when it is neither
    // an IP address nor a domain.
    static std::optional<Target> normalize(const QString& text);
    // False when the text does not normalize. An existing rule of the same target and
    // sort is turned on again; the opposite sort for the target is turned off.
    bool addRule(const QString& text, const QString& note, bool allow);
    void setEnabled(const QUuid& ruleID, bool on);
    void deleteRule(const QUuid& id);
    // Drops the address rules of `address` and turns off the domain rules that resolved to it.
    void unblock(const QString& address);
    // Group names in use, in code-point order.
    QStringList groups() const;
    // Also renames the rule in force, so a rename is never a pending change.
    void setGroup(const QUuid& ruleID, const QString& name);
    bool isGroupOn(const QString& name) const;
    void setGroupEnabled(const QString& name, bool on);
    // Counts one connection against the rules in force. Returns the last enabled block
    // rule that matched a server new to its app.
    std::optional<NetRule> recordHit(const QString& ip, const std::optional<QString>& host, bool isNew);

    // --- putting the rules into force ---

    // Puts the edited rules and the wanted lists into force behind one password prompt;
    // `message` is the sentence for success. Dropped while an apply is under way; edits
    // made meanwhile stay pending.
    void apply(const QString& message);
    static QStringList resolveAddresses(const QString& host);
    // An address a resolved domain may block: not this machine itself, not "any".
    static bool isUsableAddress(const QString& address);
    // `domain` is the target of one of `rules` or lies under it.
    static bool anyRuleCovers(const QString& domain, const std::vector<NetRule>& rules);
    // Resolves the enabled domain rules and works out what to block. Any thread.
    static Collected resolveAndCollect(std::vector<NetRule> snapshot, const QStringList& seenNames,
                                       const QStringList& listDomains, const Resolver& resolve);

    // --- blocklists ---

    // Created when missing.
    QString listsFolder() const;
    QString listFileURL(const QString& id) const;
    // The first turn-on copies a catalog list in and starts its first download.
    void setListEnabled(const QString& id, bool on);
    // Refused while a download of the same list is under way.
    void downloadList(const QString& id);
    // False when the address is not an http or https address with a host.
    bool addCustomList(const QString& url, const QString& name);
    void removeList(const QString& id);
    // The stored domains of the lists, in id order; reads files only (any thread).
    QStringList readListDomains(QStringList ids) const;

signals:
    void changed();

private:
    // Tests put a state in force as a successful apply leaves it.
    friend struct RuleBookTestAccess;

    // Saves a change of what is to be blocked. A failure told before it spoke of the
    // changes as they were, so it goes.
    void saveChange();
    // Puts `rules` in force and indexes the enabled ones for hit counting.
    void setApplied(std::vector<NetRule> rules);
    // Without spaces and tabs at either end; line ends stay.
    static QString trimmedOfBlanks(const QString& text);
    void load();
    // Writes `value` under `storeKey`, first keeping aside what could not be read there.
    void write(const QString& storeKey, const QByteArray& value);
    Blocklist* findList(const QString& id);
    void finishDownload(const QString& id, const QString& name, std::int64_t count);
    void finishApply(const Collected& collected, const std::set<QString>& wanted, const QString& message);
    NetworkMonitor& monitor() const;

    Defaults& defaults_;
    const Clock& clock_;
    AnswerClient& http_;
    QString listsFolder_;
    std::int64_t listByteLimit_;
    ApplyServices applyServices_;

    std::vector<NetRule> rules_;
    std::vector<NetRule> applied_;
    // Positions in `applied_` of the enabled rules, by the address they block (an address
    // rule's target, a domain rule's resolved addresses) and by domain, ascending, so a
    // connection is matched without walking every rule.
    QHash<QString, std::vector<std::size_t>> hitsByAddress_;
    QHash<QString, std::vector<std::size_t>> hitsByDomain_;
    bool applying_ = false;
    std::optional<QString> message_;
    bool messageFailed_ = false;
    std::vector<Blocklist> blocklists_;
    std::set<QString> appliedLists_;
    std::set<QString> downloading_;
    Usage usage_;
    QDateTime lastUsageSave_;
    // Stored bytes that could not be read, by key, until the key is first written.
    std::map<QString, QByteArray> unreadable_;
};

} // namespace tavimo
