/*
 * Loads the rules view and its window as real QML, then clicks, presses keys and reads the texts
 * and items on screen. RulesViewFixture saves rules and lists as JSON before it makes the book,
 * then marks them as in force, which gives the state after a launch. load() returns the view's
 * presenter, which tests call directly where the click itself isn't the point. Held queues keep an
 * apply waiting until a test drains them, and fakes take the place of the administrator prompt and
 * the block commands. settleFrame() belongs between a change and a look at the screen.
 */
#include "ViewHarness.h"
#include "ViewLooks.h"
#include "network/NetworkMonitor.h"
#include "network/RuleBookTestAccess.h"
#include "support/ActiveWindow.h"
#include "support/FakeCommandRunner.h"
#include "support/HeldQueues.h"
#include "support/RecordingBlockTable.h"
#include "support/TestText.h"
#include "ui/network/RulesViewPresenter.h"
#include "ui/network/RulesWindow.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickWindow>
#include <QTest>
#include <QTcpServer>

using namespace tavimo;

namespace {

// A book of a few rules, two groups and three lists (one downloading from a server that
// never answers), with hits counted, and a monitor whose apps met some of the servers.
struct RulesViewFixture {
    // First, so that it is destroyed last: the settings, the hosts file and the list folder are
    // all inside it.
    test::TempDir dir;
    Defaults defaults{dir.file(QStringLiteral("defaults.ini"))};
    test::FakeClock clock;
    AnswerClient http{[] { return new test::LocalOnlyHttp; }};
    test::HeldQueues held;
    QTcpServer silent;
    // What a Turn on reaches: the administrator prompt, the block steps, a hosts file of its own.
    test::FakeCommandRunner admin;
    test::RecordingBlockTable table;
    // lookups() and services() run while this member is being built and take the queues, the
    // runner, the table and the folder, so those must stay declared above it.
    NetworkMonitor net{defaults, clock, lookups(), services()};
    std::unique_ptr<RuleBook> book;

    // Builds a rule by hand, because the tests need a creation time of their choice. Each call
    // makes a new id, so a rule has to be looked up by its target afterwards.
    static NetRule rule(const char* target, NetRule::Kind kind, bool allow, const char* note, const char* group,
                        const QDateTime& created) {
        NetRule r;
        r.id = QUuid::createUuid();
        r.kind = kind;
        r.target = QString::fromUtf8(target);
        r.allow = allow;
        r.note = QString::fromUtf8(note);
        r.group = QString::fromUtf8(group);
        r.created = created;
        return r;
    }

    NetworkMonitor::Lookups lookups() {
        NetworkMonitor::Lookups l;
        l.queues = held.queues();
        return l;
    }
    // Points a Turn on at the hosts file in the temporary folder and at the fake runner, in place
    // of the system's own.
    NetworkMonitor::Services services() {
        NetworkMonitor::Services s;
        s.runner = &admin;
        s.commands = &table;
        s.hostsFile = dir.file(QStringLiteral("hosts"));
        s.privateFolder = dir.path();
        return s;
    }

    // The order matters: the hosts file and the saved settings have to exist before the book is
    // made, and hits can be counted only once the book is there.
    RulesViewFixture() {
        dir.write(QStringLiteral("hosts"), "127.0.0.1 localhost\n");
        silent.listen(QHostAddress::LocalHost);
        const QDateTime now = clock.now();
        NetRule ads = rule("ads.example.com", NetRule::Kind::domain, false, "Blocked from the Network Inspector",
                           "Kids", now.addDays(-2));
        // Fourteen addresses, two more than the detail pane lists, so a test can see the list stop
        // at 93.184.216.12.
        for (int i = 1; i <= 14; ++i) ads.resolved << QStringLiteral("93.184.216.%1").arg(i);
        const NetRule server =
            rule("203.0.113.66", NetRule::Kind::address, false, "Added by you", "", now.addDays(-20));
        const NetRule cdn = rule("cdn.example.net", NetRule::Kind::domain, true, "Needed for the video calls", "Work",
                                 now.addDays(-40));
        const NetRule tracker = rule("tracker.io", NetRule::Kind::domain, false, "", "Kids", now.addDays(-9));
        QJsonArray rules;
        for (const NetRule& r : {ads, server, cdn, tracker}) rules.append(r.json());
        // Saved under the book's own key, in the form NetRule::json() gives.
        defaults.setData(QString::fromLatin1(RuleBook::key), QJsonDocument(rules).toJson());

        // The two catalog lists differ on purpose: this one is on and has a count and a date, the
        // other is off and was never downloaded, so it shows a dash for its count.
        Blocklist ready = Blocklist::catalog()[0];
        ready.enabled = true;
        ready.count = 123456;
        ready.updated = now.addDays(-1);
        Blocklist fresh = Blocklist::catalog()[2];
        fresh.enabled = false;
        QJsonArray lists;
        for (const Blocklist& l : {ready, fresh}) lists.append(l.json());
        defaults.setData(QString::fromLatin1(RuleBook::listsKey), QJsonDocument(lists).toJson());

        RuleBook::ApplyServices services;
        services.monitor = &net;
        services.resolve = [](const QString&) { return QStringList(); };
        services.queues = held.queues();
        book = std::make_unique<RuleBook>(defaults, clock, http, dir.file(QStringLiteral("Blocklists")), services);
        // Nothing is pending from here on: the saved rules and the one enabled list count as in
        // force. The monitor hasn't reported loaded blocks, so the bar starts with "Turn on
        // again".
        RuleBookTestAccess::putInForce(*book, book->rules(), {ready.id});
        // The address is one of those resolved for ads.example.com, so the twelve hits count for
        // that rule. The clock then moves 300 seconds, which gives "seen 12× · 5 minutes ago".
        for (int i = 0; i < 12; ++i) book->recordHit(QStringLiteral("93.184.216.3"), std::nullopt, true);
        clock.advance(300);
        // Comes after the rules were put in force, and still the tests find nothing pending at the
        // start: this list has no downloaded domains yet.
        book->addCustomList(QStringLiteral("https://127.0.0.1:%1/hosts").arg(silent.serverPort()),
                            QStringLiteral("My school list"));

        NetApp browser;
        browser.id = QStringLiteral("firefox");
        browser.name = QStringLiteral("Firefox");
        NetApp mail;
        mail.id = QStringLiteral("thunderbird");
        mail.name = QStringLiteral("Thunderbird");
        net.setApps({browser, mail});
        NetworkMonitor::History history;
        // Firefox met an address of ads.example.com. Thunderbird met one that belongs to no rule
        // here, so it must not appear among that rule's apps.
        history[browser.id][QStringLiteral("93.184.216.3")] = ServerUse{QStringLiteral("93.184.216.3"), {}, {}, {}, {}};
        history[mail.id][QStringLiteral("198.51.100.7")] = ServerUse{QStringLiteral("198.51.100.7"), {}, {}, {}, {}};
        net.setHistory(history);
    }
    // Returns the id without braces, as the presenter compares it, or an empty string when no rule
    // has this target.
    QString idOf(const char* target) const {
        for (const NetRule& r : book->rules())
            if (r.target == QLatin1String(target)) return r.id.toString(QUuid::WithoutBraces);
        return {};
    }
};

// Loads the view over the fixture's book and monitor.
RulesViewPresenter* load(test::ViewHarness& h, RulesViewFixture& f) {
    QQuickItem* root = h.load(QStringLiteral("network/RulesView.qml"),
                              {{QStringLiteral("book"), QVariant::fromValue<QObject*>(f.book.get())},
                               {QStringLiteral("net"), QVariant::fromValue<QObject*>(&f.net)}},
                              QSize(1000, 600));
    // Passes the failure on, so the calling test can stop and print the QML warnings.
    if (!root) return nullptr;
    auto* p = root->property("presenter").value<RulesViewPresenter*>();
    // The clock isn't among the properties given to the view, so it is set after loading. The
    // frame that follows redraws the ages by the fake clock.
    p->setClock(&f.clock);
    test::settleFrame(h);
    return p;
}

} // namespace

TEST(RulesView, ShowsTheSidebarListAndDetail) {
    // Declared before the harness, here and in the tests below, so the view is gone before the
    // book and monitor it points to.
    RulesViewFixture f;
    test::ViewHarness::setDark(false);
    test::ViewHarness h;
    RulesViewPresenter* p = load(h, f);
    ASSERT_NE(p, nullptr) << joined(h.warnings());

    for (const char* text : {"Rules", "All Rules", "Active", "Deny", "Allow", "Turned Off", "Domains", "Addresses",
                             "Recently Added", "Never Seen", "Groups", "Kids", "Work", "Blocklists", "Ads & trackers",
                             "Gambling", "My school list", "123,456", "Add Blocklists…", "4 rules", "Information",
                             "Address blocks stop when the Mac restarts. Domain blocks stay.", "Turn on again"})
        EXPECT_NE(h.findText(QString::fromUtf8(text)), nullptr) << text;
    EXPECT_EQ(test::visibleNamed(h.root(), QStringLiteral("ruleRow")).size(), 4);
    // Of the three lists only the custom one is downloading.
    EXPECT_EQ(test::visibleNamed(h.root(), QStringLiteral("listSpinner")).size(), 1);
    EXPECT_NE(h.findText(QStringLiteral("seen 12× · 5 minutes ago")), nullptr);
    EXPECT_NE(h.findText(QStringLiteral("deny domain ads.example.com")), nullptr);
    EXPECT_NE(h.findText(QStringLiteral("–")), nullptr);  // Gambling, never downloaded

    // A click on a row shows the rule; its checkbox turns it off, pending.
    test::click(test::visibleNamed(h.root(), QStringLiteral("ruleRow"))[0]);
    test::settleFrame(h);
    // ads.example.com is the first row.
    EXPECT_EQ(p->selectedText(), f.idOf("ads.example.com"));
    for (const char* text : {"Blocks ads.example.com and its subdomains for every app on this Mac. Stays on after a restart.",
                             "Its addresses (blocked too)", "93.184.216.12", "Apps that connected to it", "Firefox"})
        EXPECT_NE(h.findText(QString::fromUtf8(text)), nullptr) << text;
    // The thirteenth address is left out, as is the app that met none of the rule's addresses.
    EXPECT_EQ(h.findText(QStringLiteral("93.184.216.13")), nullptr);
    EXPECT_EQ(h.findText(QStringLiteral("Thunderbird")), nullptr);

    // Another rule than the selected one changes. The bar goes from "Turn on again" to the pending
    // text with its undo button, and the row gets its own "not on yet".
    p->switchRule(f.idOf("tracker.io"), false);
    test::settleFrame(h);
    EXPECT_NE(h.findText(QStringLiteral("Changes aren't on yet.")), nullptr);
    EXPECT_NE(h.findText(QStringLiteral("not on yet")), nullptr);
    EXPECT_NE(h.findText(QStringLiteral("Undo changes")), nullptr);
    // A broken binding only logs a warning and the view still loads, so the warnings have to be
    // checked separately.
    EXPECT_TRUE(h.warnings().isEmpty()) << joined(h.warnings());
}

TEST(RulesView, SearchAndEmptyList) {
    RulesViewFixture f;
    test::ViewHarness h;
    RulesViewPresenter* p = load(h, f);
    ASSERT_NE(p, nullptr) << joined(h.warnings());
    // Found through the note "Needed for the video calls" of cdn.example.net, with blanks and case
    // ignored.
    p->setSearch(QStringLiteral("  VIDEO "));
    test::settleFrame(h);
    EXPECT_EQ(test::visibleNamed(h.root(), QStringLiteral("ruleRow")).size(), 1);
    EXPECT_NE(h.findText(QStringLiteral("1 rule")), nullptr);
    p->setSearch(QStringLiteral("nothing like it"));
    test::settleFrame(h);
    EXPECT_NE(h.findText(QStringLiteral("No rules here.")), nullptr);
    EXPECT_TRUE(h.warnings().isEmpty()) << joined(h.warnings());
}

TEST(RulesView, SheetsShowTheirFields) {
    RulesViewFixture f;
    test::ViewHarness h;
    RulesViewPresenter* p = load(h, f);
    ASSERT_NE(p, nullptr) << joined(h.warnings());
    test::click(h.findObject(QStringLiteral("addRuleButton")));
    test::settleFrame(h);
    EXPECT_TRUE(p->adding());
    // A sheet is a popup in the window's overlay, outside the view's root item, so its texts are
    // looked up in the whole window.
    EXPECT_NE(h.findTextInWindow(QStringLiteral("New rule")), nullptr);
    EXPECT_NE(h.findTextInWindow(QStringLiteral("Deny every app on this Mac access to:")), nullptr);
    p->setNewTarget(QStringLiteral("hello world"));
    p->addRule();
    test::settleFrame(h);
    EXPECT_NE(h.findTextInWindow(QStringLiteral("That's not a domain or an address.")), nullptr);
    p->cancelAddRule();
    test::settleFrame(h);
    // Also shows that the refused input didn't keep the sheet from closing.
    EXPECT_EQ(h.findTextInWindow(QStringLiteral("New rule")), nullptr);

    p->openAddLists();
    test::settleFrame(h);
    EXPECT_NE(h.findTextInWindow(QStringLiteral("Add Blocklists")), nullptr);
    EXPECT_NE(h.findTextInWindow(QStringLiteral("Fake news")), nullptr);
    // Searched from the window's content item, for the same reason as the sheet's texts.
    QQuickItem* addList = test::itemNamed(h.root()->window()->contentItem(), QStringLiteral("addListButton"));
    ASSERT_NE(addList, nullptr);
    EXPECT_FALSE(addList->isEnabled());
    // Any text turns the button on. Whether the URL can be used is decided when the list is added,
    // and ftp is refused there.
    p->setCustomURL(QStringLiteral("ftp://x"));
    test::settleFrame(h);
    EXPECT_TRUE(addList->isEnabled());
    EXPECT_TRUE(h.warnings().isEmpty()) << joined(h.warnings());
}

// Pictures for review: each state of the window, light and dark. The window reads no
// mode setting, so Simple and Geek look alike.
TEST(RulesView, Screens) {
    for (const bool dark : {false, true}) {
        // Set before the view is loaded, so that it is drawn in these colours from its first
        // frame.
        test::ViewHarness::setDark(dark);
        const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        RulesViewFixture f;
        test::ViewHarness h;
        RulesViewPresenter* p = load(h, f);
        ASSERT_NE(p, nullptr) << joined(h.warnings());
        // The fixture's starting state needs no steps: rules in force, but no blocks loaded.
        h.screenshot(QStringLiteral("RulesView-reapply") + suffix);

        p->chooseRule(f.idOf("ads.example.com"));
        p->switchRule(f.idOf("tracker.io"), false);
        test::settleFrame(h);
        h.screenshot(QStringLiteral("RulesView-rule-pending") + suffix);

        // The group narrows the rows in the middle while the list fills the detail pane; choosing
        // the list afterwards leaves the group on.
        p->chooseGroup(QStringLiteral("Kids"));
        p->chooseList(f.book->blocklists()[0].id);
        test::settleFrame(h);
        h.screenshot(QStringLiteral("RulesView-list-group") + suffix);

        // The queues aren't drained, so the apply stays in progress for the picture.
        p->turnOn();
        test::settleFrame(h);
        EXPECT_NE(h.findText(QStringLiteral("Turning the rules on…")), nullptr);
        h.screenshot(QStringLiteral("RulesView-applying") + suffix);
    }
    for (const bool dark : {false, true}) {
        test::ViewHarness::setDark(dark);
        const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        RulesViewFixture f;
        // With the blocks loaded no reapply is due, which would otherwise cover the messages shown
        // in this pass.
        f.net.setBlocksLoaded(true);
        test::ViewHarness h;
        RulesViewPresenter* p = load(h, f);
        ASSERT_NE(p, nullptr) << joined(h.warnings());
        // The last of the nine filters, Never Seen.
        p->chooseFilter(8);
        RuleBookTestAccess::tell(*f.book, QStringLiteral("Rules are on."), false);
        test::settleFrame(h);
        EXPECT_NE(h.findText(QStringLiteral("Rules are on.")), nullptr);
        h.screenshot(QStringLiteral("RulesView-message") + suffix);
        // The later message replaces the first; true marks it as a failure.
        RuleBookTestAccess::tell(*f.book, QStringLiteral("Not changed – the password prompt was cancelled."), true);
        p->chooseRule(f.idOf("cdn.example.net"));
        test::settleFrame(h);
        h.screenshot(QStringLiteral("RulesView-failed") + suffix);
        p->dismissMessage();
        test::settleFrame(h);
        // Nothing pending, blocks loaded and the message gone: the bar has nothing left to say and
        // disappears.
        EXPECT_EQ(test::visibleNamed(h.root(), QStringLiteral("applyBar")).size(), 0);
        h.screenshot(QStringLiteral("RulesView-nobar") + suffix);

        p->openAddRule();
        p->setNewTarget(QStringLiteral("hello world"));
        p->addRule();
        test::settleFrame(h);
        h.screenshot(QStringLiteral("RulesView-addrule-error") + suffix);
        p->cancelAddRule();
        p->openAddLists();
        test::settleFrame(h);
        h.screenshot(QStringLiteral("RulesView-addlists") + suffix);
        EXPECT_TRUE(h.warnings().isEmpty()) << joined(h.warnings());
    }
    // The colour scheme is set for the whole class and not for one harness, so it is put back to
    // light for the tests that follow.
    test::ViewHarness::setDark(false);
}

// A Turn on that changed nothing says why beside the bar's buttons, at every click,
// until the next change.
TEST(RulesView, TurnOnThatChangedNothingSaysWhy) {
    const struct {
        AdminOutcome outcome;
        QString sentence;
    } cases[] = {
        {AdminOutcome::noPrompt(),
         QStringLiteral("Couldn't change the rules: No administrator prompt is available on this system.")},
        {AdminOutcome::cancelled(), QStringLiteral("Not changed – the password prompt was cancelled.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence.toStdString());
        RulesViewFixture f;
        // Rules out the reapply case, so the bar moves only between pending and the reason for the
        // failure.
        f.net.setBlocksLoaded(true);
        // One outcome for each of the two clicks below.
        f.admin.adminResults = {c.outcome, c.outcome};
        test::ViewHarness h;
        RulesViewPresenter* p = load(h, f);
        ASSERT_NE(p, nullptr) << joined(h.warnings());
        // Gives Turn on a pending change to apply.
        p->openAddRule();
        p->setNewTarget(QStringLiteral("example.com"));
        p->addRule();
        test::settleFrame(h);
        EXPECT_EQ(h.findObject(QStringLiteral("applyText"))->property("text").toString(), "Changes aren't on yet.");
        // The second click shows that a failed Turn on leaves the button working and asks for the
        // administrator again, instead of repeating the old answer.
        for (int click = 1; click <= 2; ++click) {
            test::click(h.findObject(QStringLiteral("turnOn")));
            // Runs the waiting apply through to its result; without it the bar would stay at
            // "Turning the rules on…".
            f.held.drain();
            test::settleFrame(h);
            // One prompt for each click, neither skipped nor asked twice.
            ASSERT_EQ(f.admin.adminCalls.size(), std::size_t(click));
            QQuickItem* said = h.findText(c.sentence);
            ASSERT_NE(said, nullptr) << "click " << click;
            EXPECT_TRUE(said->isVisible());
            // The changes are still pending, but the reason takes the place of that text while the
            // button stays.
            EXPECT_EQ(h.findText(QStringLiteral("Changes aren't on yet.")), nullptr);
            EXPECT_EQ(test::visibleNamed(h.root(), QStringLiteral("turnOn")).size(), 1);
        }
        // The reference points into the array, so the difference is the case's index, 0 or 1, and
        // the pictures get separate names.
        h.screenshot(QStringLiteral("RulesView-turn-on-failed-") + QString::number(&c - cases));
        // A new change makes the reason out of date, so the bar goes back to the pending text.
        p->switchRule(f.idOf("tracker.io"), false);
        test::settleFrame(h);
        EXPECT_EQ(h.findText(c.sentence), nullptr);
        EXPECT_NE(h.findText(QStringLiteral("Changes aren't on yet.")), nullptr);
        EXPECT_TRUE(h.warnings().isEmpty()) << joined(h.warnings());
    }
}

TEST(RulesWindow, MadeOnceAndHiddenOnClose) {
    RulesViewFixture f;
    RulesWindow owner({f.book.get(), &f.net, &f.clock});
    // Nothing is built until the first show().
    EXPECT_EQ(owner.window(), nullptr);
    owner.show();
    QQuickWindow* window = owner.window();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(owner.presenter(), nullptr);
    EXPECT_EQ(window->title(), QStringLiteral("Rules – Tavimo"));
    EXPECT_EQ(window->size(), QSize(1000, 600));
    EXPECT_EQ(window->minimumSize(), QSize(820, 460));
    EXPECT_TRUE(window->isVisible());
    owner.presenter()->chooseFilter(2);
    owner.presenter()->setSearch(QStringLiteral("example"));
    // Closing only hides the window. The second show() gives back the same pointer, and the filter
    // and search set above are still there.
    window->close();
    EXPECT_FALSE(window->isVisible());
    owner.show();
    EXPECT_EQ(owner.window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(owner.presenter()->filter(), RuleFilter::deny);
    EXPECT_EQ(owner.presenter()->search(), "example");
}

// Without a title bar the keys close what is open: Escape the sheet in front (each of
// the two, its half-typed fields kept for the next time), Ctrl+W the window.
TEST(RulesWindow, EscapeClosesASheetAndCtrlWTheWindow) {
    RulesViewFixture f;
    RulesWindow owner({f.book.get(), &f.net, &f.clock});
    owner.show();
    QQuickWindow* window = owner.window();
    ASSERT_NE(window, nullptr);
    // Keyboard focus, and with it the key presses below, depends on the window being active.
    ASSERT_TRUE(test::makeActive(window));
    RulesViewPresenter* p = owner.presenter();
    ASSERT_NE(p, nullptr);
    // For each sheet: the object name of its popup, the call that opens it and the presenter's
    // flag that says it is open.
    const struct {
        const char* sheet;
        std::function<void()> open;
        std::function<bool()> shown;
    } sheets[] = {
        {"addRuleSheet", [p] { p->openAddRule(); }, [p] { return p->adding(); }},
        {"addListsSheet", [p] { p->openAddLists(); }, [p] { return p->addingLists(); }},
    };
    for (const auto& sheet : sheets) {
        SCOPED_TRACE(sheet.sheet);
        sheet.open();
        // A QML popup is an object but not an item, so it is looked up as a QObject child.
        QObject* popup = window->contentItem()->findChild<QObject*>(QString::fromUtf8(sheet.sheet));
        ASSERT_NE(popup, nullptr);
        // "opened" turns true only when the popup has finished opening, so Escape isn't sent to a
        // sheet still on its way in.
        ASSERT_TRUE(QTest::qWaitFor([&] { return popup->property("opened").toBool(); }));
        // Runs in the first round only, since that is when the add-rule sheet is open.
        if (p->adding()) p->setNewTarget(QStringLiteral("half.typ"));
        QTest::keyClick(window, Qt::Key_Escape);
        // Waits for both sides: the presenter's flag drops and the popup itself has gone from the
        // screen.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet.shown() && !popup->property("visible").toBool(); }));
        EXPECT_TRUE(window->isVisible()) << "Escape closes the sheet, not the window";
    }
    // The typed target outlived Escape and the opening and closing of the other sheet.
    EXPECT_EQ(p->newTarget(), QStringLiteral("half.typ"));
    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }));
    owner.show();
    EXPECT_EQ(owner.window(), window) << "the same window comes back";
    EXPECT_TRUE(window->isVisible());
}

// The information pane says what puts a single address out of reach here.
TEST(RulesWindow, InformationNamesThisSystemsPacketFilter) {
    RulesViewFixture f;
    RulesWindow owner({f.book.get(), &f.net, &f.clock});
    owner.show();
    // Looked up by object name and not by its text, so different wording fails with both strings
    // printed instead of as a missing item.
    QQuickItem* note = owner.window()->contentItem()->findChild<QQuickItem*>(QStringLiteral("blockingNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->property("text").toString(),
              QStringLiteral("Domains are blocked through /etc/hosts and stay blocked after a restart. Single addresses "
                             "use nftables and need turning on again after a restart."));
    owner.window()->close();
}

namespace {

// What the item's attached tooltip says.
QString toolTipOf(QQuickItem* item) {
    // ToolTip.text is an attached property, which QObject::property() doesn't reach by that name.
    // Evaluating it as QML in the item's own context does, and the tooltip needn't be showing.
    QQmlExpression tip(qmlContext(item), item, QStringLiteral("ToolTip.text"));
    return tip.evaluate().toString();
}

} // namespace

// At the window's default size, a rule turned off in the list keeps its whole name
// beside its group, its use and "not on yet"; those give way first. Its checkbox's
// tooltip tells the state it now has.
TEST(RulesView, ATurnedOffRuleKeepsItsNameAndItsTipFollows) {
    for (const bool dark : {false, true}) {
        test::ViewHarness::setDark(dark);
        RulesViewFixture f;
        f.book->addRule(QStringLiteral("news.example.com"), QStringLiteral("Added by you"), false);
        // The rule just added would be pending, so the whole book is put in force again; the rows
        // then start without "not on yet".
        RuleBookTestAccess::putInForce(*f.book, f.book->rules(), f.book->wantedListIDs());
        // A single hit, 25 seconds before the view is loaded, for "seen 1× · 25 seconds ago".
        f.book->recordHit(QStringLiteral("news.example.com"), QStringLiteral("news.example.com"), true);
        f.clock.advance(25);
        test::ViewHarness h;
        RulesViewPresenter* p = load(h, f);
        ASSERT_NE(p, nullptr) << joined(h.warnings());
        for (int i = 0; i < 5; ++i) {
            QList<QQuickItem*> switches = test::visibleNamed(h.root(), QStringLiteral("ruleSwitch"));
            // The fixture's four rules and the one added above.
            ASSERT_EQ(switches.size(), 5);
            // Also proves that the earlier clicks neither moved this row nor switched it.
            EXPECT_EQ(toolTipOf(switches[i]), "On – click to turn this rule off");
            test::click(switches[i]);
            test::settleFrame(h);
            // Fetched again, because the change may have replaced the row's items and left the old
            // pointers behind.
            switches = test::visibleNamed(h.root(), QStringLiteral("ruleSwitch"));
            EXPECT_EQ(toolTipOf(switches[i]), "Off – click to turn it on") << i;
        }
        EXPECT_NE(h.findText(QStringLiteral("seen 1× · 25 seconds ago")), nullptr);
        const QList<QQuickItem*> rows = test::visibleNamed(h.root(), QStringLiteral("ruleRow"));
        ASSERT_EQ(rows.size(), 5);
        for (QQuickItem* row : rows) {
            // value(0) gives a null pointer for an empty list, so a missing name fails the next
            // check instead of stopping the program.
            QQuickItem* name = test::visibleNamed(row, QStringLiteral("ruleName")).value(0);
            ASSERT_NE(name, nullptr);
            const std::string line = name->property("text").toString().toStdString();
            // implicitWidth is what the whole text needs, width what the row gave it. Half a pixel
            // is allowed for rounding: a name needing 120.3 in 120 passes, one needing 121 counts
            // as cut.
            EXPECT_LE(name->implicitWidth(), name->width() + 0.5) << line << ": the name is cut";
            EXPECT_NE(test::visibleNamed(row, QStringLiteral("ruleUsage")).value(0), nullptr) << line;
            // The button's right edge, taken in the row's coordinates, has to stay within the row,
            // so that the texts before it can't push it out.
            for (QQuickItem* part : test::visibleNamed(row, QStringLiteral("deleteRule")))
                EXPECT_LE(part->mapToItem(row, QPointF(part->width(), 0)).x(), row->width()) << line;
        }
        EXPECT_NE(h.findText(QStringLiteral("not on yet")), nullptr);
        h.screenshot(QStringLiteral("RulesView-all-off") + (dark ? QStringLiteral("-dark") : QStringLiteral("-light")));

        // With every rule and list off, turning them on blocks nothing and says so.
        for (const Blocklist& l : f.book->blocklists()) f.book->setListEnabled(l.id, false);
        // Keeps a due reapply from covering the message checked below.
        f.net.setBlocksLoaded(true);
        test::settleFrame(h);
        test::click(h.findObject(QStringLiteral("turnOn")));
        // The click only queues the apply; this runs it, so the message exists before the frame is
        // drawn.
        f.held.drain();
        test::settleFrame(h);
        // Checked in three places: the monitor blocks nothing, the book holds the sentence and the
        // bar shows it.
        EXPECT_TRUE(f.net.blocked().empty());
        EXPECT_EQ(f.book->message(), QStringLiteral("No block rule or list is on – nothing is blocked."));
        EXPECT_NE(h.findText(QStringLiteral("No block rule or list is on – nothing is blocked.")), nullptr);
        EXPECT_TRUE(h.warnings().isEmpty()) << joined(h.warnings());
    }
}
