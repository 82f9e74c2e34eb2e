/*
 * Tests how the rule book changes: typed text becomes a target, rules are added, switched, grouped
 * and deleted, and hits are counted against them. Two lists matter throughout: rules() is what the
 * user has edited, applied() is what is in force, and hasPendingChanges() tells whether they
 * differ in what they block. Edits are saved at once, which tests check by building a second book
 * on the same store. Stored JSON must be in place before makeBook, and time moves only through the
 * fixture's clock.
 */
#include "RuleBookTestAccess.h"
#include "support/QtPrinters.h"

#include <QSignalSpy>
#include <functional>

using namespace tavimo;

namespace {

using EditTest = test::RuleBookFixture;
using Kind = NetRule::Kind;

// One target can have two rules, one that allows and one that blocks, so the target alone would
// not identify a rule. A missing rule throws, which fails the test at once.
const NetRule& ruleFor(const RuleBook& book, const QString& target, bool allow) {
    for (const NetRule& rule : book.rules())
        if (rule.target == target && rule.allow == allow) return rule;
    throw std::runtime_error("no such rule");
}

} // namespace

TEST(RuleNormalize, TurnsTypedTextIntoATarget) {
    struct Case {
        const char* text;
        // Empty means the text is refused; otherwise both the kind and the cleaned text must
        // match.
        std::optional<RuleBook::Target> expected;
    };
    const auto address = [](const char* t) { return RuleBook::Target{Kind::address, QString::fromUtf8(t)}; };
    const auto domain = [](const char* t) { return RuleBook::Target{Kind::domain, QString::fromUtf8(t)}; };
    const Case cases[] = {
        {"  HTTPS://www.Example.COM/some/path?x=1 ", domain("example.com")},
        {"www.www.example.com", domain("www.example.com")},
        {"example.com.", domain("example.com")},
        {"1.2.3.4/24", address("1.2.3.4")},
        {"\t203.0.113.9\n", address("203.0.113.9")},
        {"fe80::1", address("fe80::1")},
        {"2001:DB8::A", address("2001:db8::a")},
        {"::ffff:192.0.2.1", address("::ffff:192.0.2.1")},
        {"http://[::1]:8080/x", std::nullopt},
        {"[::1]", std::nullopt},
        {"localhost", std::nullopt},
        {"ab", std::nullopt},
        {"-example.com", std::nullopt},
        {"exa_mple.com", std::nullopt},
        {"example..com", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        // Only real address literals are addresses: hex-looking names are domains,
        // and a port, a zone or dotted numbers that are no address give nothing.
        {"cafe.de", domain("cafe.de")},
        {"bad.cafe", domain("bad.cafe")},
        {"a.b", domain("a.b")},
        {"10.0.0.1:80", std::nullopt},
        {"example.com:443", std::nullopt},
        {"fe80::1%en0", std::nullopt},
        {"1.2.3", std::nullopt},
        {"300.1.1.1", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {"münchen.de", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RuleBook::normalize(QString::fromUtf8(c.text)), c.expected);
    }
    // 253 characters at most.
    const QString label = QString(63, u'a');
    // Three labels of 63, three dots and a last label of 61 make 189 + 3 + 61 = 253.
    const QString longest = label + u'.' + label + u'.' + label + u'.' + QString(61, u'b');
    ASSERT_EQ(longest.size(), 253);
    EXPECT_EQ(RuleBook::normalize(longest), domain(longest.toUtf8().constData()));
    // One more letter in front makes 254 characters and a first label of 64.
    EXPECT_EQ(RuleBook::normalize(u'a' + longest), std::nullopt);
}

TEST_F(EditTest, AddingARuleAgainTurnsItOnAndKeepsItsNote) {
    auto book = makeBook();
    QSignalSpy changed(book.get(), &RuleBook::changed);
    // Refused text returns false, adds nothing and sends no signal.
    EXPECT_FALSE(book->addRule(QStringLiteral("not a domain"), QStringLiteral("x"), false));
    EXPECT_TRUE(book->rules().empty());
    EXPECT_EQ(changed.count(), 0);

    ASSERT_TRUE(book->addRule(QStringLiteral("example.com"), QStringLiteral(" typed note "), false));
    // A copy, taken while the rule is on. The comparison further down needs this earlier state
    // after the book has changed.
    const NetRule first = book->rules()[0];
    EXPECT_EQ(first.note, " typed note ");
    EXPECT_EQ(first.kind, Kind::domain);
    EXPECT_EQ(first.created, clock.now());
    EXPECT_TRUE(first.enabled);
    book->setEnabled(first.id, false);
    // Time moves on so that a creation date set anew would differ from the one in the copy.
    clock.advance(60);

    // The address of a page is cleaned to example.com, so it finds the existing rule. The new note
    // is dropped because the rule already has one.
    ASSERT_TRUE(book->addRule(QStringLiteral("https://example.com/x"), QStringLiteral("Blocked from the Network Inspector"), false));
    ASSERT_EQ(book->rules().size(), 1u);
    EXPECT_EQ(book->rules()[0], first);  // on again, with its old note and date
    // The second book reads what the first one saved.
    EXPECT_EQ(makeBook()->rules(), book->rules());
    // At least one signal for each of the two adds and the switch.
    EXPECT_GE(changed.count(), 3);
}

TEST_F(EditTest, AllowAndBlockOfOneTargetTurnEachOtherOff) {
    auto book = makeBook();
    book->addRule(QStringLiteral("example.com"), QString(), false);
    // The block rule is kept but turned off, so the two never work against each other and the list
    // grows to two.
    book->addRule(QStringLiteral("example.com"), QString(), true);
    ASSERT_EQ(book->rules().size(), 2u);
    EXPECT_TRUE(book->rules()[0].allow);  // new rules go first
    EXPECT_TRUE(ruleFor(*book, "example.com", true).enabled);
    EXPECT_FALSE(ruleFor(*book, "example.com", false).enabled);

    // Capital letters are cleaned away first, so this finds the old block rule and swaps the two
    // switches without adding a third rule.
    book->addRule(QStringLiteral("EXAMPLE.com"), QString(), false);
    ASSERT_EQ(book->rules().size(), 2u);
    EXPECT_FALSE(ruleFor(*book, "example.com", true).enabled);
    EXPECT_TRUE(ruleFor(*book, "example.com", false).enabled);
}

TEST_F(EditTest, DeletingARuleDropsItsHitRecord) {
    auto book = makeBook();
    book->addRule(QStringLiteral("203.0.113.9"), QString(), false);
    const QUuid id = book->rules()[0].id;
    // Hits count only against rules in force, so the new rule has to be put there before the hit
    // can leave a record.
    RuleBookTestAccess::putInForce(*book, book->rules(), {});
    book->recordHit(QStringLiteral("203.0.113.9"), std::nullopt, true);
    ASSERT_EQ(book->usage().count(id), 1u);

    book->deleteRule(id);
    EXPECT_TRUE(book->rules().empty());
    EXPECT_TRUE(book->usage().empty());
    EXPECT_EQ(book->applied().size(), 1u);  // until the next apply
    EXPECT_TRUE(book->hasPendingChanges());
}

TEST_F(EditTest, UnblockRemovesAddressRulesAndTurnsOffDomainsThatResolvedToIt) {
    // The first rule resolved to the address, the next two name it directly, once to allow and
    // once to block, and the last has nothing to do with it. Rules without "enabled" load as on.
    store(RuleBook::key, R"([
        {"id":"00000000-0000-4000-8000-000000000001","kind":"domain","target":"example.com","resolved":["203.0.113.9"]},
        {"id":"00000000-0000-4000-8000-000000000002","kind":"address","target":"203.0.113.9","allow":true},
        {"id":"00000000-0000-4000-8000-000000000003","kind":"address","target":"203.0.113.9"},
        {"id":"00000000-0000-4000-8000-000000000004","kind":"domain","target":"other.com","resolved":["198.51.100.7"]}])");
    auto book = makeBook();
    book->unblock(QStringLiteral("203.0.113.9"));
    // Both address rules are gone, the allowing one too. The domain rule stays but is off, since
    // it would block the address again.
    ASSERT_EQ(book->rules().size(), 2u);
    EXPECT_EQ(book->rules()[0].target, "example.com");
    EXPECT_FALSE(book->rules()[0].enabled);
    EXPECT_TRUE(book->rules()[1].enabled);

    // An address that only a domain resolved to removes nothing.
    book->setEnabled(book->rules()[0].id, true);
    // other.com now stands at index 1 and is turned off, while example.com, which resolved to
    // another address, stays on.
    book->unblock(QStringLiteral("198.51.100.7"));
    ASSERT_EQ(book->rules().size(), 2u);
    EXPECT_TRUE(book->rules()[0].enabled);
    EXPECT_FALSE(book->rules()[1].enabled);
    EXPECT_EQ(makeBook()->rules(), book->rules());
}

TEST_F(EditTest, GroupsAreSortedAndARenameIsNeverPending) {
    auto book = makeBook();
    const char* groups[] = {"b", "A", "a", "", "b"};
    for (const char* group : groups) {
        // The count of rules goes into the name, so the five hosts differ and no add finds an
        // older rule.
        book->addRule(QStringLiteral("host%1.example.com").arg(book->rules().size()), QString(), false);
        // A new rule goes to the front, so index 0 is the one just added.
        book->setGroup(book->rules()[0].id, QString::fromLatin1(group));
    }
    // Five rules give three groups: the second "b" is a repeat, the empty name is no group, and
    // "A" and "a" are kept apart.
    EXPECT_EQ(book->groups(), (QStringList{"A", "a", "b"}));

    RuleBookTestAccess::putInForce(*book, book->rules(), {});
    // This is the last rule added, one of the two in group "b". The other one keeps that group
    // alive after the rename.
    const QUuid id = book->rules()[0].id;
    book->setGroup(id, QStringLiteral(" \tWork\t "));
    EXPECT_EQ(book->rules()[0].group, "Work");
    // The name is changed in the applied list as well. If it stayed old there, the two lists would
    // differ and the rename would ask to be applied.
    EXPECT_EQ(book->applied()[0].group, "Work");
    EXPECT_FALSE(book->hasPendingChanges());
    // An id that no rule has is ignored.
    book->setGroup(QUuid::createUuid(), QStringLiteral("Nowhere"));
    EXPECT_FALSE(book->groups().contains("Nowhere"));

    EXPECT_TRUE(book->isGroupOn(QStringLiteral("b")));
    // Names are compared with their case, and a group without rules is not on.
    EXPECT_FALSE(book->isGroupOn(QStringLiteral("B")));
    book->setGroupEnabled(QStringLiteral("b"), false);
    EXPECT_FALSE(book->isGroupOn(QStringLiteral("b")));
    EXPECT_TRUE(book->isGroupOn(QStringLiteral("a")));
    EXPECT_TRUE(book->hasPendingChanges());

    // An empty name takes the rule out of its group. It was the only one in "Work", so the group
    // disappears.
    book->setGroup(id, QString());
    EXPECT_FALSE(book->groups().contains("Work"));
}

TEST_F(EditTest, HitsCountOnlyRulesInForce) {
    store(RuleBook::key, R"([
        {"id":"00000000-0000-4000-8000-000000000001","kind":"domain","target":"example.com","allow":true},
        {"id":"00000000-0000-4000-8000-000000000002","kind":"domain","target":"example.com"},
        {"id":"00000000-0000-4000-8000-000000000003","kind":"address","target":"203.0.113.9","enabled":false},
        {"id":"00000000-0000-4000-8000-000000000004","kind":"domain","target":"cdn.net","resolved":["198.51.100.7"]}])");
    auto book = makeBook();
    // A copy of the four stored rules, so the indexes below stay right when the next rule is added
    // at the front. Rules read from the store are in force from the start.
    const std::vector<NetRule> rules = book->rules();
    // Added but not applied: never matches.
    book->addRule(QStringLiteral("203.0.113.50"), QString(), false);

    struct Hit {
        const char* ip;
        std::optional<QString> host;
        // When an allow and a block rule both match, the block rule is returned, while both are
        // counted.
        std::optional<size_t> returned;  // index into `rules`
        std::vector<size_t> counted;
    };
    // A domain rule covers its subdomains but only from a dot on: cdn.example.com matches,
    // badexample.com does not, although it ends in the same letters.
    const Hit hits[] = {
        {"192.0.2.1", QStringLiteral("example.com"), 1, {0, 1}},  // block and allow both counted
        {"192.0.2.1", QStringLiteral("cdn.example.com"), 1, {0, 1}},
        {"192.0.2.1", QStringLiteral("badexample.com"), std::nullopt, {}},
        {"198.51.100.7", std::nullopt, 3, {3}},                    // by a resolved address
        {"203.0.113.9", std::nullopt, std::nullopt, {}},           // a rule that is off
        {"203.0.113.50", std::nullopt, std::nullopt, {}},          // not in force
    };
    for (const Hit& hit : hits) {
        SCOPED_TRACE(hit.ip);
        // The hits add up in one book, so each is judged by the difference to this copy and not by
        // totals.
        const RuleBook::Usage before = book->usage();
        const std::optional<NetRule> result = book->recordHit(QString::fromLatin1(hit.ip), hit.host, true);
        EXPECT_EQ(result ? std::optional<QUuid>(result->id) : std::nullopt,
                  hit.returned ? std::optional<QUuid>(rules[*hit.returned].id) : std::nullopt);
        for (size_t i = 0; i < rules.size(); ++i) {
            const bool isCounted = std::find(hit.counted.begin(), hit.counted.end(), i) != hit.counted.end();
            const auto count = [&](const RuleBook::Usage& usage) {
                // A rule that was never hit has no record, which counts as zero.
                return usage.count(rules[i].id) ? usage.at(rules[i].id).count : 0;
            };
            EXPECT_EQ(count(book->usage()), count(before) + (isCounted ? 1 : 0)) << "rule " << i;
        }
    }
    EXPECT_EQ(book->usage().at(rules[0].id).last, clock.now());
    // A server met before brings nothing back, even for a block rule.
    EXPECT_FALSE(book->recordHit(QStringLiteral("192.0.2.1"), QStringLiteral("example.com"), false));
}

TEST_F(EditTest, AServerMetBeforeRefreshesTheLastHitEveryThirtySeconds) {
    store(RuleBook::key, R"([{"id":"00000000-0000-4000-8000-000000000001","kind":"address","target":"203.0.113.9"}])");
    auto book = makeBook();
    const QUuid id = book->rules()[0].id;
    const QString ip = QStringLiteral("203.0.113.9");

    book->recordHit(ip, std::nullopt, false);  // no record yet: `last` set, nothing counted
    EXPECT_EQ(book->usage().at(id), (RuleBook::RuleUse{0, clock.now()}));
    // Kept because clock.now() moves on below, while the record must still show this time after 29
    // seconds.
    const QDateTime first = clock.now();

    clock.advance(29);
    // Made after the first hit, so the signal count covers only the two calls that follow.
    QSignalSpy changed(book.get(), &RuleBook::changed);
    book->recordHit(ip, std::nullopt, false);
    EXPECT_EQ(book->usage().at(id), (RuleBook::RuleUse{0, first}));
    EXPECT_EQ(changed.count(), 0);

    clock.advance(1);
    book->recordHit(ip, std::nullopt, false);
    // At exactly 30 seconds the time is renewed and one signal goes out. The count stays 0, since
    // a server met before is not a new hit.
    EXPECT_EQ(book->usage().at(id), (RuleBook::RuleUse{0, clock.now()}));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(EditTest, HitRecordsAreWrittenAtMostOnceAMinute) {
    store(RuleBook::key, R"([{"id":"00000000-0000-4000-8000-000000000001","kind":"address","target":"203.0.113.9"}])");
    auto book = makeBook();
    const QString ip = QStringLiteral("203.0.113.9");
    const auto storedCount = [&]() -> qint64 {
        const QJsonArray usage = stored(RuleBook::usageKey);
        // The stored array puts a rule's id first and its record after it, so the record of the
        // only rule is at index 1. With nothing stored the result is -1, which no count can be.
        return usage.isEmpty() ? -1 : usage[1].toObject()["count"].toInteger();
    };

    clock.advance(59);
    book->recordHit(ip, std::nullopt, true);
    EXPECT_EQ(storedCount(), -1);  // the first write waits a minute from the start
    clock.advance(1);
    book->recordHit(ip, std::nullopt, true);
    // The write includes the hit from a second earlier, which until now was only in memory.
    EXPECT_EQ(storedCount(), 2);
    EXPECT_EQ(book->lastUsageSave(), clock.now());
    clock.advance(59);
    book->recordHit(ip, std::nullopt, true);
    // The third hit is counted in memory, but only 59 seconds have passed since the last write.
    EXPECT_EQ(storedCount(), 2);
    clock.advance(1);
    // The check for a due write does not depend on a match. Without that, the third hit would stay
    // unsaved until a rule was hit again.
    book->recordHit(QStringLiteral("192.0.2.1"), std::nullopt, true);  // matches nothing, still writes
    EXPECT_EQ(storedCount(), 3);
}

// A failure told of the changes as they were: a change of what to block ends it; a
// rename, an undo and a success sentence do not go with it.
TEST_F(EditTest, AFailureSentenceLastsUntilTheNextChange) {
    Blocklist list;
    list.id = QStringLiteral("custom-0A1B2C3D");
    list.name = QStringLiteral("My list");
    list.url = QStringLiteral("https://127.0.0.1:9/hosts");
    list.enabled = true;
    list.count = 3;
    // The two list cases need a list to switch and to remove, so one is stored before the first
    // book is built.
    store(RuleBook::listsKey, QJsonDocument(QJsonArray{list.json()}).toJson());
    const QString failure = QStringLiteral("Not changed – the password prompt was cancelled.");
    struct Case {
        const char* change;
        std::function<void(RuleBook&, const QUuid&)> make;
        bool ends;
    };
    // Seven of the changes end a failure sentence and two do not. The list is switched before it
    // is removed, since both cases name the same one.
    const Case cases[] = {
        {"add", [](RuleBook& b, const QUuid&) { b.addRule(QStringLiteral("other.example"), {}, false); }, true},
        {"switch", [](RuleBook& b, const QUuid& id) { b.setEnabled(id, false); }, true},
        {"delete", [](RuleBook& b, const QUuid& id) { b.deleteRule(id); }, true},
        {"unblock", [](RuleBook& b, const QUuid&) { b.unblock(QStringLiteral("203.0.113.9")); }, true},
        {"group switch", [](RuleBook& b, const QUuid&) { b.setGroupEnabled(QStringLiteral("Kids"), false); }, true},
        {"list switch", [](RuleBook& b, const QUuid&) { b.setListEnabled(QStringLiteral("custom-0A1B2C3D"), false); }, true},
        {"list removal", [](RuleBook& b, const QUuid&) { b.removeList(QStringLiteral("custom-0A1B2C3D")); }, true},
        {"rename", [](RuleBook& b, const QUuid& id) { b.setGroup(id, QStringLiteral("Home")); }, false},
        {"undo", [](RuleBook& b, const QUuid&) { b.discardChanges(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        for (const bool failed : {true, false}) {
            // Each run builds a new book on the same store, so rules saved by earlier runs are
            // loaded again. The rule at index 0 can therefore be an older one, which is enough for
            // the changes that need an id.
            auto book = makeBook();
            book->addRule(QStringLiteral("203.0.113.9"), {}, false);
            const QUuid id = book->rules()[0].id;
            book->setGroup(id, QStringLiteral("Kids"));
            const QString told = failed ? failure : QStringLiteral("Rules are on.");
            // Told after the rule and its group are set up, because adding the rule would itself
            // end a failure sentence.
            RuleBookTestAccess::tell(*book, told, failed);
            c.make(*book, id);
            // Nine changes, each with a failure and a success, make 18 runs. Only the seven with a
            // failure and an ending change must clear the sentence; in the other eleven both the
            // text and the failure mark stay as told.
            if (failed && c.ends) {
                EXPECT_FALSE(book->message().has_value());
                EXPECT_FALSE(book->messageFailed());
            } else {
                EXPECT_EQ(book->message(), told);
                EXPECT_EQ(book->messageFailed(), failed);
            }
        }
    }
}
