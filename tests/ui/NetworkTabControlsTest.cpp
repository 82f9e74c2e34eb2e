/*
 * Tests the network tab's controls at three levels: the plain rules for what is shown, the
 * presenter over a monitor with held fakes, and the QML views with real clicks. State goes from
 * the defaults file into the monitor, from there through the presenter to the view, and switch
 * changes go back the same way. Buttons end in replaceable actions, which most tests swap for a
 * recorder so that nothing is opened or applied. Shared defaults, shared windows and the dark look
 * outlive a single test, so they are put back at the end.
 */
#include "HeldNetwork.h"
#include "NetworkScene.h"
#include "ViewHarness.h"
#include "ViewLooks.h"
#include "network/NetworkMonitor.h"
#include "network/RuleBook.h"
#include "network/TraceRoute.h"
#include "network/TrafficHistory.h"
#include "platform/Defaults.h"
#include "platform/linux/LinuxCommandTable.h"
#include "support/FakeProcessLauncher.h"
#include "support/FakeSettingsProfiles.h"
#include "platform/ServerAnswers.h"
#include "support/LocalOnlyHttp.h"
#include "support/FakeClock.h"
#include "support/HeldQueues.h"
#include "support/TempDir.h"
#include "support/TestText.h"
#include "ui/AppStorage.h"
#include "ui/network/EncryptedDNSCardPresenter.h"
#include "ui/network/NetworkInspectorWindow.h"
#include "ui/network/NetworkPanelPresenter.h"
#include "ui/network/RulesWindow.h"
#include "ui/network/NetworkTabControlsPresenter.h"

#include <QImage>
#include <QQmlContext>
#include <QQuickWindow>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tavimo;
namespace ntc = network_tab_controls;

namespace {

// An app with only an id and a name; its traffic numbers stay at their defaults.
NetApp app(const char* id, const char* name) {
    NetApp a;
    a.id = q(id);
    a.name = q(name);
    return a;
}

// What the buttons asked for, in order.
struct Calls {
    QStringList list;
    NetworkTabControlsPresenter::Actions actions() {
        return {[this](const std::optional<QString>& id) { list << q("inspector ") + id.value_or(q("<none>")); },
                [this] { list << q("rules"); }, [this](const QString& message) { list << q("apply ") + message; }};
    }
};

} // namespace

TEST(NetworkTabControls, BannerAndBlockedListOverModeBlocksAndApply) {
    struct Case {
        bool geek;
        QStringList blocked;
        bool blocksLoaded;
        bool banner;
        bool list;
    };
    const QStringList none;
    const QStringList two{q("203.0.113.7"), q("2001:db8::1")};
    // All eight combinations. The list needs Geek mode and at least one address; the banner needs
    // both and also blocks that are not loaded, so it shows in just one row.
    const Case cases[] = {
        {false, none, false, false, false}, {false, none, true, false, false},
        {false, two, false, false, false},  {false, two, true, false, false},
        {true, none, false, false, false},  {true, none, true, false, false},
        {true, two, false, true, true},     {true, two, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "geek " << c.geek << ", " << c.blocked.size() << " blocked, loaded "
                                        << c.blocksLoaded);
        EXPECT_EQ(ntc::showsRestartBanner(c.geek, c.blocked, c.blocksLoaded), c.banner);
        EXPECT_EQ(ntc::showsBlockedServers(c.geek, c.blocked), c.list);
    }
}

// The apps have equal numbers, so the expected answer is the first in the list. With no apps there
// is no id at all, and the inspector opens without a selection.
TEST(NetworkTabControls, InspectorOpensOnTheBusiestAppOrNone) {
    EXPECT_EQ(ntc::inspectorAppID({}), std::nullopt);
    EXPECT_EQ(ntc::inspectorAppID({app("org.mozilla.firefox", "Firefox"), app("proc:curl", "curl")}),
              q("org.mozilla.firefox"));
}

namespace {

// A monitor over held fakes and its defaults file, which a second monitor reads back
// as the next launch does.
struct TabControls : ::testing::Test {
    test::TempDir dir;
    QString defaultsFile = dir.file(QStringLiteral("defaults.ini"));
    std::unique_ptr<Defaults> defaults = std::make_unique<Defaults>(defaultsFile);
    test::FakeClock clock;
    test::HeldQueues saves;
    TrafficHistory history{clock, dir.file(QStringLiteral("traffic.json")), saves.queues()};
    test::HeldNetwork network;
    // Declared before the presenter, so it is destroyed after it and the presenter's pointer to it
    // stays valid to the end.
    std::unique_ptr<NetworkMonitor> monitor;
    NetworkTabControlsPresenter presenter;
    Calls calls;

    // The presenter only borrows the monitor, so it is detached before the assignment destroys an
    // earlier one.
    void launch() {
        presenter.setNet(nullptr);
        monitor = network.make(*defaults, clock, history);
        presenter.setNet(monitor.get());
        presenter.setActions(calls.actions());
    }
    // A new launch over what the last one saved.
    void relaunch() {
        // The new monitor is built from the same defaults and handed to the presenter before the
        // move destroys the old one. The presenter therefore never points at a dead monitor, and
        // its actions stay set.
        auto next = network.make(*defaults, clock, history);
        presenter.setNet(next.get());
        monitor = std::move(next);
    }
};

} // namespace

// Each switch has its own key and its own value for a missing key. Turning them one at a time
// shows a getter, setter or key wired to the wrong switch, because the other three are compared
// after every relaunch.
TEST_F(TabControls, TheFourSwitchesSaveTheirKeysAndReadBack) {
    struct Switch {
        const char* key;
        bool (NetworkTabControlsPresenter::*get)() const;
        void (NetworkTabControlsPresenter::*set)(bool);
        bool whenMissing;
    };
    const Switch switches[] = {
        {"netAlertNewApps", &NetworkTabControlsPresenter::alertNewApps, &NetworkTabControlsPresenter::setAlertNewApps, true},
        {"netSoundNewApp", &NetworkTabControlsPresenter::soundNewApp, &NetworkTabControlsPresenter::setSoundNewApp, false},
        {"netSoundBlocked", &NetworkTabControlsPresenter::soundBlocked, &NetworkTabControlsPresenter::setSoundBlocked, false},
        {"netSoundNewServer", &NetworkTabControlsPresenter::soundNewServer,
         &NetworkTabControlsPresenter::setSoundNewServer, false},
    };
    launch();
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.key);
        EXPECT_EQ((presenter.*s.get)(), s.whenMissing);
        // Reading a switch must not write its key; a missing key is what lets the default apply.
        EXPECT_FALSE(defaults->contains(q(s.key)));
    }
    // Each switch turned away from its default alone, then the next launch.
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.key);
        // The spy lives for one pass, so the count of one covers this switch's first change alone.
        QSignalSpy changed(&presenter, &NetworkTabControlsPresenter::changed);
        (presenter.*s.set)(!s.whenMissing);
        EXPECT_EQ(changed.count(), 1);
        // For the alert switch, whose default is on, this expects a stored false; for the three
        // sounds it expects a stored true.
        EXPECT_EQ(defaults->optionalBool(q(s.key)), !s.whenMissing);
        EXPECT_EQ((presenter.*s.get)(), !s.whenMissing);
        relaunch();
        // Read back at the next launch, the others as they were.
        for (const Switch& other : switches)
            EXPECT_EQ((presenter.*other.get)(), &other == &s ? !s.whenMissing : other.whenMissing) << other.key;
        (presenter.*s.set)(s.whenMissing);
        // Going back to the default stores the value instead of removing the key.
        EXPECT_EQ(defaults->optionalBool(q(s.key)), s.whenMissing) << "off is saved too";
    }
}

TEST_F(TabControls, SavedBlocksShowTheBannerUntilAnApplySucceeds) {
    // Written before the launch, because the monitor takes up the saved list when it is made.
    defaults->setStringList(q("netBlockedServers"), {q("203.0.113.7"), q("2001:db8::1")});
    launch();
    presenter.setGeek(true);
    EXPECT_TRUE(presenter.bannerShown()) << "the saved list, not yet in force";
    EXPECT_TRUE(presenter.blockedShown());
    EXPECT_EQ(presenter.blocked(), (QStringList{q("203.0.113.7"), q("2001:db8::1")}));

    // Only passes the message to the apply action. The recorder applies nothing, so the monitor
    // still has its blocks not loaded, which is also what a cancelled prompt leaves behind.
    presenter.blockAgain();
    EXPECT_EQ(calls.list, QStringList{q("apply Blocks are on again.")});
    // A cancelled prompt leaves the monitor as it was: the banner stays.
    EXPECT_TRUE(presenter.bannerShown());
    // The apply succeeded: the addresses now in force, and the banner goes for this run.
    QSignalSpy changed(&presenter, &NetworkTabControlsPresenter::changed);
    // Two changes, two signals: first the shorter list, then the loaded flag that takes the banner
    // away.
    monitor->setBlocked({q("203.0.113.7")});
    monitor->setBlocksLoaded(true);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(presenter.bannerShown());
    EXPECT_EQ(presenter.blocked(), QStringList{q("203.0.113.7")});
    monitor->setTotalDownPerSec(4096);
    EXPECT_EQ(changed.count(), 2) << "a sample that changes nothing shown redraws nothing";
    // The blocks count as loaded from here on, so these checks concern the list alone: it goes
    // when empty, and in Simple mode it stays hidden even with an address in it.
    monitor->setBlocked({});
    EXPECT_FALSE(presenter.blockedShown());
    presenter.setGeek(false);
    monitor->setBlocked({q("203.0.113.7")});
    EXPECT_FALSE(presenter.blockedShown()) << "Simple mode";
}

// The first click comes before any app is listed and has to reach the action without an id; the
// second takes the first listed app.
TEST_F(TabControls, WindowButtons) {
    launch();
    presenter.openInspector();
    monitor->setApps({app("org.mozilla.firefox", "Firefox"), app("org.gnome.Geary", "Geary")});
    presenter.openInspector();
    presenter.openRules();
    EXPECT_EQ(calls.list, (QStringList{q("inspector <none>"), q("inspector org.mozilla.firefox"), q("rules")}));
}

// Left to themselves, the buttons open the app's own inspector and rules windows.
TEST_F(TabControls, WindowButtonsReachTheAppsWindows) {
    launch();
    // Removes the recorder that launch() installed, so the presenter falls back to the shared
    // windows.
    presenter.setActions({});
    QQmlEngine engine;
    engine.addImportPath(q("qrc:/"));
    LinuxCommandTable commands{[] { return std::nullopt; }};
    test::FakeProcessLauncher launcher;
    TraceRoute trace{*monitor, commands, launcher, clock};
    NetworkInspectorWindow inspector({monitor.get(), &trace, &history, &clock, &engine});
    AnswerClient http{[] { return new test::LocalOnlyHttp; }};
    RuleBook book{*defaults, clock, http, dir.file(q("lists"))};
    RulesWindow rules({&book, monitor.get(), &clock});
    // The shared pointers refer to objects on this test's stack. They have to be set before the
    // buttons are used and cleared before the test returns.
    NetworkInspectorWindow::setShared(&inspector);
    RulesWindow::setShared(&rules);

    // Geary is listed first this time, so the monitor's inspected id must follow the list order.
    monitor->setApps({app("org.gnome.Geary", "Geary"), app("org.mozilla.firefox", "Firefox")});
    presenter.openInspector();
    // The window is fetched only after the button was pressed; the assertion guards the calls on
    // it that follow.
    ASSERT_NE(inspector.window(), nullptr);
    EXPECT_TRUE(inspector.window()->isVisible());
    EXPECT_EQ(monitor->inspectedAppID(), q("org.gnome.Geary"));
    presenter.openRules();
    ASSERT_NE(rules.window(), nullptr);
    EXPECT_TRUE(rules.window()->isVisible());

    inspector.window()->close();
    rules.window()->close();
    NetworkInspectorWindow::setShared(nullptr);
    RulesWindow::setShared(nullptr);
}

namespace {

// The tab with two addresses saved as blocked at the last run, not yet in force.
struct TabScene : test::NetworkScene {
    // Replaces the single address of the base scene. The loaded flag is left alone, so in Geek
    // mode the banner shows as well as the list.
    TabScene() { net->setBlocked({q("203.0.113.7"), q("2001:db8::1")}); }
};

} // namespace

// The tab as the menu-bar panel shows it.
TEST(NetworkTabControlsView, TheTabWithBlocksInEveryLook) {
    // Each look gets a fresh scene and harness, so no mode, block or warning carries over from the
    // look before.
    for (const test::Look& look : test::kLooks) {
        SCOPED_TRACE(look.suffix().toStdString());
        TabScene s;
        test::ViewHarness h;
        s.showTabIn(h, look.geek, look.dark);
        ASSERT_NE(h.load(q("MenuPanel.qml")), nullptr) << joined(h.warnings());
        test::settleFrame(h);

        // One list serves both modes: in Geek mode each text must be found, in Simple mode each
        // must be absent.
        for (const char* text : {"Alert when a new app goes online", "Sounds:", "New app", "Blocked", "New server",
                                 "Network Inspector", "Rules", "A restart cleared your blocks.", "Block again",
                                 "Blocked servers", "203.0.113.7", "2001:db8::1"})
            EXPECT_EQ(h.findText(q(text)) != nullptr, look.geek) << text;
        EXPECT_TRUE(test::visibleNamed(h.root(), q("encryptedDNSCard")).isEmpty()) << "no settings profiles here";
        EXPECT_FALSE(QImage(h.screenshot(q("NetworkTab-blocks") + look.suffix())).isNull());
        EXPECT_TRUE(h.warnings().isEmpty()) << joined(h.warnings());
    }
    // The look is set through a static call and would otherwise stay dark for later tests.
    test::ViewHarness::setDark(false);
}

// Clicks in the Geek tab reach the monitor's switches, the windows and the rule book;
// the banner and the list follow the monitor.
TEST(NetworkTabControlsView, ClicksAndWhatFollowsTheMonitor) {
    // The scene is declared before the harness, so the view goes away first and never outlives the
    // model and monitor it is bound to.
    TabScene s;
    AppStorage::shared().setGeekMode(true);
    test::ViewHarness h;
    ASSERT_NE(h.load(q("network/NetworkPanel.qml"), s.props(), QSize(356, 760)), nullptr) << joined(h.warnings());
    Calls calls;
    // Banner, controls and list each have their own presenter, so the recorder has to be set on
    // all three to catch every button.
    const auto presenters = h.root()->findChildren<NetworkTabControlsPresenter*>();
    ASSERT_EQ(presenters.size(), 3) << "controls, banner and list";
    for (NetworkTabControlsPresenter* p : presenters) p->setActions(calls.actions());
    auto* tab = qobject_cast<NetworkPanelPresenter*>(h.root()->property("presenter").value<QObject*>());
    ASSERT_NE(tab, nullptr);
    // Unblocking belongs to the panel's presenter, not to the three above. It is only recorded
    // here, so the address stays in the monitor.
    tab->setActions({{}, {}, [&](const QString& address) { calls.list << q("unblock ") + address; }});
    test::settleFrame(h);

    // The alert switch starts on and the blocked sound starts off, so one click each gives a
    // stored false and a stored true. The new-app sound is not touched, and its key must stay
    // missing.
    test::click(h.findObject(q("alertSwitch")));
    test::click(h.findObject(q("soundBlockedBox")));
    EXPECT_EQ(s.f.defaults.optionalBool(q("netAlertNewApps")), false);
    EXPECT_EQ(s.f.defaults.optionalBool(q("netSoundBlocked")), true);
    EXPECT_FALSE(s.f.defaults.contains(q("netSoundNewApp")));
    EXPECT_TRUE(h.findObject(q("soundBlockedBox"))->property("checked").toBool());
    // Set on the monitor directly, past the view: the box has to follow the monitor and not just
    // remember its own click.
    s.net->setSoundBlocked(false);
    EXPECT_FALSE(h.findObject(q("soundBlockedBox"))->property("checked").toBool()) << "a change made elsewhere";

    test::click(h.findObject(q("inspectorButton")));
    test::click(h.findObject(q("rulesButton")));
    test::click(h.findObject(q("blockAgainButton")));
    test::click(test::itemNamed(h.root(), q("unblock-2001:db8::1")));
    // The order is the order of the clicks. Firefox is the first app in the scene, and the
    // recorded address shows that the button belongs to its own row.
    EXPECT_EQ(calls.list, (QStringList{q("inspector org.mozilla.firefox"), q("rules"),
                                       q("apply Blocks are on again."), q("unblock 2001:db8::1")}));

    // The apply succeeded with one address left: the banner goes, the list follows.
    s.net->setBlocked({q("203.0.113.7")});
    s.net->setBlocksLoaded(true);
    test::settleFrame(h);
    EXPECT_EQ(h.findText(q("A restart cleared your blocks.")), nullptr);
    EXPECT_NE(h.findText(q("203.0.113.7")), nullptr);
    EXPECT_EQ(h.findText(q("2001:db8::1")), nullptr);
    // The text being gone is not enough: a slot that kept its height would leave a gap in the
    // panel.
    EXPECT_DOUBLE_EQ(h.findObject(q("restartBannerSlot"))->height(), 0) << "a hidden banner takes no room";
    s.net->setBlocked({});
    test::settleFrame(h);
    EXPECT_EQ(h.findText(q("Blocked servers")), nullptr);
    EXPECT_DOUBLE_EQ(h.findObject(q("blockListSlot"))->height(), 0) << "nothing left to list takes no room";
    EXPECT_TRUE(h.warnings().isEmpty()) << joined(h.warnings());
}

// Where the system takes settings profiles, the encrypted-DNS card closes the list,
// also with no blocked server above it.
TEST(NetworkTabControlsView, TheEncryptedDNSCardWhereProfilesAreTaken) {
    // The scene, the profiles and the DNS presenter are made once and outlive the harness of each
    // pass, so the card never holds a presenter that is gone.
    TabScene s;
    test::FakeSettingsProfiles profiles;
    EncryptedDNSCardPresenter dns(s.f.defaults, profiles, s.f.dir.path());
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // Needed in each pass, since the one before ended with an empty list.
        s.net->setBlocked({q("203.0.113.7")});
        test::ViewHarness h;
        s.showTabIn(h, true, dark);
        ASSERT_NE(h.load(q("MenuPanel.qml")), nullptr) << joined(h.warnings());
        QQuickItem* card = test::itemNamed(h.root(), q("encryptedDNSCard"));
        ASSERT_NE(card, nullptr);
        EXPECT_FALSE(card->isVisible()) << "the card's own presenter: no profiles on this system";
        // The swap puts the card on the fake profiles; until then it has its own presenter and
        // stays hidden.
        card->setProperty("presenter", QVariant::fromValue<QObject*>(&dns));
        test::settleFrame(h);
        EXPECT_TRUE(card->isVisible());
        QQuickItem* address = h.findText(q("203.0.113.7"));
        ASSERT_NE(address, nullptr);
        // Compares scene positions: the card's top edge must lie at least 6 below the bottom edge
        // of the address. With an address ending at 300, the card may start at 306 or lower.
        EXPECT_GE(card->mapToScene({0, 0}).y(), address->mapToScene({0, address->height()}).y() + 6);
        EXPECT_FALSE(QImage(h.screenshot(q("NetworkTab-dns") + (dark ? q("-dark") : q("-light")))).isNull());
        s.net->setBlocked({});
        test::settleFrame(h);
        EXPECT_EQ(h.findText(q("Blocked servers")), nullptr);
        EXPECT_TRUE(card->isVisible());
        // Unlike the case without profiles, where an empty list brings the slot to zero, the
        // visible card keeps it open.
        EXPECT_GT(h.findObject(q("blockListSlot"))->height(), 0);
        EXPECT_TRUE(h.warnings().isEmpty()) << joined(h.warnings());
    }
    test::ViewHarness::setDark(false);
}
