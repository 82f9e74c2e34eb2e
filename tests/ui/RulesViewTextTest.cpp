/*
 * Exercises the plain functions that decide what a firewall rules screen lists and says: which
 * rules a filter, group and search leave, whether a rule is waiting to be applied, what the apply
 * bar shows, and the wording of rules, blocklists and usage. The tests share no mutable state;
 * each builds its rules with one helper and measures ages from one fixed moment. Most pass plain
 * values in and compare the returned text or list. The last one fills a real NetworkMonitor with
 * apps, history and names, then checks that answering from the monitor agrees with asking it
 * server by server.
 */
#include "network/Blocklist.h"
#include "network/NetApp.h"
#include "network/NetRule.h"
#include "platform/Defaults.h"
#include "support/FakeClock.h"
#include "support/ImmediateQueues.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"
#include "ui/network/RuleFilter.h"
#include "ui/network/RulesViewText.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace tavimo;
using namespace tavimo::rules_view;

namespace {

using Kind = NetRule::Kind;

// A fixed moment in UTC, passed in wherever an age or date is worked out, so results such as "5
// minutes ago" and "Mar 2, 2026 at 10:00 AM" don't depend on when or where the tests run.
const QDateTime kNow(QDate(2026, 3, 2), QTime(10, 0), QTimeZone::utc());

// Each call makes a fresh random id, so two rules with the same target still count as different
// rules in a usage map. The creation date is 30 days before kNow, well outside the seven-day
// window of the recent filter, so a test that wants a recent rule must set the date itself.
NetRule rule(const char* target, Kind kind = Kind::domain, bool allow = false, bool enabled = true) {
    NetRule r;
    r.id = QUuid::createUuid();
    r.kind = kind;
    r.target = QString::fromUtf8(target);
    r.allow = allow;
    r.enabled = enabled;
    r.created = kNow.addDays(-30);
    return r;
}

// Keeps the order of the pointers, so comparing the result checks sequence as well as membership.
// The pointers are read here, so the rules behind them must still be alive.
QStringList targets(const std::vector<const NetRule*>& shown) {
    QStringList list;
    for (const NetRule* r : shown) list << r->target;
    return list;
}

} // namespace

// The two rules are opposites in kind, action, on/off state and usage, so every filter except all
// and recent must accept exactly one of them. Both are 30 days old, which is why recent rejects
// both.
TEST(RuleFilter, MatchesByItsTable) {
    NetRule denyDomainOn = rule("example.com");
    NetRule allowAddressOff = rule("203.0.113.5", Kind::address, true, false);
    // Usage is keyed by rule id. The address rule has no entry at all, and that is enough for it
    // to count as never seen.
    const RuleBook::Usage usage{{denyDomainOn.id, {3, kNow}}};
    struct Case {
        RuleFilter filter;
        const char* title;
        bool first;
        bool second;
    };
    const Case cases[] = {
        {RuleFilter::all, "All Rules", true, true},       {RuleFilter::on, "Active", true, false},
        {RuleFilter::deny, "Deny", true, false},          {RuleFilter::allow, "Allow", false, true},
        {RuleFilter::off, "Turned Off", false, true},     {RuleFilter::domains, "Domains", true, false},
        {RuleFilter::addresses, "Addresses", false, true}, {RuleFilter::recent, "Recently Added", false, false},
        {RuleFilter::unused, "Never Seen", false, true},
    };
    // This has to stop the test on a mismatch, because the loop below uses one index for both
    // arrays and would run past the end of the shorter one.
    ASSERT_EQ(std::size(cases), kRuleFilters.size());
    for (std::size_t i = 0; i < kRuleFilters.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.title);
        // Compares position by position, so the order of kRuleFilters is checked too, not just its
        // contents. A filter added or moved there needs the same change in this table.
        EXPECT_EQ(kRuleFilters[i], c.filter);
        EXPECT_EQ(ruleFilterTitle(c.filter), QString::fromUtf8(c.title));
        EXPECT_EQ(ruleFilterMatches(c.filter, denyDomainOn, usage, kNow), c.first);
        EXPECT_EQ(ruleFilterMatches(c.filter, allowAddressOff, usage, kNow), c.second);
    }
}

TEST(RuleFilter, RecentAndNeverSeenEdges) {
    NetRule r = rule("example.com");
    // Changes the date on the shared rule and leaves its id alone, so the usage checks further
    // down still find it by r.id.
    const auto recent = [&](const QDateTime& created) {
        r.created = created;
        return ruleFilterMatches(RuleFilter::recent, r, {}, kNow);
    };
    // The window is open at its old end: exactly seven days ago is already out, while an hour less
    // is in. A creation date in the future, as after a clock change, still counts as recent.
    EXPECT_FALSE(recent(kNow.addDays(-7)));
    EXPECT_TRUE(recent(kNow.addDays(-7).addSecs(3600)));
    EXPECT_TRUE(recent(kNow.addSecs(-1)));
    EXPECT_TRUE(recent(kNow.addDays(3)));

    // What matters is a count above zero under this rule's own id. A missing entry, an entry with
    // count 0, and an entry for some other id all leave the rule unused.
    const auto unused = [&](const RuleBook::Usage& usage) { return ruleFilterMatches(RuleFilter::unused, r, usage, kNow); };
    EXPECT_TRUE(unused({}));
    EXPECT_TRUE(unused({{r.id, {0, std::nullopt}}}));
    EXPECT_FALSE(unused({{r.id, {1, kNow}}}));
    EXPECT_TRUE(unused({{QUuid::createUuid(), {5, kNow}}}));
}

// Filter, group and search must all hold for a rule to be shown, and the survivors keep the order
// of the input.
TEST(RulesViewText, VisibleRulesFollowFilterGroupAndQuery) {
    NetRule shop = rule("shop.example.com");
    shop.note = QStringLiteral("Blocked from the Inspector");
    shop.group = QStringLiteral("Work");
    shop.resolved = {QStringLiteral("93.184.216.34"), QStringLiteral("2606:2800::1")};
    NetRule tracker = rule("tracker.net", Kind::domain, false, false);
    // Differs from the other group only in case. Choosing a group compares exactly, so "Work" and
    // "work" are separate groups, while a search for "WORK" ignores case and finds both rules.
    tracker.group = QStringLiteral("work");
    NetRule server = rule("203.0.113.5", Kind::address, true);
    server.note = QStringLiteral("NAS");
    const std::vector<NetRule> rules{shop, tracker, server};

    struct Case {
        RuleFilter filter;
        std::optional<QString> group;
        const char* search;
        QStringList expected;
    };
    const QStringList all{"shop.example.com", "tracker.net", "203.0.113.5"};
    // A search looks in the target, note, group and resolved addresses, and matches any part of
    // them: "216.3" is found inside 93.184.216.34. Outer blanks are dropped first, so "  Example "
    // searches for "example" and a query of blanks alone narrows nothing. A group that no rule has
    // gives an empty list, not the full one.
    const Case cases[] = {
        {RuleFilter::all, std::nullopt, "", all},
        {RuleFilter::all, std::nullopt, " \t ", all},
        {RuleFilter::all, std::nullopt, "  Example ", {"shop.example.com"}},
        {RuleFilter::all, std::nullopt, "INSPECTOR", {"shop.example.com"}},
        {RuleFilter::all, std::nullopt, "nas", {"203.0.113.5"}},
        {RuleFilter::all, std::nullopt, "WORK", {"shop.example.com", "tracker.net"}},
        {RuleFilter::all, std::nullopt, "216.3", {"shop.example.com"}},
        {RuleFilter::all, std::nullopt, "2606:28", {"shop.example.com"}},
        {RuleFilter::all, std::nullopt, "nothing", {}},
        {RuleFilter::all, QStringLiteral("Work"), "", {"shop.example.com"}},
        {RuleFilter::all, QStringLiteral("work"), "", {"tracker.net"}},
        {RuleFilter::all, QStringLiteral("Gone"), "", {}},
        {RuleFilter::on, QStringLiteral("work"), "", {}},
        {RuleFilter::on, std::nullopt, "", {"shop.example.com", "203.0.113.5"}},
        {RuleFilter::deny, std::nullopt, "net", {"tracker.net"}},
        {RuleFilter::addresses, std::nullopt, "", {"203.0.113.5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(ruleFilterTitle(c.filter).toStdString()) + " / " +
                     c.group.value_or(QStringLiteral("-")).toStdString() + " / " + c.search);
        // The query is prepared once per narrowing, before any rule is looked at; the raw text
        // with its blanks and capitals never reaches visibleRules.
        const Narrowing n{c.filter, c.group, preparedQuery(QString::fromUtf8(c.search))};
        EXPECT_EQ(targets(visibleRules(rules, n, {}, kNow)), c.expected);
    }
}

TEST(RulesViewText, CountsIgnoreGroupAndSearchWhileTheHeaderFollowsThem) {
    NetRule a = rule("a.example.com");
    a.group = QStringLiteral("Kids");
    NetRule b = rule("b.example.com", Kind::domain, false, false);
    const std::vector<NetRule> rules{a, b};
    const std::array<int, 9> counts = ruleFilterCounts(rules, {}, kNow);
    // The counts stand in the order of kRuleFilters: 2 in all, 1 on, 2 deny, 0 allow, 1 off, 2
    // domains, 0 addresses, 0 recent and 2 unused. Rule b is off and both are 30 days old with no
    // usage.
    EXPECT_EQ(counts, (std::array<int, 9>{2, 1, 2, 0, 1, 2, 0, 0, 2}));
    // Both targets contain "example", so it is the group that drops b and leaves one rule, which
    // also checks the singular wording.
    const Narrowing narrowed{RuleFilter::all, QStringLiteral("Kids"), preparedQuery(QStringLiteral("example"))};
    EXPECT_EQ(ruleCountText(qsizetype(visibleRules(rules, narrowed, {}, kNow).size())), "1 rule");
    EXPECT_EQ(ruleCountText(0), "0 rules");
    EXPECT_EQ(ruleCountText(12), "12 rules");
    // Groups are counted by exact case, in line with how visibleRules picks them, so a count shown
    // beside a group agrees with the list it opens.
    EXPECT_EQ(groupRuleCount(rules, QStringLiteral("Kids")), 1);
    EXPECT_EQ(groupRuleCount(rules, QStringLiteral("kids")), 0);
    EXPECT_EQ(emptyListText(true),
              "No rules yet. Click + to block a domain or address, or use Block in the Network Inspector.");
    EXPECT_EQ(emptyListText(false), "No rules here.");
}

TEST(RulesViewText, PendingAndReapply) {
    NetRule r = rule("example.com");
    EXPECT_TRUE(isPending(r, std::vector<NetRule>{}));  // never applied, on or off
    r.enabled = false;
    EXPECT_TRUE(isPending(r, std::vector<NetRule>{}));
    // The applied list holds a copy of the rule as it is now, switched off. A rule that is off and
    // present here in the same state isn't pending, whereas the same rule missing from the list
    // was.
    std::vector<NetRule> applied{r};
    EXPECT_FALSE(isPending(r, applied));
    // A copy with the same id and target, so it still stands for the applied rule. Note and group
    // have no effect on blocking and don't make it pending; the on/off state does, and switching
    // it back clears the pending state again.
    NetRule edited = r;
    edited.note = QStringLiteral("other");
    edited.group = QStringLiteral("G");
    EXPECT_FALSE(isPending(edited, applied));
    edited.enabled = true;
    EXPECT_TRUE(isPending(edited, applied));
    edited.enabled = false;
    EXPECT_FALSE(isPending(edited, applied));
    // The same answers from the states gathered once for a whole list.
    const AppliedStates states = appliedStates(applied);
    // One value equals the applied state and the other differs, so the two overloads are compared
    // on both a pending and a settled rule.
    for (const bool on : {false, true}) {
        edited.enabled = on;
        EXPECT_EQ(isPending(edited, states), isPending(edited, applied));
    }
    // A rule absent from the gathered states must read as pending, just as one absent from the
    // applied list does.
    EXPECT_TRUE(isPending(rule("new.example"), states));

    // An empty applied list has nothing to put back. Neither has one whose rules are off, and the
    // answer turns true once an enabled address rule joins it. A true first argument makes the
    // answer false for that same list.
    EXPECT_FALSE(needsReapply(false, {}));
    EXPECT_FALSE(needsReapply(false, applied));  // only a rule that is off
    applied.push_back(rule("203.0.113.5", Kind::address));
    EXPECT_TRUE(needsReapply(false, applied));
    EXPECT_FALSE(needsReapply(true, applied));
}

// The flags can be true together, so their priority matters: applying, then pending, reapply and
// message, with none as the remainder. The first rows clear one flag at a time from the front, so
// each case has to win while the weaker ones still hold.
TEST(RulesViewText, ApplyBarTakesTheFirstCaseThatHolds) {
    using C = ApplyBarCase;
    struct Case {
        bool applying, pending, reapply, message;
        C expected;
    };
    const Case cases[] = {
        {true, true, true, true, C::applying},   {false, true, true, true, C::pending},
        {false, false, true, true, C::reapply},  {false, false, false, true, C::message},
        {false, false, false, false, C::none},   {true, false, false, false, C::applying},
    };
    for (const Case& c : cases) EXPECT_EQ(applyBarCase(c.applying, c.pending, c.reapply, c.message), c.expected);
    // The argument says whether the message reports a failure: false gives the green tick, true
    // the orange warning.
    EXPECT_EQ(messageLook(false).symbol, "checkmark.circle.fill");
    EXPECT_EQ(messageLook(false).colour, "green");
    EXPECT_EQ(messageLook(true).symbol, "exclamationmark.triangle.fill");
    EXPECT_EQ(messageLook(true).colour, "orange");
}

// The bar's words follow its case, except that a failure it holds is said in place of
// the case's own sentence while the bar still offers to turn the rules on.
TEST(RulesViewText, ApplyBarSaysAFailureBesideTheButtonsThatRetry) {
    using C = ApplyBarCase;
    const QString cancelled = QStringLiteral("Not changed – the password prompt was cancelled.");
    const QString noPrompt =
        QStringLiteral("Couldn't change the rules: No administrator prompt is available on this system.");
    const QString success = QStringLiteral("Rules are on.");
    const QString warn = QStringLiteral("exclamationmark.triangle.fill");
    const QString notOn = QStringLiteral("Changes aren't on yet.");
    const QString restart = QStringLiteral("Address blocks stop when the Mac restarts. Domain blocks stay.");
    struct Case {
        bool applying, pending, reapply;
        std::optional<QString> message;
        bool failed;
        C shown;
        QString symbol, colour, text;
    };
    // A failure changes the symbol and sentence but not the case: with a cancelled prompt and
    // pending changes the bar stays C::pending, so the button to try again remains. A success
    // message gives way to the pending or reapply sentence and is seen once neither holds. While
    // applying, even a held failure is left out, and symbol and colour are empty.
    const Case cases[] = {
        {false, true, false, cancelled, true, C::pending, warn, "orange", cancelled},
        {false, true, true, noPrompt, true, C::pending, warn, "orange", noPrompt},
        {false, false, true, noPrompt, true, C::reapply, warn, "orange", noPrompt},
        {false, true, false, success, false, C::pending, "exclamationmark.circle.fill", "orange", notOn},
        {false, true, false, std::nullopt, false, C::pending, "exclamationmark.circle.fill", "orange", notOn},
        {false, false, true, success, false, C::reapply, "arrow.clockwise.circle.fill", "orange", restart},
        {false, false, false, cancelled, true, C::message, warn, "orange", cancelled},
        {false, false, false, success, false, C::message, "checkmark.circle.fill", "green", success},
        {true, true, false, cancelled, true, C::applying, "", "", QStringLiteral("Turning the rules on…")},
        {false, false, false, std::nullopt, false, C::none, "", "", ""},
    };
    for (const Case& c : cases) {
        const ApplyBar bar = applyBar(c.applying, c.pending, c.reapply, c.message, c.failed);
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(bar.shown, c.shown);
        EXPECT_EQ(bar.symbol, c.symbol);
        EXPECT_EQ(bar.colour, c.colour);
        EXPECT_EQ(bar.text, c.text);
    }
}

// A selected list wins over a selected rule, but an id counts only if it is still found among the
// lists or rules passed in. A removed list therefore falls through to the rule, and a removed rule
// to the general information pane.
TEST(RulesViewText, DetailPaneChoiceFallsThroughStaleSelections) {
    const NetRule r = rule("example.com");
    Blocklist list;
    list.id = QStringLiteral("stevenblack");
    const std::vector<NetRule> rules{r};
    const std::vector<Blocklist> lists{list};
    const std::optional<QString> listID = list.id;
    const std::optional<QString> goneList = QStringLiteral("gone");
    const std::optional<QUuid> ruleID = r.id;
    const std::optional<QUuid> goneRule = QUuid::createUuid();
    EXPECT_EQ(detailPane(listID, ruleID, lists, rules), DetailPane::list);
    EXPECT_EQ(detailPane(goneList, ruleID, lists, rules), DetailPane::rule);
    EXPECT_EQ(detailPane(std::nullopt, ruleID, lists, rules), DetailPane::rule);
    EXPECT_EQ(detailPane(goneList, goneRule, lists, rules), DetailPane::information);
    EXPECT_EQ(detailPane(std::nullopt, std::nullopt, lists, rules), DetailPane::information);
}

TEST(RulesViewText, RuleTexts) {
    EXPECT_EQ(ruleExplanation(rule("example.com", Kind::domain, true)),
              "Always allowed: example.com and its subdomains stay reachable even if a deny rule or a blocklist "
              "covers them.");
    EXPECT_EQ(ruleExplanation(rule("203.0.113.5", Kind::address, true)),
              "Always allowed: 203.0.113.5 stay reachable even if a deny rule or a blocklist covers them.");
    // This rule is switched off and still gets the full "Blocks" sentence: the explanation
    // describes what the rule is for, and ruleStatusText is what tells on from off.
    EXPECT_EQ(ruleExplanation(rule("example.com", Kind::domain, false, false)),
              "Blocks example.com and its subdomains for every app on this Mac. Stays on after a restart.");
    // Address blocks are described as lasting until a restart and domain blocks as surviving it,
    // so the two kinds can't share one sentence.
    EXPECT_EQ(ruleExplanation(rule("203.0.113.5", Kind::address)),
              "Blocks this server address for every app on this Mac, until the Mac restarts.");

    EXPECT_EQ(ruleLine(rule("example.com")), "deny domain example.com");
    EXPECT_EQ(ruleLine(rule("203.0.113.5", Kind::address, true)), "allow address 203.0.113.5");

    NetRule on = rule("example.com");
    // The second argument marks the rule as pending. It changes the wording for a rule that is on;
    // one that is off reads "Off" either way, even while that change waits to be applied.
    EXPECT_EQ(ruleStatusText(on, true), "On after you click Turn on");
    EXPECT_EQ(ruleStatusText(on, false), "On");
    on.enabled = false;
    EXPECT_EQ(ruleStatusText(on, true), "Off");
    EXPECT_EQ(ruleStatusText(on, false), "Off");
}

TEST(RulesViewText, UsageText) {
    const NetRule r = rule("example.com");
    EXPECT_EQ(usageText(r, {}, kNow), "never seen");
    // The count decides, not the time: a zero count reads as never seen even with a last-seen
    // time. In the next check 300 seconds become 5 minutes, and a count without a time leaves the
    // age out.
    EXPECT_EQ(usageText(r, {{r.id, {0, kNow}}}, kNow), "never seen");
    EXPECT_EQ(usageText(r, {{r.id, {12, kNow.addSecs(-300)}}}, kNow), "seen 12× · 5 minutes ago");
    EXPECT_EQ(usageText(r, {{r.id, {1, std::nullopt}}}, kNow), "seen 1×");
}

TEST(RulesViewText, ListTexts) {
    // Locales are passed in explicitly, so separators and date layout come from the argument and
    // not from the settings of the machine: 123456 gives "123,456" here and "123.456" in German.
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    Blocklist list;
    list.id = QStringLiteral("l");
    // The second argument holds the ids of the applied lists. A list that is switched off reads
    // "Off" even while its id is still applied; one that is on reads plain "On" once its id is
    // among them.
    EXPECT_EQ(listStatusText(list, {QStringLiteral("l")}), "Off");
    list.enabled = true;
    EXPECT_EQ(listStatusText(list, {QStringLiteral("l")}), "On");
    EXPECT_EQ(listStatusText(list, {}), "On after you click Turn on");
    // Zero is not printed as a number: the count shows a dash, and listDomainsText says the list
    // hasn't been downloaded.
    EXPECT_EQ(listCountText(0, en), "–");
    EXPECT_EQ(listCountText(999, en), "999");
    EXPECT_EQ(listCountText(123456, en), "123,456");
    EXPECT_EQ(listCountText(123456, QLocale(QLocale::German)), "123.456");
    EXPECT_EQ(listDomainsText(0, en), "Not downloaded yet");
    EXPECT_EQ(listDomainsText(1500, en), "1,500");
    EXPECT_EQ(dateTimeText(kNow, en, QTimeZone::utc()), "Mar 2, 2026 at 10:00 AM");
}

TEST(RulesViewText, ShowsTheFirstTwelveAddresses) {
    NetRule r = rule("example.com");
    EXPECT_TRUE(shownAddresses(r).isEmpty());
    // Twenty addresses against a limit of twelve: the first twelve are kept in their stored order,
    // .1 to .12, and the rest are left out.
    for (int i = 1; i <= 20; ++i) r.resolved << QStringLiteral("192.0.2.%1").arg(i);
    const QStringList shown = shownAddresses(r);
    // Stops the test on a wrong size, since front and back may not be called on an empty list.
    ASSERT_EQ(shown.size(), 12);
    EXPECT_EQ(shown.front(), "192.0.2.1");
    EXPECT_EQ(shown.back(), "192.0.2.12");
}

TEST(RulesViewText, ConnectedAppsByResolvedAddressOrCachedName) {
    const auto app = [](const char* id, const char* name) {
        NetApp a;
        a.id = QString::fromUtf8(id);
        a.name = QString::fromUtf8(name);
        return a;
    };
    // Fills in just the address of each server, as both the map key and the value; the other
    // fields stay at their defaults because matching doesn't depend on them.
    const auto servers = [](std::initializer_list<const char*> addresses) {
        std::map<QString, ServerUse> m;
        for (const char* a : addresses) m[QString::fromUtf8(a)] = ServerUse{QString::fromUtf8(a), {}, {}, {}, {}};
        return m;
    };
    // Results follow this order. Two apps share the name "Browser" under different ids, and
    // "nohistory" has no entry in the history below, which must count as no servers.
    const std::vector<NetApp> apps{app("browser", "Browser"), app("mail", "Mail"),       app("cdn", "Fetcher"),
                                   app("upper", "Upper"),     app("other", "Notexample"), app("twin", "Browser"),
                                   app("nohistory", "Idle")};
    const NetworkMonitor::History history{
        {"browser", servers({"198.51.100.1"})},  {"mail", servers({"198.51.100.9", "192.0.2.7"})},
        {"cdn", servers({"198.51.100.2"})},      {"upper", servers({"198.51.100.3"})},
        {"other", servers({"198.51.100.4"})},    {"twin", servers({"192.0.2.7"})},
    };
    // For example.com, a subdomain matches and case is ignored, but "notexample.com" must not: the
    // text before the domain has to end at a dot. Addresses missing from this map have no name and
    // can match through the rule's resolved addresses alone.
    const std::map<QString, QString> names{{"198.51.100.2", "cdn.example.com"},
                                           {"198.51.100.3", "EXAMPLE.COM"},
                                           {"198.51.100.4", "notexample.com"}};
    const DisplayName displayName = [&](const QString& ip) -> std::optional<QString> {
        const auto it = names.find(ip);
        return it == names.end() ? std::nullopt : std::optional<QString>(it->second);
    };

    NetRule domain = rule("example.com", Kind::domain, true, false);  // allow and off play no part
    domain.resolved = {QStringLiteral("192.0.2.7")};
    EXPECT_EQ(connectedApps(domain, apps, history, displayName), QStringList({"Mail", "Fetcher", "Upper", "Browser"}));

    domain.resolved << QStringLiteral("198.51.100.1");  // both apps named Browser now match: listed once
    EXPECT_EQ(connectedApps(domain, apps, history, displayName), QStringList({"Browser", "Mail", "Fetcher", "Upper"}));

    // An address rule matches the server address itself, so Fetcher and Upper, found above by
    // name, drop out.
    const NetRule address = rule("192.0.2.7", Kind::address);
    EXPECT_EQ(connectedApps(address, apps, history, displayName), QStringList({"Mail", "Browser"}));
    EXPECT_TRUE(connectedApps(rule("nowhere.org"), apps, history, displayName).isEmpty());
}

// A note that is empty or blank becomes the default text. Spaces and tabs are trimmed from the
// ends but line breaks are not: in "  kids\n " the last space goes and the newline stays.
TEST(RulesViewText, NoteOfANewRule) {
    EXPECT_EQ(preparedNote(QString()), "Added by you");
    EXPECT_EQ(preparedNote(QStringLiteral(" \t  ")), "Added by you");
    EXPECT_EQ(preparedNote(QStringLiteral("  kids\n ")), "kids\n");
}

TEST(RulesViewText, ConnectedAppsFromTheMonitorCachesAgreeWithTheLookUpOfEachServer) {
    // Declared before the settings and the monitor, so it is destroyed after them and the settings
    // file's folder outlasts its users.
    test::TempDir dir;
    Defaults defaults{dir.file(QStringLiteral("defaults.ini"))};
    test::FakeClock clock;
    const std::map<QString, QString> reverse{{"198.51.100.2", "cdn.example.com"},
                                             {"198.51.100.3", "EXAMPLE.COM"},
                                             {"198.51.100.4", "notexample.com"},
                                             {"198.51.100.5", "img.example.com"}};
    NetworkMonitor::Lookups lookups;
    lookups.queues = test::immediateQueues();
    // Runs the work at once on the calling thread, so the test needs no waiting for names.
    lookups.nameQueue = [](std::function<void()> work) { work(); };
    // Captures the table by reference, which is sound because the table is declared before the
    // monitor and outlives it. An address not in the table returns no name, which stands for a
    // failed look-up.
    lookups.reverseLookup = [&](const QString& ip) -> std::optional<QString> {
        const auto it = reverse.find(ip);
        return it == reverse.end() ? std::nullopt : std::optional<QString>(it->second);
    };
    NetworkMonitor monitor(defaults, clock, lookups);

    std::vector<NetApp> apps;
    NetworkMonitor::History history;
    // Each app covers one way to match or miss example.com. The first Browser has met an unnamed
    // server and notexample.com and must not match; the second one matches through
    // img.example.com, so the name comes last in the expected list.
    const std::pair<const char*, std::vector<const char*>> met[] = {
        {"Browser", {"198.51.100.1", "198.51.100.4"}}, {"Mail", {"192.0.2.7"}},   {"Fetcher", {"198.51.100.2"}},
        {"Upper", {"198.51.100.3"}},                  {"Geo", {"198.51.100.20"}}, {"Browser", {"198.51.100.5"}},
        {"Quiet", {"198.51.100.9"}},
    };
    // Ids run from app0 in table order, which keeps the two Browsers apart in the history.
    int n = 0;
    for (const auto& [name, servers] : met) {
        NetApp app;
        app.id = QStringLiteral("app%1").arg(n++);
        app.name = QString::fromUtf8(name);
        apps.push_back(app);
        for (const char* a : servers) history[app.id][QString::fromUtf8(a)] = ServerUse{QString::fromUtf8(a), {}, {}, {}, {}};
    }
    monitor.setApps(apps);
    monitor.setHistory(history);
    // Every address has its reverse name looked up but the one known only to the
    // geolocation service; one has a geolocation name under a failed reverse look-up.
    monitor.resolveNames({"198.51.100.1", "198.51.100.2", "198.51.100.3", "198.51.100.4", "198.51.100.5",
                          "198.51.100.9", "192.0.2.7"});
    ServerInfo geo;
    geo.hostname = QStringLiteral("edge.example.com");
    // This address was looked up and gave no name, and that result takes precedence over the
    // geolocation name. So Quiet stays out of the example.com list, while Geo, whose address was
    // never looked up, gets in by its geolocation name.
    ServerInfo hidden;
    hidden.hostname = QStringLiteral("hidden.example.com");
    monitor.setServerInfo({{QStringLiteral("198.51.100.20"), geo}, {QStringLiteral("198.51.100.9"), hidden}});

    // The slow but plain way, asking the monitor for one address at a time, serves as the
    // reference for the overload that reads its caches.
    const DisplayName eachServer = [&](const QString& ip) { return monitor.displayName(ip); };
    NetRule domain = rule("example.com");
    domain.resolved = {QStringLiteral("192.0.2.7")};
    NetRule none = rule("nowhere.org");
    none.resolved = {QStringLiteral("203.0.113.1")};
    // Covers a rule matching by both address and name, one for a single subdomain, one that
    // matches nothing, and two address rules, the last for an address that also has a name.
    for (const NetRule& r : {domain, rule("cdn.example.com"), none, rule("192.0.2.7", Kind::address),
                             rule("198.51.100.5", Kind::address)}) {
        SCOPED_TRACE(r.target.toStdString());
        EXPECT_EQ(connectedApps(r, monitor), connectedApps(r, apps, history, eachServer));
    }
    // Two wrong answers could still agree, so the result for the main rule is also pinned to a
    // written-out list.
    EXPECT_EQ(connectedApps(domain, monitor), QStringList({"Mail", "Fetcher", "Upper", "Geo", "Browser"}));
}
