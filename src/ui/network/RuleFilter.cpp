/*
 * Gives each rule filter its title, symbol and colour and decides which rules pass it. For a pass
 * over many rules, one RuleFilterContext is built from the usage map and the current moment, and
 * ruleFilterMatches() reads it for each rule and filter. The context points into the usage map, so
 * it must not be used after that map is changed or gone.
 */
#include "RuleFilter.h"

#include "network/NetRule.h"

namespace tavimo {

namespace {

constexpr qint64 kRecentSeconds = 7 * 24 * 3600;

struct FilterLook {
    const char* title;
    const char* symbol;
    const char* colour;
};

const FilterLook& look(RuleFilter filter) {
    static const FilterLook looks[] = {
        {"All Rules", "list.bullet.rectangle.fill", "purple"},
        {"Active", "checkmark.square.fill", "blue"},
        {"Deny", "xmark.square.fill", "red"},
        {"Allow", "checkmark.circle.fill", "green"},
        {"Turned Off", "square", "secondary"},
        {"Domains", "globe", "teal"},
        {"Addresses", "number.square", "indigo"},
        {"Recently Added", "clock", "orange"},
        {"Never Seen", "eye.slash", "gray"},
    };
    // The enum value is the index, so the rows above must stay in the order of RuleFilter, and a
    // filter added there needs a row here too.
    return looks[static_cast<int>(filter)];
}

} // namespace

QString ruleFilterTitle(RuleFilter filter) { return QString::fromUtf8(look(filter).title); }
QString ruleFilterSymbol(RuleFilter filter) { return QString::fromLatin1(look(filter).symbol); }
QString ruleFilterColour(RuleFilter filter) { return QString::fromLatin1(look(filter).colour); }

RuleFilterContext::RuleFilterContext(const RuleBook::Usage& usage, const QDateTime& now)
    : usage(usage), recentSince(now.addSecs(-kRecentSeconds).toLocalTime()) {
    uses_.reserve(qsizetype(usage.size()));
    // The entry is bound by reference, so the stored pointer leads into the map itself; a copy
    // would be gone after each turn of the loop.
    for (const auto& [id, use] : usage) uses_.insert(id, &use);
}

const RuleBook::RuleUse* RuleFilterContext::use(const QUuid& rule) const { return uses_.value(rule, nullptr); }

bool ruleFilterMatches(RuleFilter filter, const NetRule& rule, const RuleBook::Usage& usage, const QDateTime& now) {
    return ruleFilterMatches(filter, rule, RuleFilterContext(usage, now));
}

bool ruleFilterMatches(RuleFilter filter, const NetRule& rule, const RuleFilterContext& context) {
    switch (filter) {
    case RuleFilter::all: return true;
    case RuleFilter::on: return rule.enabled;
    case RuleFilter::deny: return !rule.allow;
    case RuleFilter::allow: return rule.allow;
    case RuleFilter::off: return !rule.enabled;
    case RuleFilter::domains: return rule.kind == NetRule::Kind::domain;
    case RuleFilter::addresses: return rule.kind == NetRule::Kind::address;
    // The comparison is strict: a rule created exactly 604,800 seconds before now is no longer
    // recent.
    case RuleFilter::recent: return rule.created > context.recentSince;
    case RuleFilter::unused: {
        const RuleBook::RuleUse* use = context.use(rule.id);
        return !use || use->count == 0;
    }
    }
    return false;
}

std::array<int, 9> ruleFilterCounts(const std::vector<NetRule>& rules, const RuleBook::Usage& usage,
                                    const QDateTime& now) {
    // A rule counts under every filter it passes, so the numbers do not add up to the total: an
    // enabled deny rule for a domain raises at least all, on, deny and domains.
    std::array<int, 9> counts{};
    const RuleFilterContext context(usage, now);
    for (const NetRule& rule : rules)
        for (std::size_t i = 0; i < kRuleFilters.size(); ++i)
            if (ruleFilterMatches(kRuleFilters[i], rule, context)) ++counts[i];
    return counts;
}

} // namespace tavimo
