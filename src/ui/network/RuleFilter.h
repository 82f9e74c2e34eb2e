#pragma once

#include "network/RuleBook.h"

#include <QDateTime>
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

// Whether the rule passes the filter. "Recently Added" takes rules created less than
// seven days before `now` (and any dated after it); "Never Seen" rules without a
// counted hit.
bool ruleFilterMatches(RuleFilter filter, const NetRule& rule, const RuleBook::Usage& usage, const QDateTime& now);

// How many of `rules` each filter passes, in the order of `kRuleFilters`.
std::array<int, 9> ruleFilterCounts(const std::vector<NetRule>& rules, const RuleBook::Usage& usage,
                                    const QDateTime& now);

} // namespace tavimo
