/*
 * Checks how a RuleBook reads rules, blocklists and hit records from stored JSON and what it
 * writes back. A test puts raw bytes in the fixture's defaults, builds a book and looks at its
 * state; seeding comes before makeBook(), as the tests call no separate load. The defaults outlive
 * a book, so a second makeBook() shows what the first one saved. Rules and downloaded lists that
 * load count as already in force, and pending changes are measured against that state. Bytes that
 * cannot be read are copied to a key ending in ".unreadable" at the first write, not at load.
 */
#include "RuleBookTestAccess.h"
#include "support/QtPrinters.h"

#include <QJsonObject>
#include <QRegularExpression>

using namespace tavimo;

namespace {

using StoreTest = test::RuleBookFixture;

// ruleA has just id, kind and target, so loading it shows the default of the other keys. ruleB
// sets those keys, mostly to values that differ from the defaults. The line break inside ruleB
// falls between two members, where JSON allows whitespace.
const QByteArray ruleA = R"({"id":"6F1C2B4A-0000-4000-8000-00000000000A","kind":"domain","target":"example.com"})";
const QByteArray ruleB = R"({"id":"6F1C2B4A-0000-4000-8000-00000000000B","kind":"address","target":"203.0.113.9",
    "enabled":false,"note":"mine","created":700000000.5,"resolved":[],"allow":true,"group":"Work"})";

// The id doubles as the name and the end of the URL, so lists with different ids differ in all
// three. Whether a list is on and its count are parameters because these two decide if it is
// wanted.
Blocklist list(const QString& id, bool enabled, std::int64_t count) {
    Blocklist l;
    l.id = id;
    l.name = id;
    l.url = QStringLiteral("https://lists.example/") + id;
    l.detail = QStringLiteral("Added by you");
    l.enabled = enabled;
    l.count = count;
    return l;
}

} // namespace

// Absent keys are a normal first start: the book is empty and has no message to show.
TEST_F(StoreTest, StartsEmptyWithNothingStored) {
    auto book = makeBook();
    EXPECT_TRUE(book->rules().empty());
    EXPECT_TRUE(book->applied().empty());
    EXPECT_TRUE(book->blocklists().empty());
    EXPECT_TRUE(book->usage().empty());
    EXPECT_FALSE(book->hasPendingChanges());
    EXPECT_FALSE(book->message());
    EXPECT_EQ(book->lastUsageSave(), clock.now());
}

TEST_F(StoreTest, MissingOptionalKeysTakeTheirDefaults) {
    store(RuleBook::key, "[" + ruleA + "," + ruleB + "]");
    // Hit records are one flat array in which a rule id is followed by its record.
    store(RuleBook::usageKey, R"(["6F1C2B4A-0000-4000-8000-00000000000A",{"count":3}])");
    auto book = makeBook();

    ASSERT_EQ(book->rules().size(), 2u);
    const NetRule& a = book->rules()[0];
    // The stored id is upper case and this one lower case; QUuid compares the value, not the
    // spelling.
    EXPECT_EQ(a.id, QUuid::fromString(QStringLiteral("6f1c2b4a-0000-4000-8000-00000000000a")));
    EXPECT_EQ(a.kind, NetRule::Kind::domain);
    EXPECT_EQ(a.target, "example.com");
    EXPECT_TRUE(a.enabled);
    EXPECT_EQ(a.note, "");
    // A rule without a date is dated by the book's clock at loading, so the comparison can be
    // exact.
    EXPECT_EQ(a.created, clock.now());
    EXPECT_TRUE(a.resolved.isEmpty());
    EXPECT_FALSE(a.allow);
    EXPECT_EQ(a.group, "");

    const NetRule& b = book->rules()[1];
    EXPECT_FALSE(b.enabled);
    EXPECT_TRUE(b.allow);
    EXPECT_EQ(b.note, "mine");
    EXPECT_EQ(b.group, "Work");
    // Half a second is exact both in a double and as 500 ms, so the date survives the conversion
    // unrounded.
    EXPECT_EQ(toReferenceSeconds(b.created), 700000000.5);

    EXPECT_EQ(book->applied(), book->rules());
    EXPECT_FALSE(book->hasPendingChanges());
    ASSERT_EQ(book->usage().size(), 1u);
    // A record without "last" keeps its count and has no time, rather than an invented one.
    EXPECT_EQ(book->usage().begin()->second, (RuleBook::RuleUse{3, std::nullopt}));
}

// The good ruleA in the arrays is not rescued: a list that fails to decode is dropped whole and
// the earlier server list takes its place. The date 9.3e15 lies just past the edge: in
// milliseconds it is 9.3e18, above the 64-bit limit of about 9.22e18.
TEST_F(StoreTest, AnUndecodableRuleMigratesTheEarlierListAndKeepsTheStoredBytes) {
    // One bad rule spoils the array, whatever is wrong with it.
    const QByteArray badRules[] = {
        "[" + ruleA + R"(,{"id":"6F1C2B4A-0000-4000-8000-00000000000C","kind":"host","target":"x.com"}])",
        "[" + ruleA + R"(,{"id":"6F1C2B4A-0000-4000-8000-00000000000C","kind":"domain"}])",
        "[" + ruleA + R"(,{"id":"not-a-uuid","kind":"domain","target":"x.com"}])",
        "[" + ruleA + R"(,{"id":"6F1C2B4A-0000-4000-8000-00000000000C","kind":"domain","target":"x.com","enabled":1}])",
        // Seconds no date can hold: as wrong as a text, not milliseconds that overflow.
        "[" + ruleA + R"(,{"id":"6F1C2B4A-0000-4000-8000-00000000000C","kind":"domain","target":"x.com","created":1e30}])",
        "[" + ruleA + R"(,{"id":"6F1C2B4A-0000-4000-8000-00000000000C","kind":"domain","target":"x.com","created":-1e30}])",
        "[" + ruleA + R"(,{"id":"6F1C2B4A-0000-4000-8000-00000000000C","kind":"domain","target":"x.com","created":1.7e308}])",
        "[" + ruleA + R"(,{"id":"6F1C2B4A-0000-4000-8000-00000000000C","kind":"domain","target":"x.com","created":9.3e15}])",
        "{}",
        "not json",
    };
    for (const QByteArray& bad : badRules) {
        SCOPED_TRACE(bad.toStdString());
        // The previous round's save() left this key in the shared defaults; without the removal
        // the check before save() would fail from the second round on.
        defaults.remove(QStringLiteral("netRules.unreadable"));
        store(RuleBook::key, bad);
        defaults.setStringList(QStringLiteral("netBlockedServers"), {"203.0.113.9", "2001:db8::1"});
        auto book = makeBook();

        // Two rules are the two earlier servers. ruleA would show up here as a third, or as a
        // wrong target below.
        ASSERT_EQ(book->rules().size(), 2u);
        for (int i = 0; i < 2; ++i) {
            const NetRule& rule = book->rules()[size_t(i)];
            EXPECT_EQ(rule.target, i == 0 ? "203.0.113.9" : "2001:db8::1");
            EXPECT_EQ(rule.kind, NetRule::Kind::address);
            EXPECT_TRUE(rule.enabled);
            EXPECT_FALSE(rule.allow);
            EXPECT_EQ(rule.note, "Blocked with an earlier version");
            EXPECT_EQ(rule.created, clock.now());
        }
        EXPECT_NE(book->rules()[0].id, book->rules()[1].id);
        // Migrated rules count as in force at once, so the user is not asked to apply what was
        // already blocked.
        EXPECT_FALSE(book->hasPendingChanges());
        // Nothing is written until the first save …
        EXPECT_EQ(defaults.data(QStringLiteral("netRules")), bad);
        EXPECT_FALSE(defaults.contains(QStringLiteral("netRules.unreadable")));

        // … which keeps the unreadable bytes aside before it overwrites them.
        book->save();
        EXPECT_EQ(defaults.data(QStringLiteral("netRules.unreadable")), bad);
        EXPECT_EQ(stored(RuleBook::key).size(), 2);
    }
}

// With no rules key at all the earlier list is migrated too, but there are no bytes to keep aside,
// so no ".unreadable" key may appear.
TEST_F(StoreTest, WithoutStoredRulesTheMigrationWaitsForTheFirstSave) {
    defaults.setStringList(QStringLiteral("netBlockedServers"), {"203.0.113.9"});
    auto book = makeBook();
    ASSERT_EQ(book->rules().size(), 1u);
    EXPECT_FALSE(defaults.contains(QStringLiteral("netRules")));
    book->save();
    EXPECT_EQ(stored(RuleBook::key).size(), 1);
    EXPECT_FALSE(defaults.contains(QStringLiteral("netRules.unreadable")));
}

// The list lacks "count", which is required, while "updated" may be missing. The hit records hold
// an id with no record after it.
TEST_F(StoreTest, UnreadableListsAndHitRecordsAreKeptAsideAtTheirFirstWrite) {
    store(RuleBook::listsKey, R"([{"id":"x","name":"X","url":"https://x.example/","detail":"","enabled":true}])");
    store(RuleBook::usageKey, R"(["6F1C2B4A-0000-4000-8000-00000000000A"])");
    auto book = makeBook();
    EXPECT_TRUE(book->blocklists().empty());
    EXPECT_TRUE(book->usage().empty());

    book->save();
    EXPECT_EQ(defaults.data(QStringLiteral("netBlocklists.unreadable")).value_or(""), R"([{"id":"x","name":"X","url":"https://x.example/","detail":"","enabled":true}])");
    // save() leaves the hit records alone. Their bytes are put aside by saveUsage(), the call that
    // overwrites them.
    EXPECT_FALSE(defaults.contains(QStringLiteral("netRuleUsage.unreadable")));
    book->saveUsage();
    EXPECT_EQ(defaults.data(QStringLiteral("netRuleUsage.unreadable")).value_or(""), R"(["6F1C2B4A-0000-4000-8000-00000000000A"])");
    EXPECT_EQ(stored(RuleBook::usageKey), QJsonArray());
}

TEST_F(StoreTest, WritesTheStoredFormAndReadsItBack) {
    auto book = makeBook();
    ASSERT_TRUE(book->addRule(QStringLiteral("example.com"), QStringLiteral("typed"), false));
    ASSERT_TRUE(book->addRule(QStringLiteral("203.0.113.9"), QString(), true));
    // A new rule goes to the front, so example.com, added first, is now at index 1.
    const QUuid blockID = book->rules()[1].id;
    book->setGroup(blockID, QStringLiteral("Work"));
    // Stands in for an apply, so that the hit recorded next meets rules that are in force.
    RuleBookTestAccess::putInForce(*book, book->rules(), {});
    // The address matches neither target; the host name does, so the hit belongs to the
    // example.com rule.
    book->recordHit(QStringLiteral("198.51.100.1"), QStringLiteral("example.com"), true);
    // Switching a list the book does not hold yet gives it an entry even when it is switched off.
    // That entry is the one list read back below.
    book->setListEnabled(QStringLiteral("gambling"), false);
    book->saveUsage();

    const QJsonArray rules = stored(RuleBook::key);
    ASSERT_EQ(rules.size(), 2);
    const QJsonObject rule = rules[1].toObject();
    // QJsonObject gives its keys sorted. All nine are written, even where the value is empty.
    EXPECT_EQ(rule.keys(), (QStringList{"allow", "created", "enabled", "group", "id", "kind", "note", "resolved", "target"}));
    // The stored form is upper case without braces, whereas QUuid::toString() gives lower case
    // with braces by default.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(rule["id"].toString()).hasMatch());
    EXPECT_EQ(rule["kind"].toString(), "domain");
    // Seconds count from 1 January 2001 UTC: 9191 days of 86400 s make 794102400, and ten hours
    // add 36000.
    EXPECT_EQ(rule["created"].toDouble(), 794138400.0);  // 2 March 2026 10:00 UTC
    EXPECT_EQ(rule["group"].toString(), "Work");
    EXPECT_TRUE(rule["resolved"].isArray());

    const QJsonArray lists = stored(RuleBook::listsKey);
    ASSERT_EQ(lists.size(), 1);
    // A list that was never downloaded has no "updated" key at all, not a null one.
    EXPECT_EQ(lists[0].toObject().keys(), (QStringList{"count", "detail", "enabled", "id", "name", "url"}));

    const QJsonArray usage = stored(RuleBook::usageKey);
    // Two elements are one record: the id, then its object.
    ASSERT_EQ(usage.size(), 2);
    EXPECT_EQ(QUuid::fromString(usage[0].toString()), blockID);
    EXPECT_EQ(usage[0].toString(), usage[0].toString().toUpper());
    EXPECT_EQ(usage[1].toObject(), (QJsonObject{{"count", 1}, {"last", 794138400.0}}));

    auto reloaded = makeBook();
    EXPECT_EQ(reloaded->rules(), book->rules());
    EXPECT_EQ(reloaded->blocklists(), book->blocklists());
    EXPECT_EQ(reloaded->usage(), book->usage());
}

TEST_F(StoreTest, ListsThatAreOnAndDownloadedStartInForce) {
    // Only the lists that are on and downloaded are taken to be in force.
    QJsonArray lists;
    for (const Blocklist& l : {list("a", true, 10), list("b", true, 0), list("c", false, 5)}) lists.append(l.json());
    store(RuleBook::listsKey, QJsonDocument(lists).toJson());
    auto loaded = makeBook();
    // "b" is on but has a count of 0, "c" has entries but is off, so "a" alone passes both
    // conditions.
    EXPECT_EQ(loaded->wantedListIDs(), (std::set<QString>{"a"}));
    EXPECT_EQ(loaded->appliedLists(), (std::set<QString>{"a"}));
    EXPECT_FALSE(loaded->hasPendingChanges());
}

TEST_F(StoreTest, PendingChangesAndTheirDiscard) {
    store(RuleBook::key, "[" + ruleA + "," + ruleB + "]");
    QJsonArray lists;
    for (const Blocklist& l : {list("on", true, 10), list("never", true, 0)}) lists.append(l.json());
    store(RuleBook::listsKey, QJsonDocument(lists).toJson());
    auto book = makeBook();
    ASSERT_FALSE(book->hasPendingChanges());

    // The same rules in another order.
    const std::vector<NetRule> inForce = book->applied();
    // inForce is a copy, so it can put the old state back after this call replaces the applied
    // rules. Order is part of the comparison: A, B against B, A is a pending change.
    RuleBookTestAccess::putInForce(*book, {inForce[1], inForce[0]}, {"on"});
    EXPECT_TRUE(book->hasPendingChanges());
    RuleBookTestAccess::putInForce(*book, inForce, {"on"});
    EXPECT_FALSE(book->hasPendingChanges());

    // A list that is on but was never downloaded is not wanted either way.
    book->setListEnabled(QStringLiteral("never"), false);
    EXPECT_FALSE(book->hasPendingChanges());

    // One change to a list and one to a rule, so that the discard has to undo both kinds.
    book->setListEnabled(QStringLiteral("on"), false);
    book->setEnabled(inForce[0].id, false);
    EXPECT_TRUE(book->hasPendingChanges());
    book->discardChanges();
    EXPECT_FALSE(book->hasPendingChanges());
    EXPECT_EQ(book->rules(), inForce);
    EXPECT_TRUE(book->blocklists()[0].enabled);
    // Discarding turns on the lists in force and no others. "never" was not among them, so it
    // stays off although it was on when loaded.
    EXPECT_FALSE(book->blocklists()[1].enabled);
    EXPECT_EQ(makeBook()->rules(), inForce);  // saved
}

// Turning on a list for the first time adds its entry. Discarding switches the entry off but does
// not remove it.
TEST_F(StoreTest, DiscardAfterAFirstCatalogTurnOnKeepsTheListOff) {
    auto book = makeBook();
    book->setListEnabled(QStringLiteral("social"), true);
    ASSERT_EQ(book->blocklists().size(), 1u);
    book->discardChanges();
    ASSERT_EQ(book->blocklists().size(), 1u);
    EXPECT_EQ(book->blocklists()[0].id, "social");
    EXPECT_FALSE(book->blocklists()[0].enabled);
    EXPECT_FALSE(book->hasPendingChanges());
}

TEST_F(StoreTest, DatesBeyondWhatADateHoldsSpoilTheirRecordsAsMalformedOnesDo) {
    // Far, but a date: read as one.
    store(RuleBook::key, R"([{"id":"6F1C2B4A-0000-4000-8000-00000000000A","kind":"domain","target":"x.com","created":3e12}])");
    store(RuleBook::listsKey,
          R"([{"id":"x","name":"X","url":"https://x.example/","detail":"","enabled":true,"count":1,"updated":1e30}])");
    store(RuleBook::usageKey, R"(["6F1C2B4A-0000-4000-8000-00000000000A",{"count":3,"last":-1e300}])");
    auto book = makeBook();
    ASSERT_EQ(book->rules().size(), 1u);
    // 3e12 s is about 95066 years, which counted from 2001 reaches 97067. In milliseconds it is
    // 3e15, well within 64 bits.
    EXPECT_EQ(book->rules()[0].created.toUTC().date().year(), 97'067);
    // The list and the hit record are well formed apart from their dates, so the date alone makes
    // them unreadable.
    EXPECT_TRUE(book->blocklists().empty());
    EXPECT_TRUE(book->usage().empty());
    book->save();
    book->saveUsage();
    EXPECT_TRUE(defaults.contains(QStringLiteral("netBlocklists.unreadable")));
    EXPECT_TRUE(defaults.contains(QStringLiteral("netRuleUsage.unreadable")));
}
