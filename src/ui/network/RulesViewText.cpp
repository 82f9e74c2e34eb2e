/*
 * Works out the words, symbols and choices for showing rules and blocklists. The functions keep no
 * state: rules, usage, current time, locale and time zone come in as arguments, so equal input
 * gives equal text. A search goes through preparedQuery into a Narrowing, which visibleRules
 * applies to the rules. Applied rules are compared with the current ones by isPending, whose
 * result feeds ruleStatusText, while applyBarCase ranks the states that applyBar puts into words.
 * The two connectedApps overloads find the apps that met a server the rule covers.
 */
#include "RulesViewText.h"

#include "network/Blocklist.h"
#include "network/NetApp.h"
#include "network/NetRule.h"
#include "platform/RelativeDateText.h"
#include "ui/disk/DiskMapLists.h"

#include <QSet>
#include <algorithm>

namespace tavimo::rules_view {

namespace {

// The cap for shownAddresses: a rule with 30 resolved addresses shows its first 12.
constexpr int kShownAddresses = 12;

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

// Without spaces and tabs at either end; other white space stays.
QString trimmedOfBlanks(const QString& text) {
    // start and end bound a half-open range. Text of blanks only moves start up to end, so the
    // second loop stops at once and the result is empty.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text[start])) ++start;
    while (end > start && isBlank(text[end - 1])) --end;
    return text.mid(start, end - start);
}

// The name, in any letter case, is the (lower-case) target or lies under it.
bool domainCovers(const QString& target, const QString& name) {
    // At equal length only the name itself can match, and the test below may then rely on a longer
    // name.
    if (name.size() == target.size()) return name.compare(target, Qt::CaseInsensitive) == 0;
    // The length test comes first and keeps the index from going negative. The dot keeps
    // lookalikes out: for "example.com" (11), "ads.example.com" (15) has its dot at index 3 and
    // matches, while "badexample.com" (14) has a "d" at index 2 and doesn't.
    return name.size() > target.size() && name[name.size() - target.size() - 1] == u'.' &&
           name.endsWith(target, Qt::CaseInsensitive);
}

// An address rule matches its exact text only. A domain rule tries its resolved addresses first,
// and only then asks for the display name; an address without a name isn't covered.
bool covers(const NetRule& rule, const QString& address, const DisplayName& displayName) {
    if (rule.kind == NetRule::Kind::address) return address == rule.target;
    if (rule.resolved.contains(address)) return true;
    const std::optional<QString> name = displayName(address);
    return name && domainCovers(rule.target, *name);
}

// Filter, group and query must all agree. The query has to be lower-case already, as preparedQuery
// leaves it, because note and group are lowered before the comparison and a capital in the query
// would never match them.
bool passesWith(const NetRule& rule, const Narrowing& narrowing, const RuleFilterContext& context) {
    if (!ruleFilterMatches(narrowing.filter, rule, context)) return false;
    if (narrowing.group && rule.group != *narrowing.group) return false;
    const QString& query = narrowing.query;
    if (query.isEmpty()) return true;
    if (rule.target.contains(query) || rule.note.toLower().contains(query) || rule.group.toLower().contains(query))
        return true;
    // An address search also finds the domain rules that resolved to it, by any part of the
    // address.
    return std::any_of(rule.resolved.begin(), rule.resolved.end(),
                       [&](const QString& address) { return address.contains(query); });
}

} // namespace

// "  Ads " becomes "ads". Blanks alone become the empty query, which lets every rule through.
QString preparedQuery(const QString& search) { return trimmedOfBlanks(search).toLower(); }

// Builds a filter context for this one rule; for a whole list visibleRules shares one context
// among the rules.
bool passes(const NetRule& rule, const Narrowing& narrowing, const RuleBook::Usage& usage, const QDateTime& now) {
    return passesWith(rule, narrowing, RuleFilterContext(usage, now));
}

// Keeps the order of the rules. The pointers lead into the caller's vector and hold only while it
// lives and isn't changed.
std::vector<const NetRule*> visibleRules(const std::vector<NetRule>& rules, const Narrowing& narrowing,
                                         const RuleBook::Usage& usage, const QDateTime& now) {
    const RuleFilterContext context(usage, now);
    std::vector<const NetRule*> shown;
    for (const NetRule& rule : rules)
        if (passesWith(rule, narrowing, context)) shown.push_back(&rule);
    return shown;
}

// Compares the name exactly, letter case included, as the group narrowing does, so the count fits
// the rules that narrowing by group alone lets through.
int groupRuleCount(const std::vector<NetRule>& rules, const QString& name) {
    return int(std::count_if(rules.begin(), rules.end(), [&](const NetRule& r) { return r.group == name; }));
}

QString ruleCountText(qsizetype count) {
    return QString::number(count) + (count == 1 ? QStringLiteral(" rule") : QStringLiteral(" rules"));
}

// One wanted list is enough for the first sentence. Allow rules and switched-off rules block
// nothing, so a book of only those gets the second.
QString turnOnMessage(const std::vector<NetRule>& rules, bool listsWanted) {
    const bool blocks =
        listsWanted || std::any_of(rules.begin(), rules.end(), [](const NetRule& r) { return r.enabled && !r.allow; });
    return blocks ? QStringLiteral("Rules are on.") : QStringLiteral("No block rule or list is on – nothing is blocked.");
}

QString blockingNote(const QString& packetFilter) {
    return QStringLiteral("Domains are blocked through /etc/hosts and stay blocked after a restart. Single addresses use ") +
           packetFilter + QStringLiteral(" and need turning on again after a restart.");
}

QString emptyListText(bool noRules) {
    return noRules ? QStringLiteral("No rules yet. Click + to block a domain or address, or use Block in the "
                                    "Network Inspector.")
                   : QStringLiteral("No rules here.");
}

// Pending means not applied yet, or applied with the other on/off state. A new note or group
// doesn't count. A rule missing from the applied ones is pending even while it is off.
bool isPending(const NetRule& rule, const std::vector<NetRule>& applied) {
    const auto inForce = std::find_if(applied.begin(), applied.end(), [&](const NetRule& r) { return r.id == rule.id; });
    return inForce == applied.end() || inForce->enabled != rule.enabled;
}

// Gathers the applied states once, so that checking many rules costs one look-up each instead of a
// walk through the vector.
AppliedStates appliedStates(const std::vector<NetRule>& applied) {
    AppliedStates states;
    states.reserve(qsizetype(applied.size()));
    // The first rule of an id counts, as in the plain look-up.
    for (const NetRule& r : applied)
        if (!states.contains(r.id)) states.insert(r.id, r.enabled);
    return states;
}

// Must give the same answer as the vector overload above; change both together.
bool isPending(const NetRule& rule, const AppliedStates& applied) {
    const auto inForce = applied.constFind(rule.id);
    return inForce == applied.cend() || *inForce != rule.enabled;
}

// With nothing enabled among the applied rules there is nothing to load again, so the result is
// false even when no blocks are loaded.
bool needsReapply(bool blocksLoaded, const std::vector<NetRule>& applied) {
    if (blocksLoaded) return false;
    return std::any_of(applied.begin(), applied.end(), [](const NetRule& r) { return r.enabled; });
}

// A rule without a usage record reads as a count of zero, "never seen".
QString usageText(const NetRule& rule, const RuleBook::Usage& usage, const QDateTime& now) {
    const auto use = usage.find(rule.id);
    if (use == usage.end()) return usageText(0, std::nullopt, now);
    return usageText(use->second.count, use->second.last, now);
}

QString usageText(std::int64_t count, const std::optional<QDateTime>& last, const QDateTime& now) {
    if (count <= 0) return QStringLiteral("never seen");
    QString text = QStringLiteral("seen ") + QString::number(count) + u'×';
    if (last) {
        const QString when = relativeDateText(*last, now);
        // An empty relative date is left out together with its separator; a count of 3 then reads
        // "seen 3×".
        if (!when.isEmpty()) text += QStringLiteral(" · ") + when;
    }
    return text;
}

QString ruleLine(const NetRule& rule) {
    return (rule.allow ? QStringLiteral("allow ") : QStringLiteral("deny ")) +
           (rule.kind == NetRule::Kind::domain ? QStringLiteral("domain ") : QStringLiteral("address ")) + rule.target;
}

QString kindSymbol(const NetRule& rule) {
    return rule.kind == NetRule::Kind::domain ? QStringLiteral("globe") : QStringLiteral("number");
}

QString actionSymbol(const NetRule& rule) {
    return rule.allow ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("xmark.circle.fill");
}

// What it says about restarts has to agree with blockingNote and the reapply text in applyBar:
// domain blocks stay, address blocks end.
QString ruleExplanation(const NetRule& rule) {
    const bool domain = rule.kind == NetRule::Kind::domain;
    if (rule.allow)
        return QStringLiteral("Always allowed: ") + rule.target +
               (domain ? QStringLiteral(" and its subdomains") : QString()) +
               QStringLiteral(" stay reachable even if a deny rule or a blocklist covers them.");
    if (domain)
        return QStringLiteral("Blocks ") + rule.target +
               QStringLiteral(" and its subdomains for every app on this Mac. Stays on after a restart.");
    return QStringLiteral("Blocks this server address for every app on this Mac, until the Mac restarts.");
}

// Off wins over pending: a rule just switched off reads "Off" even before the change is applied.
QString ruleStatusText(const NetRule& rule, bool pending) {
    if (!rule.enabled) return QStringLiteral("Off");
    return pending ? QStringLiteral("On after you click Turn on") : QStringLiteral("On");
}

QString listStatusText(const Blocklist& list, const std::set<QString>& appliedLists) {
    if (!list.enabled) return QStringLiteral("Off");
    return appliedLists.count(list.id) ? QStringLiteral("On") : QStringLiteral("On after you click Turn on");
}

QString listCountText(std::int64_t count, const QLocale& locale) {
    return count < 1 ? QStringLiteral("–") : locale.toString(qlonglong(count));
}

// Uses the same limit as listCountText, so a list shown with a dash there reads "Not downloaded
// yet" here.
QString listDomainsText(std::int64_t count, const QLocale& locale) {
    return count < 1 ? QStringLiteral("Not downloaded yet") : locale.toString(qlonglong(count));
}

// The zone is applied before date and time are taken apart, because it can move the day: 23:30 UTC
// is 00:30 on the next day at UTC+1.
QString dateTimeText(const QDateTime& date, const QLocale& locale, const QTimeZone& zone) {
    const QDateTime local = date.toTimeZone(zone);
    return abbreviatedDate(local.date(), locale) + QStringLiteral(" at ") +
           locale.toString(local.time(), QLocale::ShortFormat);
}

QStringList shownAddresses(const NetRule& rule) { return rule.resolved.mid(0, kShownAddresses); }

// Takes its data and the name look-up as arguments, so it needs no monitor. Names follow the order
// of the apps.
QStringList connectedApps(const NetRule& rule, const std::vector<NetApp>& apps, const NetworkMonitor::History& history,
                          const DisplayName& displayName) {
    QStringList names;
    // Apps share servers: each address is judged once.
    QHash<QString, bool> judged;
    for (const NetApp& app : apps) {
        const auto servers = history.find(app.id);
        // Apps of the same name are listed once; a later one is still examined if the earlier one
        // didn't match.
        if (servers == history.end() || names.contains(app.name)) continue;
        for (const auto& [address, use] : servers->second) {
            auto verdict = judged.constFind(address);
            // Refusals are remembered too, so a name look-up isn't repeated for an address that
            // failed.
            if (verdict == judged.cend()) verdict = judged.insert(address, covers(rule, address, displayName));
            if (*verdict) {
                names << app.name;
                break;
            }
        }
    }
    return names;
}

// Works the other way round from the overload above: it collects the covered addresses first, then
// compares each app's servers with that set.
QStringList connectedApps(const NetRule& rule, const NetworkMonitor& monitor) {
    // The addresses the rule covers, found once from the rule and the monitor's name
    // caches, each name confirmed by the monitor's display name; then each app is
    // asked whether it met one of them.
    QSet<QString> covered;
    if (rule.kind == NetRule::Kind::address) {
        covered.insert(rule.target);
    } else {
        covered = QSet<QString>(rule.resolved.begin(), rule.resolved.end());
        const auto consider = [&](const QString& address, const QString& name) {
            // The cheap tests run first; the display name is asked only for an address whose
            // cached name fits and which isn't covered yet.
            if (!domainCovers(rule.target, name) || covered.contains(address)) return;
            const std::optional<QString> shown = monitor.displayName(address);
            if (shown && domainCovers(rule.target, *shown)) covered.insert(address);
        };
        for (const auto& [address, name] : monitor.hostNames()) consider(address, name);
        for (const auto& [address, info] : monitor.serverInfo())
            if (info.hostname) consider(address, *info.hostname);
    }
    QStringList names;
    if (covered.isEmpty()) return names;
    const NetworkMonitor::History& history = monitor.history();
    for (const NetApp& app : monitor.apps()) {
        const auto servers = history.find(app.id);
        if (servers == history.end() || names.contains(app.name)) continue;
        // With 500 servers met and 3 addresses covered, three look-ups in the map are enough; with
        // 2 met and 40 covered, two in the set.
        const std::map<QString, ServerUse>& met = servers->second;
        // The smaller side is walked.
        const bool matched =
            qsizetype(met.size()) > covered.size()
                ? std::any_of(covered.begin(), covered.end(), [&](const QString& a) { return met.count(a) > 0; })
                : std::any_of(met.begin(), met.end(), [&](const auto& entry) { return covered.contains(entry.first); });
        if (matched) names << app.name;
    }
    return names;
}

// The order is the ranking: running work hides everything else, unapplied changes come before a
// reapply, and a message shows only when none of these holds.
ApplyBarCase applyBarCase(bool applying, bool pending, bool reapply, bool hasMessage) {
    if (applying) return ApplyBarCase::applying;
    if (pending) return ApplyBarCase::pending;
    if (reapply) return ApplyBarCase::reapply;
    if (hasMessage) return ApplyBarCase::message;
    return ApplyBarCase::none;
}

MessageLook messageLook(bool failed) {
    if (failed) return {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("orange")};
    return {QStringLiteral("checkmark.circle.fill"), QStringLiteral("green")};
}

ApplyBar applyBar(bool applying, bool pending, bool reapply, const std::optional<QString>& message, bool failed) {
    ApplyBar bar;
    bar.shown = applyBarCase(applying, pending, reapply, message.has_value());
    const MessageLook failure = messageLook(true);
    const bool offersTurnOn = bar.shown == ApplyBarCase::pending || bar.shown == ApplyBarCase::reapply;
    // A failure takes over the symbol, colour and words, but shown stays pending or reapply, so
    // the bar's case doesn't change. A success message gives way to the pending or reapply
    // sentence instead.
    if (offersTurnOn && message && failed) {
        bar.symbol = failure.symbol;
        bar.colour = failure.colour;
        bar.text = *message;
        return bar;
    }
    switch (bar.shown) {
    case ApplyBarCase::applying: bar.text = QStringLiteral("Turning the rules on…"); break;
    case ApplyBarCase::pending:
        // The braces replace the whole struct, so shown has to be passed along again.
        bar = {bar.shown, QStringLiteral("exclamationmark.circle.fill"), QStringLiteral("orange"),
               QStringLiteral("Changes aren't on yet.")};
        break;
    case ApplyBarCase::reapply:
        bar = {bar.shown, QStringLiteral("arrow.clockwise.circle.fill"), QStringLiteral("orange"),
               QStringLiteral("Address blocks stop when the Mac restarts. Domain blocks stay.")};
        break;
    case ApplyBarCase::message: {
        const MessageLook look = messageLook(failed);
        // The message is present here, since applyBarCase returns this case only when there is
        // one.
        bar = {bar.shown, look.symbol, look.colour, *message};
        break;
    }
    case ApplyBarCase::none: break;
    }
    return bar;
}

// A selected list comes before a selected rule. Each must still exist, so the id of a removed one
// falls through to the next choice and finally to the information pane.
DetailPane detailPane(const std::optional<QString>& selectedList, const std::optional<QUuid>& selected,
                      const std::vector<Blocklist>& blocklists, const std::vector<NetRule>& rules) {
    if (selectedList && std::any_of(blocklists.begin(), blocklists.end(),
                                    [&](const Blocklist& l) { return l.id == *selectedList; }))
        return DetailPane::list;
    if (selected && std::any_of(rules.begin(), rules.end(), [&](const NetRule& r) { return r.id == *selected; }))
        return DetailPane::rule;
    return DetailPane::information;
}

// A note of nothing but spaces and tabs counts as empty and gets the default text.
QString preparedNote(const QString& typed) {
    const QString note = trimmedOfBlanks(typed);
    return note.isEmpty() ? QStringLiteral("Added by you") : note;
}

} // namespace tavimo::rules_view
