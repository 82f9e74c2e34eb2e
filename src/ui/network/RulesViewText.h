#pragma once

#include "network/NetworkMonitor.h"
#include "network/RuleBook.h"
#include "ui/network/RuleFilter.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace tavimo {

struct Blocklist;
struct NetApp;
struct NetRule;

// The rules of the rules window: which rules are listed, what each line and the detail
// pane say, which case the apply bar is in. Pure functions over the book's state.
namespace rules_view {

// What the rule list is narrowed to.
struct Narrowing {
    RuleFilter filter = RuleFilter::all;
    std::optional<QString> group;  // exact, case and all
    QString query;                 // prepared: trimmed and lower-cased
};

// The search text without spaces and tabs at either end, lower-cased.
QString preparedQuery(const QString& search);
// The rule passes the filter, the group and the query: a substring of the target as
// stored, of the note or group lower-cased, or of one resolved address.
bool passes(const NetRule& rule, const Narrowing& narrowing, const RuleBook::Usage& usage, const QDateTime& now);
// The rules listed, in stored order.
std::vector<const NetRule*> visibleRules(const std::vector<NetRule>& rules, const Narrowing& narrowing,
                                         const RuleBook::Usage& usage, const QDateTime& now);
// Rules whose group is exactly `name`.
int groupRuleCount(const std::vector<NetRule>& rules, const QString& name);
// "1 rule", "12 rules".
QString ruleCountText(qsizetype count);
// What an empty list says: there are no rules at all, or none pass.
QString emptyListText(bool noRules);
// How the rules are put into force, with the packet filter that takes the addresses.
QString blockingNote(const QString& packetFilter);
// What Turn on says once the rules are in force: "Rules are on." while some deny rule or
// wanted blocklist blocks something, else that nothing is blocked.
QString turnOnMessage(const std::vector<NetRule>& rules, bool listsWanted);

// The rule's on/off state is not in force: a rule never applied, or switched since.
bool isPending(const NetRule& rule, const std::vector<NetRule>& applied);
// The on/off state of each rule in force, for many look-ups in one pass.
using AppliedStates = QHash<QUuid, bool>;
AppliedStates appliedStates(const std::vector<NetRule>& applied);
bool isPending(const NetRule& rule, const AppliedStates& applied);
// Rules in force from an earlier run whose blocks are not loaded in this one.
bool needsReapply(bool blocksLoaded, const std::vector<NetRule>& applied);
// "seen 12× · 5 minutes ago", "seen 3×", "never seen".
QString usageText(const NetRule& rule, const RuleBook::Usage& usage, const QDateTime& now);
// The same from a rule's count of hits and the last one.
QString usageText(std::int64_t count, const std::optional<QDateTime>& last, const QDateTime& now);
// "deny domain example.com".
QString ruleLine(const NetRule& rule);
QString kindSymbol(const NetRule& rule);
QString actionSymbol(const NetRule& rule);
// What the rule does, in one sentence.
QString ruleExplanation(const NetRule& rule);
// "On after you click Turn on", "On" or "Off".
QString ruleStatusText(const NetRule& rule, bool pending);
QString listStatusText(const Blocklist& list, const std::set<QString>& appliedLists);
// The sidebar's count of a list: "–" before the first download, else grouped digits.
QString listCountText(std::int64_t count, const QLocale& locale);
// The detail's "Domains": "Not downloaded yet", else grouped digits.
QString listDomainsText(std::int64_t count, const QLocale& locale);
// The abbreviated date and the short time of the locale.
QString dateTimeText(const QDateTime& date, const QLocale& locale, const QTimeZone& zone);
// The addresses the detail lists: the first 12 resolved ones.
QStringList shownAddresses(const NetRule& rule);

// A name of an address from the caches only; none when none is known.
using DisplayName = std::function<std::optional<QString>(const QString&)>;
// Names of the listed apps that talked to a server the rule covers, each once, in the
// apps' order. A domain rule covers its resolved addresses and addresses whose cached
// name is the domain or lies under it; an address rule its own address.
QStringList connectedApps(const NetRule& rule, const std::vector<NetApp>& apps, const NetworkMonitor::History& history,
                          const DisplayName& displayName);
// The same over the monitor's apps, history and name caches, working out the covered
// addresses once: what a redraw calls after every network sample.
QStringList connectedApps(const NetRule& rule, const NetworkMonitor& monitor);

// The apply bar's case; the first that holds.
enum class ApplyBarCase { applying, pending, reapply, message, none };
ApplyBarCase applyBarCase(bool applying, bool pending, bool reapply, bool hasMessage);
// The symbol and colour of the outcome shown in the message case: a check for a
// success, a warning for a failed or cancelled apply or download.
struct MessageLook {
    QString symbol;
    QString colour;
};
MessageLook messageLook(bool failed);
// What the bar shows in its case: the symbol (none beside the spinner), its colour and
// the sentence. While the bar still offers to turn the rules on, a failure it holds
// takes the place of the case's own sentence, so a click that changed nothing is
// answered where it was made.
struct ApplyBar {
    ApplyBarCase shown = ApplyBarCase::none;
    QString symbol;
    QString colour;
    QString text;
};
ApplyBar applyBar(bool applying, bool pending, bool reapply, const std::optional<QString>& message, bool failed);

// What the detail pane shows: the selected list, else the selected rule, else the
// information text; a selection that names nothing falls through.
enum class DetailPane { list, rule, information };
DetailPane detailPane(const std::optional<QString>& selectedList, const std::optional<QUuid>& selected,
                      const std::vector<Blocklist>& blocklists, const std::vector<NetRule>& rules);

// The note a new rule gets: the typed one without spaces and tabs at either end, else
// "Added by you".
QString preparedNote(const QString& typed);

} // namespace rules_view
} // namespace tavimo
