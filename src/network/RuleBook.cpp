/*
 * Holds the user's rules and blocklists, stores them in the defaults, and counts how often the
 * rules in force are hit. Two copies of the rules exist: rules_ is what the user edits, applied_
 * is what was last put into force, and their difference is what hasPendingChanges reports. Edits
 * change rules_ and save at once, but blocking follows only after an apply. recordHit looks
 * matches up through indexes of positions in applied_, so replacing that vector has to go through
 * setApplied. Stored bytes that can't be read are held back until the first write to their key,
 * which sets them aside.
 */
#include "network/RuleBook.h"

#include "platform/AppSupportFolder.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/IPAddressText.h"
#include "platform/ServerAnswers.h"
#include "platform/StrictJson.h"

#include <QDir>
#include <QJsonDocument>
#include <algorithm>

namespace tavimo {

namespace {

QString storeKey(const char* key) { return QString::fromLatin1(key); }

QByteArray encoded(const QJsonArray& array) { return QJsonDocument(array).toJson(QJsonDocument::Compact); }

// True for an empty text as well, so normalize tests for that separately.
bool onlyDigitsAndDots(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == u'.' || (c >= u'0' && c <= u'9'); });
}

// Expects lower case, as normalize delivers it. The shortest name that passes has the form "a.b",
// and 253 is the longest a DNS name can be in text. Letters outside a to z are refused, so an
// international name has to come in its "xn--" form.
bool isDomain(const QString& text) {
    if (text.size() < 3 || text.size() > 253 || !text.contains(u'.')) return false;
    if (text.startsWith(u'.') || text.startsWith(u'-') || text.contains(QLatin1String(".."))) return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
    });
}

} // namespace

RuleBook::RuleBook(Defaults& defaults, const Clock& clock, AnswerClient& http, QString listsFolder,
                   std::int64_t listByteLimit, QObject* parent)
    : RuleBook(defaults, clock, http, std::move(listsFolder), ApplyServices(), listByteLimit, parent) {}

RuleBook::RuleBook(Defaults& defaults, const Clock& clock, AnswerClient& http, QString listsFolder,
                   ApplyServices apply, std::int64_t listByteLimit, QObject* parent)
    : QObject(parent),
      defaults_(defaults),
      clock_(clock),
      http_(http),
      listsFolder_(std::move(listsFolder)),
      listByteLimit_(listByteLimit),
      applyServices_(std::move(apply)) {
    // An unset QDateTime answers 0 to msecsTo, and recordHit would then never reach its saving
    // interval.
    lastUsageSave_ = clock_.now();
    load();
}

// Strips spaces and tabs only; line breaks stay. A text of nothing but blanks gives an empty
// string.
QString RuleBook::trimmedOfBlanks(const QString& text) {
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text[start])) ++start;
    while (end > start && blank(text[end - 1])) --end;
    return text.mid(start, end - start);
}

RuleBook& RuleBook::shared() {
    // Not deleted at exit, so work still running in the background doesn't lose the book under it.
    static RuleBook* instance = new RuleBook(Defaults::shared(), Clock::system(), AnswerClient::shared(),
                                             QDir(appSupportFolder()).filePath(QStringLiteral("Blocklists")));
    return *instance;
}

// Rules, lists and usage are decoded separately, so one unreadable store doesn't cost the other
// two.
void RuleBook::load() {
    const QDateTime now = clock_.now();

    std::optional<std::vector<NetRule>> stored;
    if (const std::optional<QByteArray> data = defaults_.data(storeKey(key))) {
        StrictJson reader;
        std::vector<NetRule> rules;
        for (const QJsonValue& value : reader.arrayDocument(*data))
            rules.push_back(NetRule::fromJson(reader, reader.object(value), now));
        // Tested once after the whole array: the rules are taken over together or not at all, and
        // a bad entry can't silently vanish from the next save.
        if (reader.ok()) stored = std::move(rules);
        else unreadable_[storeKey(key)] = *data;
    }
    // An empty stored array counts as stored, so a user who deleted every rule doesn't get the
    // earlier version's addresses back.
    if (stored) {
        rules_ = std::move(*stored);
    } else {
        // The earlier version kept one list of blocked addresses; a text there that could
        // not stand as a stored target is no rule either.
        for (const QString& address : defaults_.stringList(QStringLiteral("netBlockedServers"))) {
            if (!NetRule::isTargetText(address)) continue;
            NetRule rule;
            rule.id = QUuid::createUuid();
            rule.kind = NetRule::Kind::address;
            rule.target = address;
            rule.note = QStringLiteral("Blocked with an earlier version");
            rule.created = now;
            rules_.push_back(std::move(rule));
        }
    }
    // Stored rules are taken as being in force, so nothing is pending right after loading. This
    // also builds the indexes recordHit needs.
    setApplied(rules_);

    if (const std::optional<QByteArray> data = defaults_.data(storeKey(listsKey))) {
        StrictJson reader;
        std::vector<Blocklist> lists;
        for (const QJsonValue& value : reader.arrayDocument(*data))
            lists.push_back(Blocklist::fromJson(reader, reader.object(value)));
        if (reader.ok()) blocklists_ = std::move(lists);
        else unreadable_[storeKey(listsKey)] = *data;
    }
    // Has to follow the reading of the lists, because wantedListIDs goes through blocklists_.
    appliedLists_ = wantedListIDs();

    if (const std::optional<QByteArray> data = defaults_.data(storeKey(usageKey))) {
        // One flat array: id, record, id, record …
        StrictJson reader;
        const QJsonArray pairs = reader.arrayDocument(*data);
        // Ids and records come in twos, so three elements mean a damaged store, which is refused
        // whole.
        if (pairs.size() % 2 != 0) reader.fail();
        Usage usage;
        for (qsizetype i = 0; reader.ok() && i + 1 < pairs.size(); i += 2) {
            const QUuid id = reader.uuid(pairs[i]);
            const QJsonObject record = reader.object(pairs[i + 1]);
            usage[id] = RuleUse{reader.integer(record, QLatin1String("count")),
                                reader.optionalDate(record, QLatin1String("last"))};
        }
        if (reader.ok()) usage_ = std::move(usage);
        else unreadable_[storeKey(usageKey)] = *data;
    }
}

// All three stores are written through here, so that bytes load couldn't read are copied to a
// ".unreadable" key before their place is overwritten.
void RuleBook::write(const QString& storeKey, const QByteArray& value) {
    const auto kept = unreadable_.find(storeKey);
    if (kept != unreadable_.end()) {
        // Starting afresh would overwrite what the user had; keep the bytes.
        defaults_.setData(storeKey + QStringLiteral(".unreadable"), kept->second);
        // Forgotten once copied; otherwise each later write would store them again.
        unreadable_.erase(kept);
    }
    defaults_.setData(storeKey, value);
}

// Writes rules and lists together and tells listeners. Usage isn't included; saveUsage has its
// own, slower rhythm.
void RuleBook::save() {
    QJsonArray rules;
    for (const NetRule& rule : rules_) rules.append(rule.json());
    write(storeKey(key), encoded(rules));
    QJsonArray lists;
    for (const Blocklist& list : blocklists_) lists.append(list.json());
    write(storeKey(listsKey), encoded(lists));
    emit changed();
}

// Writes the flat id, record order that load reads back in pairs. A missing `last` is left out,
// and no change is signalled.
void RuleBook::saveUsage() {
    lastUsageSave_ = clock_.now();
    QJsonArray pairs;
    for (const auto& [id, use] : usage_) {
        QJsonObject record{{QStringLiteral("count"), qint64(use.count)}};
        if (use.last) record.insert(QStringLiteral("last"), jsonDate(*use.last));
        pairs.append(jsonUuid(id));
        pairs.append(record);
    }
    write(storeKey(usageKey), encoded(pairs));
}

// A list that is on but has no domains yet isn't wanted, so it becomes a pending change only once
// its download sets a count.
std::set<QString> RuleBook::wantedListIDs() const {
    std::set<QString> ids;
    for (const Blocklist& list : blocklists_)
        if (list.enabled && list.count > 0) ids.insert(list.id);
    return ids;
}

// Compares content and order. Adding a rule and deleting it again leaves nothing pending, since it
// went in at the front and the rest kept their places.
bool RuleBook::hasPendingChanges() const { return rules_ != applied_ || wantedListIDs() != appliedLists_; }

// Deleted rules return with their old ids. Lists only get their switch back, and one that is on
// but not yet downloaded goes off, as appliedLists_ doesn't hold it.
void RuleBook::discardChanges() {
    rules_ = applied_;
    for (Blocklist& list : blocklists_) list.enabled = appliedLists_.count(list.id) > 0;
    save();
}

// The user's edits end here. A failure message is dropped as outdated while a success message
// stays; clearing comes first because save sends the signal that makes listeners read it.
void RuleBook::saveChange() {
    if (messageFailed_) {
        message_.reset();
        messageFailed_ = false;
    }
    save();
}

void RuleBook::clearMessage() {
    if (!message_) return;
    message_.reset();
    messageFailed_ = false;
    emit changed();
}

std::optional<RuleBook::Target> RuleBook::normalize(const QString& text) {
    QString t = text.trimmed().toLower();
    // The scheme must go before the cut at the first slash, which would otherwise leave just
    // "https:".
    if (const qsizetype scheme = t.indexOf(QLatin1String("://")); scheme >= 0) t.remove(0, scheme + 3);
    if (const qsizetype slash = t.indexOf(u'/'); slash >= 0) t.truncate(slash);
    if (t.startsWith(QLatin1String("www."))) t.remove(0, 4);
    if (t.endsWith(u'.')) t.chop(1);
    // Has to precede the domain test, whose characters a dotted IPv4 address would pass too.
    if (ipLiteralFamily(t)) return Target{NetRule::Kind::address, t};
    // Dotted numbers that are no address ("1.2.3", "300.1.1.1") are no domain either.
    if (t.isEmpty() || onlyDigitsAndDots(t)) return std::nullopt;
    if (isDomain(t)) return Target{NetRule::Kind::domain, t};
    return std::nullopt;
}

// Returns false only for text that normalize refuses. Adding a target that already has a rule of
// the same sort turns that rule on again and keeps its id, usage and old note.
bool RuleBook::addRule(const QString& text, const QString& note, bool allow) {
    const std::optional<Target> target = normalize(text);
    if (!target) return false;
    const auto same = std::find_if(rules_.begin(), rules_.end(), [&](const NetRule& rule) {
        return rule.target == target->second && rule.allow == allow;
    });
    if (same != rules_.end()) {
        same->enabled = true;
    } else {
        NetRule rule;
        rule.id = QUuid::createUuid();
        rule.kind = target->first;
        rule.target = target->second;
        rule.note = note;
        rule.created = clock_.now();
        rule.allow = allow;
        // New rules go to the front, so the list reads newest first.
        rules_.insert(rules_.begin(), std::move(rule));
    }
    // A block turns off the allow of the same target, and the other way round.
    for (NetRule& rule : rules_)
        if (rule.target == target->second && rule.allow != allow) rule.enabled = false;
    saveChange();
    return true;
}

void RuleBook::setEnabled(const QUuid& ruleID, bool on) {
    const auto rule = std::find_if(rules_.begin(), rules_.end(), [&](const NetRule& r) { return r.id == ruleID; });
    if (rule == rules_.end()) return;
    rule->enabled = on;
    saveChange();
}

// The count goes from memory now and from the store at the next saveUsage, since saveChange
// doesn't write usage.
void RuleBook::deleteRule(const QUuid& id) {
    std::erase_if(rules_, [&](const NetRule& rule) { return rule.id == id; });
    usage_.erase(id);
    saveChange();
}

void RuleBook::unblock(const QString& address) {
    std::erase_if(rules_, [&](const NetRule& rule) {
        return rule.kind == NetRule::Kind::address && rule.target == address;
    });
    // A domain rule may cover more than this address, so it is switched off, not deleted, and can
    // be turned on again.
    for (NetRule& rule : rules_)
        if (rule.kind == NetRule::Kind::domain && rule.resolved.contains(address)) rule.enabled = false;
    saveChange();
}

QStringList RuleBook::groups() const {
    QStringList names;
    for (const NetRule& rule : rules_)
        if (!rule.group.isEmpty() && !names.contains(rule.group)) names << rule.group;
    // Compares whole code points; QString's own order goes by UTF-16 units and would put an emoji
    // before some characters of lower value.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
    return names;
}

// Changes the group in both copies, as grouping has no effect on blocking and shouldn't show as
// pending. The indexes don't depend on the group, so applied_ can be edited in place. A blank name
// takes the rule out of its group.
void RuleBook::setGroup(const QUuid& ruleID, const QString& name) {
    const QString group = trimmedOfBlanks(name);
    auto byID = [&](const NetRule& rule) { return rule.id == ruleID; };
    const auto rule = std::find_if(rules_.begin(), rules_.end(), byID);
    if (rule == rules_.end()) return;
    rule->group = group;
    if (const auto inForce = std::find_if(applied_.begin(), applied_.end(), byID); inForce != applied_.end())
        inForce->group = group;
    save();
}

// One enabled rule is enough, so a partly enabled group counts as on.
bool RuleBook::isGroupOn(const QString& name) const {
    return std::any_of(rules_.begin(), rules_.end(),
                       [&](const NetRule& rule) { return rule.group == name && rule.enabled; });
}

void RuleBook::setGroupEnabled(const QString& name, bool on) {
    for (NetRule& rule : rules_)
        if (rule.group == name) rule.enabled = on;
    saveChange();
}

// Takes its own copy and rebuilds both indexes from nothing, because they hold positions that
// would point at the wrong rules once the vector changes.
void RuleBook::setApplied(std::vector<NetRule> rules) {
    applied_ = std::move(rules);
    hitsByAddress_.clear();
    hitsByDomain_.clear();
    for (std::size_t i = 0; i < applied_.size(); ++i) {
        const NetRule& rule = applied_[i];
        // Disabled rules stay in applied_, where hasPendingChanges compares them, but can't be
        // hit.
        if (!rule.enabled) continue;
        if (rule.kind == NetRule::Kind::address) {
            hitsByAddress_[rule.target].push_back(i);
            continue;
        }
        hitsByDomain_[rule.target].push_back(i);
        for (const QString& address : rule.resolved) {
            std::vector<std::size_t>& positions = hitsByAddress_[address];
            // Positions are added in rising order, so looking at the last one is enough to keep a
            // rule from being listed twice for one address.
            if (positions.empty() || positions.back() != i) positions.push_back(i);
        }
    }
}

// Counts a connection for each rule in force that matches, allows included. The returned rule is
// the last matching block, and only for a new connection; otherwise there is none.
std::optional<NetRule> RuleBook::recordHit(const QString& ip, const std::optional<QString>& host, bool isNew) {
    const QDateTime now = clock_.now();
    // The rules in force that match, in their order: by address, and by the host name
    // itself or any domain it lies under (cdn.example.com under example.com).
    std::vector<std::size_t> matches;
    auto collect = [&matches](const QHash<QString, std::vector<std::size_t>>& index, const QString& key) {
        if (const auto found = index.constFind(key); found != index.cend())
            matches.insert(matches.end(), found->begin(), found->end());
    };
    collect(hitsByAddress_, ip);
    if (host && !hitsByDomain_.isEmpty()) {
        // For "cdn.example.com" the start moves from 0 to 4 to 12, looking up "cdn.example.com",
        // "example.com" and "com", then ends at -1. An empty host or a trailing dot ends the loop
        // without a lookup of empty text.
        for (qsizetype from = 0; from >= 0 && from < host->size();) {
            collect(hitsByDomain_, from == 0 ? *host : host->mid(from));
            const qsizetype dot = host->indexOf(u'.', from);
            from = dot < 0 ? -1 : dot + 1;
        }
    }
    // A rule can match by address and by host at once; without this it would count twice.
    // Positions 2, 0, 2 become 0, 2, which also restores the rules' order.
    std::sort(matches.begin(), matches.end());
    matches.erase(std::unique(matches.begin(), matches.end()), matches.end());

    std::optional<NetRule> result;
    bool counted = false;
    for (const std::size_t position : matches) {
        const NetRule& rule = applied_[position];
        RuleUse use = usage_.count(rule.id) ? usage_.at(rule.id) : RuleUse{};
        if (isNew) {
            ++use.count;
            use.last = now;
        } else if (!use.last || use.last->msecsTo(now) >= 30'000) {
            // Long-lived connections refresh `last` at most every 30 s.
            use.last = now;
        } else {
            // Nothing changed for this rule, so on its own it causes no signal.
            continue;
        }
        usage_[rule.id] = use;
        counted = true;
        if (isNew && !rule.allow) result = rule;
    }
    // Hits can come in quick succession, so the store is written at most once a minute from here;
    // the counts in memory are current in between.
    if (lastUsageSave_.msecsTo(now) >= 60'000) saveUsage();
    if (counted) emit changed();
    return result;
}

} // namespace tavimo
