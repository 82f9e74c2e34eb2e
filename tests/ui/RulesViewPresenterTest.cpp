/*
 * Exercises the rules presenter without loading any QML: the tests change a real RuleBook, or call
 * the presenter as a click would, and read back the strings and row maps a view would show. The
 * fixture ties book, monitor, presenter and fake clock together, and its held queues keep a
 * started apply waiting, so it can be seen in progress. Changes in the book or the monitor reach
 * the presenter through the event loop, which is why publish() stands between such a change and
 * the checks that depend on it. The last test takes RuleListModel alone and counts its signals.
 */
#include "network/NetworkMonitor.h"
#include "network/RuleBookTestAccess.h"
#include "support/HeldQueues.h"
#include "support/QtPrinters.h"
#include "ui/network/RuleListModel.h"
#include "ui/network/RulesViewPresenter.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimeZone>

using namespace tavimo;

namespace {

// A presenter over a book and a monitor of the test's own; the book's applies wait in
// held queues.
struct RulesPresenterTest : test::RuleBookFixture {
    // Declared ahead of the book and the presenter on purpose: members are destroyed in reverse
    // order, so the presenter goes first, then the book, and last the monitor and queues that they
    // point to.
    test::HeldQueues held;
    NetworkMonitor net{defaults, clock};
    std::unique_ptr<RuleBook> book;
    RulesViewPresenter p;

    RulesPresenterTest() {
        RuleBook::ApplyServices services;
        services.monitor = &net;
        // No name resolves to an address, so no test here depends on DNS.
        services.resolve = [](const QString&) { return QStringList(); };
        services.queues = held.queues();
        // Made in the body and not in an initializer, because the services have to be filled in
        // first.
        book = std::make_unique<RuleBook>(defaults, clock, http, listsFolder(), services);
        p.setBook(book.get());
        p.setNet(&net);
        // Ages and dates in the texts are then told from the fake clock, so fixed strings can be
        // expected.
        p.setClock(&clock);
    }
    // Gives the id without braces, the form the presenter takes and returns. The first rule with
    // exactly this target wins; an unknown target gives an empty string.
    QString idOf(const QString& target) const {
        for (const NetRule& r : book->rules())
            if (r.target == target) return r.id.toString(QUuid::WithoutBraces);
        return {};
    }
    // Keeps the order of the rows, so one comparison checks filtering and sorting together.
    QStringList listed() const {
        QStringList lines;
        for (const RuleListModel::Row& row : p.ruleList().rows()) lines << row.line;
        return lines;
    }
    // Model changes reach the presenter on the next turn of the event loop.
    void publish() { QCoreApplication::processEvents(); }
};

} // namespace

// A rule and a list exclude each other as the selection, while the filter or group narrows the
// rows beside them. pane() follows the selection: "rule", "list", or "information" when neither is
// chosen.
TEST_F(RulesPresenterTest, SelectionFollowsTheClicks) {
    book->addRule(QStringLiteral("a.example.com"), {}, false);
    book->addRule(QStringLiteral("b.example.com"), {}, false);
    // QUuid::fromString reads the id with or without braces, so the text from idOf fits here.
    book->setGroup(QUuid::fromString(idOf(QStringLiteral("a.example.com"))), QStringLiteral("Kids"));
    book->setListEnabled(QStringLiteral("tolvane"), false);
    publish();
    const QString a = idOf(QStringLiteral("a.example.com"));
    const QString b = idOf(QStringLiteral("b.example.com"));

    p.chooseRule(a);
    EXPECT_EQ(p.selectedText(), a);
    EXPECT_EQ(p.pane(), "rule");
    p.chooseFilter(2);  // Deny: keeps both selections
    EXPECT_EQ(p.filter(), RuleFilter::deny);
    EXPECT_EQ(p.selectedText(), a);
    p.chooseList(QStringLiteral("tolvane"));
    EXPECT_FALSE(p.selected().has_value());
    EXPECT_EQ(p.selectedListText(), "tolvane");
    EXPECT_EQ(p.pane(), "list");
    // A group takes the place of the filter, which falls back to all, and drops the chosen list.
    // Only a.example.com is in Kids, hence "1 rule" although the book has two.
    p.chooseGroup(QStringLiteral("Kids"));
    EXPECT_EQ(p.filter(), RuleFilter::all);
    EXPECT_EQ(p.selectedGroupText(), "Kids");
    EXPECT_FALSE(p.selectedList().has_value());
    EXPECT_EQ(p.headerTitle(), "Kids");
    EXPECT_EQ(p.headerSymbol(), "list.bullet.rectangle.fill");
    EXPECT_EQ(p.headerColour(), "purple");
    EXPECT_EQ(p.headerCount(), "1 rule");
    p.chooseList(QStringLiteral("tolvane"));
    p.chooseRule(b);  // a rule the group hides stays selected and shown
    EXPECT_FALSE(p.selectedList().has_value());
    EXPECT_EQ(p.selectedGroupText(), "Kids");
    EXPECT_EQ(p.pane(), "rule");
    // Going back to a filter, here 0 for all rules, leaves the group.
    p.chooseFilter(0);
    EXPECT_FALSE(p.selectedGroup().has_value());
    EXPECT_EQ(p.headerTitle(), "All Rules");

    p.deleteRule(a);  // another rule: the selection stays
    EXPECT_EQ(p.selectedText(), b);
    // Deleting the chosen rule clears the selection, so the pane falls back to the information
    // text. With the book empty, the empty text explains how to begin, unlike the short "No rules
    // here." for a filter or search without matches.
    p.deleteRule(b);
    EXPECT_FALSE(p.selected().has_value());
    EXPECT_EQ(p.pane(), "information");
    EXPECT_TRUE(book->rules().empty());
    EXPECT_EQ(p.emptyText(),
              "No rules yet. Click + to block a domain or address, or use Block in the Network Inspector.");
}

TEST_F(RulesPresenterTest, ListsAndCountsFollowTheBook) {
    book->addRule(QStringLiteral("example.com"), QStringLiteral("Ads"), false);
    book->addRule(QStringLiteral("203.0.113.5"), {}, true);
    publish();
    EXPECT_EQ(listed(), (QStringList{"allow address 203.0.113.5", "deny domain example.com"}));
    EXPECT_EQ(p.filterRows().size(), 9);
    EXPECT_EQ(p.filterRows()[0].toMap()[QStringLiteral("count")], "2");
    EXPECT_EQ(p.filterRows()[3].toMap()[QStringLiteral("count")], "1");
    // The search is trimmed and ignores case, and it looks at notes too: "ads" is nowhere in
    // example.com, only in that rule's note.
    p.setSearch(QStringLiteral("  ADS "));
    EXPECT_EQ(listed(), (QStringList{"deny domain example.com"}));
    EXPECT_EQ(p.filterRows()[0].toMap()[QStringLiteral("count")], "2");  // counts ignore the search
    EXPECT_EQ(p.headerCount(), "1 rule");
    // Filter and search work together: the one rule that matches "ads" is a deny rule, so Allow
    // leaves no row.
    p.chooseFilter(3);
    EXPECT_EQ(p.emptyText(), "No rules here.");

    // Clearing the search leaves the Allow filter on, so the address rule is the one row left.
    p.setSearch({});
    const std::vector<RuleListModel::Row>& rows = p.ruleList().rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].pending);  // never applied
    EXPECT_EQ(rows[0].actionColour, "green");
    EXPECT_EQ(rows[0].usage, "never seen");
}

// Walks the bar through its cases in turn: none, message, pending, reapply and applying. The
// message stays in the book while another case covers it, and shows again once that case has
// passed.
TEST_F(RulesPresenterTest, ApplyBarCases) {
    publish();
    EXPECT_EQ(p.applyCase(), "none");
    // Puts a message into the book without running an apply. The last argument marks a failure,
    // which changes the symbol and the colour.
    RuleBookTestAccess::tell(*book, QStringLiteral("Rules are on."), false);
    publish();
    EXPECT_EQ(p.applyCase(), "message");
    EXPECT_EQ(p.applyText(), "Rules are on.");
    EXPECT_EQ(p.applySymbol(), "checkmark.circle.fill");
    RuleBookTestAccess::tell(*book, QStringLiteral("Couldn't change the rules: denied"), true);
    publish();
    EXPECT_EQ(p.applyText(), "Couldn't change the rules: denied");
    EXPECT_EQ(p.applySymbol(), "exclamationmark.triangle.fill");
    EXPECT_EQ(p.applyColour(), "orange");
    RuleBookTestAccess::tell(*book, QStringLiteral("Rules are on."), false);

    book->addRule(QStringLiteral("203.0.113.5"), {}, false);
    publish();
    EXPECT_EQ(p.applyCase(), "pending");  // over the message
    EXPECT_EQ(p.applyText(), "Changes aren't on yet.");
    // Taking the book's own rules as those in force ends the pending state. The monitor hasn't
    // reported its blocks as loaded, so the bar asks for a reapply and still covers the message.
    RuleBookTestAccess::putInForce(*book, book->rules(), {});  // as at a launch with rules in force
    // Reads the book again at once, so the next check needs no turn of the event loop.
    p.refresh();
    EXPECT_EQ(p.applyCase(), "reapply");
    net.setBlocksLoaded(true);
    publish();
    EXPECT_EQ(p.applyCase(), "message");
    // Dismissing clears the message in the book itself, not just in the bar.
    p.dismissMessage();
    publish();
    EXPECT_EQ(p.applyCase(), "none");
    EXPECT_FALSE(book->message().has_value());

    book->addRule(QStringLiteral("example.com"), {}, false);
    publish();
    EXPECT_EQ(p.applyCase(), "pending");
    p.undoChanges();
    publish();
    EXPECT_EQ(p.applyCase(), "none");
    EXPECT_EQ(book->rules().size(), 1u);

    book->addRule(QStringLiteral("example.com"), {}, false);
    // The apply's first job waits in the held background queue and is never run here, so the bar
    // stays at "applying".
    p.turnOn();
    publish();
    EXPECT_EQ(p.applyCase(), "applying");
    EXPECT_EQ(held.background.size(), 1u);
}

// Pending means that the rule in the book differs from the one in force, not that it was touched.
// The status text follows both: on after an apply, on, or off.
TEST_F(RulesPresenterTest, RuleDetailAndPending) {
    book->addRule(QStringLiteral("example.com"), QStringLiteral("Ads"), false);
    const QString id = idOf(QStringLiteral("example.com"));
    p.chooseRule(id);
    publish();
    QVariantMap d = p.ruleDetail();
    EXPECT_EQ(d[QStringLiteral("target")], "example.com");
    EXPECT_EQ(d[QStringLiteral("kindSymbol")], "globe");
    EXPECT_EQ(d[QStringLiteral("status")], "On after you click Turn on");
    // The rule takes its creation time from the fixture's clock, which hasn't moved.
    EXPECT_EQ(d[QStringLiteral("added")], "Mar 2, 2026 at 10:00 AM");
    EXPECT_EQ(d[QStringLiteral("why")], "Ads");
    EXPECT_EQ(d[QStringLiteral("seen")], "never seen");
    RuleBookTestAccess::putInForce(*book, book->rules(), {});
    p.refresh();
    EXPECT_EQ(p.ruleDetail()[QStringLiteral("status")], "On");
    EXPECT_FALSE(p.ruleList().rows()[0].pending);
    // Off in the book but still on in force, so the row is pending again.
    p.switchRule(id, false);
    publish();
    EXPECT_EQ(p.ruleDetail()[QStringLiteral("status")], "Off");
    EXPECT_TRUE(p.ruleList().rows()[0].pending);
    EXPECT_EQ(p.ruleList().rows()[0].actionColour, "secondary");
    // Switched back, the rule equals the one in force, so the pending mark goes without an apply.
    p.switchRule(id, true);
    publish();
    EXPECT_FALSE(p.ruleList().rows()[0].pending);
}

TEST_F(RulesPresenterTest, GroupEditor) {
    book->addRule(QStringLiteral("a.example.com"), {}, false);
    book->addRule(QStringLiteral("b.example.com"), {}, false);
    const QString a = idOf(QStringLiteral("a.example.com"));
    const QString b = idOf(QStringLiteral("b.example.com"));
    // Puts both rules in force first. Otherwise the pending state left by addRule would hide
    // whether a group change makes one.
    RuleBookTestAccess::putInForce(*book, book->rules(), {});
    p.chooseRule(a);
    p.setGroupDraft(QStringLiteral(" Kids\t"));
    publish();
    EXPECT_TRUE(book->groups().isEmpty());  // typing alone changes nothing
    p.submitGroup();  // Return
    publish();
    EXPECT_EQ(book->groups(), QStringList{"Kids"});
    // The book stores the trimmed name, while the field keeps what was typed.
    EXPECT_EQ(p.groupDraft(), " Kids\t");
    EXPECT_EQ(p.applyCase(), "reapply");  // a group is never pending

    // The draft starts from the chosen rule's own group, and b has none.
    p.chooseRule(b);
    EXPECT_EQ(p.groupDraft(), "");
    p.setGroupDraft(QStringLiteral("Draft"));
    p.chooseRule(a);  // another rule drops the draft
    EXPECT_EQ(p.groupDraft(), "Kids");
    p.chooseRule(b);
    EXPECT_EQ(p.groupDraft(), "");
    // Neither of the two moves away wrote "Draft" to the book.
    EXPECT_EQ(book->groups(), QStringList{"Kids"});

    // Picking from the menu changes the rule at once, without submitGroup(), so Kids now counts
    // both rules.
    p.pickGroup(QStringLiteral("Kids"));
    publish();
    EXPECT_EQ(p.groupDraft(), "Kids");
    EXPECT_EQ(p.groupRows().size(), 1);
    EXPECT_EQ(p.groupRows()[0].toMap()[QStringLiteral("count")], "2");
    // An empty name takes b out of the group. Kids stays, with a as its one rule.
    p.pickGroup(QString());  // "No group"
    publish();
    EXPECT_EQ(p.groupDraft(), "");
    EXPECT_EQ(p.groupRows()[0].toMap()[QStringLiteral("count")], "1");
    EXPECT_FALSE(book->hasPendingChanges());
}

// Input that is refused leaves the sheet open and the book as it was; input that is accepted
// closes the sheet.
TEST_F(RulesPresenterTest, AddRuleSheet) {
    p.openAddRule();
    EXPECT_TRUE(p.adding());
    p.setNewTarget(QStringLiteral("hello world"));
    p.addRule();
    EXPECT_TRUE(p.adding());
    EXPECT_EQ(p.addErrorText(), "That's not a domain or an address.");
    EXPECT_TRUE(book->rules().empty());
    p.setNewTarget(QString());
    p.addRule();
    EXPECT_TRUE(p.adding());

    p.setNewTarget(QStringLiteral(" Example.com "));
    // A note of blanks counts as no note, so the rule gets "Added by you".
    p.setNewNote(QStringLiteral("   "));
    p.setNewAllow(true);
    p.addRule();
    EXPECT_FALSE(p.adding());
    ASSERT_EQ(book->rules().size(), 1u);
    EXPECT_EQ(book->rules()[0].note, "Added by you");
    EXPECT_TRUE(book->rules()[0].allow);
    // Adding a rule doesn't select it.
    EXPECT_FALSE(p.selected().has_value());
    publish();
    EXPECT_EQ(p.applyCase(), "pending");

    p.openAddRule();  // "+" starts afresh
    EXPECT_EQ(p.newTarget(), "");
    EXPECT_EQ(p.newNote(), "");
    EXPECT_EQ(p.addErrorText(), "");
    EXPECT_FALSE(p.newAllow());
    p.setNewTarget(QStringLiteral("x.org"));
    // Cancelling adds nothing, and the presenter still holds the typed target afterwards.
    p.cancelAddRule();
    EXPECT_FALSE(p.adding());
    EXPECT_EQ(book->rules().size(), 1u);
    EXPECT_EQ(p.newTarget(), "x.org");
}

TEST_F(RulesPresenterTest, AddListsSheet) {
    // A server that takes the download and never answers, so it keeps running.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    p.openAddLists();
    EXPECT_TRUE(p.addingLists());
    p.addList();  // empty: the button is off
    EXPECT_TRUE(book->blocklists().empty());

    // A URL that isn't accepted stays in its field with the name, so it can be corrected.
    p.setCustomURL(QStringLiteral("ftp://example.com/hosts"));
    p.setCustomName(QStringLiteral("Mine"));
    p.addList();
    EXPECT_EQ(p.customURL(), "ftp://example.com/hosts");
    EXPECT_EQ(p.customName(), "Mine");
    EXPECT_TRUE(book->blocklists().empty());

    // listen() was given no port, so the system chose a free one. The address is accepted, which
    // clears both fields but leaves the sheet open for another list.
    p.setCustomURL(QStringLiteral("https://127.0.0.1:%1/hosts").arg(silent.serverPort()));
    p.addList();
    EXPECT_EQ(p.customURL(), "");
    EXPECT_EQ(p.customName(), "");
    EXPECT_TRUE(p.addingLists());
    ASSERT_EQ(book->blocklists().size(), 1u);
    publish();
    ASSERT_EQ(p.listRows().size(), 1);
    EXPECT_EQ(p.listRows()[0].toMap()[QStringLiteral("name")], "Mine");
    EXPECT_TRUE(p.listRows()[0].toMap()[QStringLiteral("downloading")].toBool());
    p.chooseList(book->blocklists()[0].id);
    EXPECT_TRUE(p.listDetail()[QStringLiteral("downloading")].toBool());
    // The list is in the book before its first download ends, so its detail has to do without a
    // count and a date.
    EXPECT_EQ(p.listDetail()[QStringLiteral("domains")], "Not downloaded yet");
    EXPECT_EQ(p.listDetail()[QStringLiteral("updated")], "");

    // Catalog rows: texts from the catalog, state from the book.
    const QVariantList rows = p.catalogRows();
    ASSERT_EQ(rows.size(), qsizetype(Blocklist::catalog().size()));
    const QString first = Blocklist::catalog()[0].id;
    EXPECT_FALSE(rows[0].toMap()[QStringLiteral("on")].toBool());
    // Switching a catalog list on puts it into the book, beside the custom one.
    p.switchCatalogList(first, true);
    publish();
    EXPECT_TRUE(p.catalogRows()[0].toMap()[QStringLiteral("on")].toBool());
    EXPECT_EQ(p.listRows().size(), 2);
    p.switchCatalogList(first, false);
    publish();
    EXPECT_FALSE(p.catalogRows()[0].toMap()[QStringLiteral("on")].toBool());

    // Removing the chosen list clears the selection with it.
    p.removeList(book->blocklists()[0].id);
    EXPECT_FALSE(p.selectedList().has_value());
    p.doneAddingLists();
    EXPECT_FALSE(p.addingLists());
}

TEST(RuleListModel, RowsAreMadeOnDemandAndSignalledOnlyWhereTheyChange) {
    const QDateTime now(QDate(2026, 3, 2), QTime(10, 0), QTimeZone::utc());
    // Makes an entry with a new id. An entry without hits gets no last-seen time; the others were
    // seen 300 seconds before now, which reads as "5 minutes ago".
    const auto entry = [&](const char* target, std::int64_t seen) {
        RuleListModel::Entry e;
        e.rule.id = QUuid::createUuid();
        e.rule.target = QString::fromUtf8(target);
        e.seenCount = seen;
        if (seen) e.lastSeen = now.addSecs(-300);
        return e;
    };
    // The later entries are copied from these, so they keep the same ids and count as the same
    // rules.
    const std::vector<RuleListModel::Entry> first{entry("203.0.113.1", 0), entry("203.0.113.2", 3),
                                                  entry("203.0.113.3", 0)};
    RuleListModel model;
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // The first fill, from empty to three rows, is a reset.
    model.setEntries(first, now);
    EXPECT_EQ(reset.size(), 1);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(1), RuleListModel::LineRole), "deny address 203.0.113.2");
    EXPECT_EQ(model.data(model.index(1), RuleListModel::UsageRole), "seen 3× · 5 minutes ago");
    EXPECT_EQ(model.data(model.index(1), RuleListModel::IdRole), first[1].rule.id.toString(QUuid::WithoutBraces));

    // The same rules, one switched off, at the same moment: that row alone.
    std::vector<RuleListModel::Entry> next = first;
    next[2].rule.enabled = false;
    model.setEntries(next, now);
    EXPECT_EQ(reset.size(), 1);
    ASSERT_EQ(changed.size(), 1);
    // The signal's arguments are the first changed index, the last one and the roles.
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 2);
    EXPECT_EQ(model.data(model.index(2), RuleListModel::ActionColourRole), "secondary");

    // A later moment: the seen texts of the rows with hits, in one signal for that role.
    changed.clear();
    // 300 + 3600 seconds is 65 minutes, told as "1 hour ago". The rows without hits have no age to
    // tell, so nothing is signalled for them.
    model.setEntries(next, now.addSecs(3600));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 1);
    EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 1);
    EXPECT_EQ(changed[0][2].value<QList<int>>(), QList<int>{RuleListModel::UsageRole});
    EXPECT_EQ(model.data(model.index(1), RuleListModel::UsageRole), "seen 3× · 1 hour ago");

    // Other rules: the list is made again.
    next.pop_back();
    // The moment stays the same as before, so the missing rule alone causes the second reset.
    model.setEntries(next, now.addSecs(3600));
    EXPECT_EQ(reset.size(), 2);
    EXPECT_EQ(model.rowCount(), 2);
}
