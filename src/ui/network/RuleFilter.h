#pragma once

#include "network/RuleBook.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <array>
#include <vector>

namespace tavimo {

struct NetRule;

// The sidebar filters of the rules window, in the order they are listed.
enum class RuleFilter { all, on, deny, allow, off, domains, addresses, recent, unused };

inline constexpr std::array<RuleFilter, 9> kRuleFilters = {
    RuleFilter::all,     RuleFilter::on,        RuleFilter::deny,   RuleFilter::allow, RuleFilter::off,
    RuleFilter::domains, RuleFilter::addresses, RuleFilter::recent, RuleFilter::unused};

// The title shown, also the filter's stored name.
QString ruleFilterTitle(RuleFilter filter);
QString ruleFilterSymbol(RuleFilter filter);
// A colour name the views' theme knows: "purple", "blue", "red", "green", "secondary",
// "teal", "indigo", "orange" or "gray".
QString ruleFilterColour(RuleFilter filter);

// What the filters read besides the rule, worked out once for a pass over many rules.
struct RuleFilterContext {
    RuleFilterContext(const RuleBook::Usage& usage, const QDateTime& now);
    // The rule's counted hits, none when it has no entry.
    const RuleBook::RuleUse* use(const QUuid& rule) const;
    const RuleBook::Usage& usage;
    // Seven days before now, in local time like the stored creation dates, so most
    // comparisons need no time-zone conversion.
    QDateTime recentSince;

private:
    // The entries of `usage` by rule id: a pass looks up thousands of rules, and a
    // hash look-up costs less than the map's chain of id comparisons.
    QHash<QUuid, const RuleBook::RuleUse*> uses_;
};

// Whether the rule passes the filter. "Recently Added" takes rules created less than
// seven days before `now` (and any dated after it); "Never Seen" rules without a
// counted hit.
bool ruleFilterMatches(RuleFilter filter, const NetRule& rule, const RuleFilterContext& context);
bool ruleFilterMatches(RuleFilter filter, const NetRule& rule, const RuleBook::Usage& usage, const QDateTime& now);

// How many of `rules` each filter passes, in the order of `kRuleFilters`.
std::array<int, 9> ruleFilterCounts(const std::vector<NetRule>& rules, const RuleBook::Usage& usage,
                                    const QDateTime& now);

} // namespace tavimo
