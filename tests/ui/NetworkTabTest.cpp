/*
 * Checks the Network tab without loading its QML, from the wording of a row up to how often the
 * network is sampled. The first tests call plain text and blocking functions, the latter against a
 * book that records its calls. The rest share a fixture in which samples are put into a monitor by
 * hand and come out as rows of the presenter's list models. Clicks and block requests leave the
 * presenter through callbacks that only note them, so a row turns blocked only when the test tells
 * the monitor.
 */
#include "network/NetworkMonitor.h"
#include "network/RuleBook.h"
#include "network/TrafficHistory.h"
#include "network/TraceRoute.h"
#include "platform/Defaults.h"
#include "platform/linux/LinuxCommandTable.h"
#include "support/FakeClock.h"
#include "support/FakeProcessLauncher.h"
#include "HeldNetwork.h"
#include "RecordingBook.h"
#include "platform/ServerAnswers.h"
#include "support/LocalOnlyHttp.h"
#include "support/TempDir.h"
#include "support/TestText.h"
#include "ui/KeyedListModel.h"
#include "ui/PanelComponents.h"
#include "ui/network/NetworkBlocking.h"
#include "ui/network/NetworkInspectorWindow.h"
#include "ui/network/NetworkPanelPresenter.h"
#include "ui/network/NetworkTabText.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tavimo;
namespace nt = network_tab;

namespace {

// The host has three states: absent, empty (a lookup that found no name) or a name. Protocol and
// port are fixed, so the expected details differ only by address and state.
NetConnection connection(const char* ip, std::optional<const char*> host, const char* state) {
    NetConnection c{q(ip), 443, q("TCP"), q(state), std::nullopt};
    if (host) c.host = q(*host);
    return c;
}

using test::RecordingBook;

} // namespace

TEST(NetworkTabText, ConnectionRows) {
    struct Case {
        NetConnection c;
        const char* title;
        const char* detail;
    };
    const std::vector<Case> cases{
        {connection("203.0.113.7", "example-host", "ESTABLISHED"), "example-host", "203.0.113.7 · TCP port 443 · established"},
        {connection("203.0.113.7", std::nullopt, "ESTABLISHED"), "203.0.113.7", "TCP port 443 · established"},
        {connection("203.0.113.7", std::nullopt, ""), "203.0.113.7", "TCP port 443"},
        // A reverse lookup that found no name leaves the address as the title.
        {connection("2001:db8::1", "", "SYN_SENT"), "2001:db8::1", "TCP port 443 · syn_sent"},
    };
    // The address is shown once: with a host it opens the detail, without one it is the title and
    // the detail starts at the protocol. An empty state drops its separator too.
    for (const Case& c : cases) {
        EXPECT_EQ(nt::connectionTitle(c.c), q(c.title));
        EXPECT_EQ(nt::connectionDetail(c.c), q(c.detail));
    }
}

TEST(NetworkTabText, RowTextsAndListHeight) {
    // The second argument names whose connections can't be read and goes into the sentence as it
    // stands. It matters for the proc: ids here, while Firefox, an app id, gets the plain sentence
    // although a group is passed.
    EXPECT_EQ(nt::noConnectionsText(q("proc:mdnsd"), q("macOS services")), q("Server addresses of macOS services aren't shown."));
    EXPECT_EQ(nt::noConnectionsText(q("proc:cupsd"), q("other users' processes")),
              q("Server addresses of other users' processes aren't shown."));
    EXPECT_EQ(nt::noConnectionsText(q("org.mozilla.firefox"), q("other users' processes")), q("No open connections right now."));
    // As root every process's connections are read, and blocking asks for no password.
    EXPECT_EQ(nt::noConnectionsText(q("proc:cupsd"), QString()), q("No open connections right now."));
    EXPECT_EQ(nt::blockTip(true, true), q("Let this Mac talk to this server again (asks for your password)"));
    EXPECT_EQ(nt::blockTip(true, false), q("Let this Mac talk to this server again"));
    EXPECT_EQ(nt::blockTip(false, true), q("Stop this Mac from talking to this server, for every app (asks for your "
                                           "password). Lasts until the Mac restarts."));
    EXPECT_EQ(nt::blockTip(false, false),
              q("Stop this Mac from talking to this server, for every app. Lasts until the Mac restarts."));
    EXPECT_EQ(nt::emptyListText(), q("Watching for network use…"));
    // Amounts are counted in thousands here, 1,200,000 bytes giving 1.2 MB. The German locale
    // shapes the time as 09:05 but leaves the decimal point, which German would write as a comma.
    EXPECT_EQ(nt::summaryLine(QTime(9, 5), 1'200'000, 300'000, QLocale(QLocale::German, QLocale::Germany)),
              q("Since 09:05: ↓ 1.2 MB · ↑ 300 KB"));
    EXPECT_EQ(nt::rowTip(true, q("Firefox")), q("Open in Network Inspector"));
    EXPECT_EQ(nt::rowTip(false, q("Firefox")), q("Firefox"));
    EXPECT_EQ(nt::disclosureTip(false), q("Quick look here"));
    EXPECT_EQ(nt::disclosureLabel(true), q("Hide connections"));
    // The panel's list: 380 points on an 800-point screen, the 140-point minimum on 500.
    EXPECT_DOUBLE_EQ(fittedPanelHeight(400, 420, 800.0), 380);
    // 500 - 420 leaves 80 points, under the minimum, so the result is raised to 140.
    EXPECT_DOUBLE_EQ(fittedPanelHeight(400, 420, 500.0), 140);
}

TEST(NetworkBlocking, BlockChecksTheAddressThenAppliesUnblockAlwaysApplies) {
    struct Case {
        QString address;
        QStringList calls;
    };
    // An empty call list marks a refused address: one with a zone after %, an empty one, one of 46
    // characters, and a host name. The length limit lies right below that, as 45 hex digits are
    // taken.
    const std::vector<Case> cases{
        {q("fe80::1%en0"), {}},
        {q(""), {}},
        {QString(46, u'1'), {}},
        {q("example.com"), {}},
        {QString(45, u'a'), {q("addRule ") + QString(45, u'a') + q(" | Blocked from the Network Inspector | deny"),
                             q("apply Blocked ") + QString(45, u'a') + q(".")}},
        {q("2001:db8::1"), {q("addRule 2001:db8::1 | Blocked from the Network Inspector | deny"),
                            q("apply Blocked 2001:db8::1.")}},
        {q("203.0.113.7"), {q("addRule 203.0.113.7 | Blocked from the Network Inspector | deny"),
                            q("apply Blocked 203.0.113.7.")}},
    };
    for (const Case& c : cases) {
        RecordingBook book;
        // The result has to agree with the calls, and a refusal leaves the book untouched.
        // Comparing whole lists also fixes the order, rule first and apply second.
        EXPECT_EQ(network_blocking::blockAddress(book, c.address), !c.calls.isEmpty()) << c.address.toStdString();
        EXPECT_EQ(book.calls, c.calls) << c.address.toStdString();
    }
    RecordingBook book;
    network_blocking::unblockAddress(book, q("2001:db8::1"));
    EXPECT_EQ(book.calls, (QStringList{q("unblock 2001:db8::1"), q("apply Unblocked 2001:db8::1.")}));
}

namespace {

// A monitor over a fake traffic source whose passes are held until the test runs them.
struct TabTest : ::testing::Test {
    // The order of these members matters. C++ builds them from top to bottom and destroys them in
    // reverse, and later ones are given earlier ones: the monitor gets the clock, the history and
    // the book, and the presenter gets the monitor.
    test::TempDir dir;
    Defaults defaults{dir.file(QStringLiteral("defaults.ini"))};
    test::FakeClock clock;
    AnswerClient http{[] { return new test::LocalOnlyHttp; }};
    RuleBook book{defaults, clock, http, dir.file(QStringLiteral("lists"))};
    test::HeldQueues saves;
    TrafficHistory history{clock, dir.file(QStringLiteral("traffic.json")), saves.queues()};
    test::HeldNetwork network;
    test::HeldQueues& held = network.held;
    std::unique_ptr<NetworkMonitor> monitor = network.make(defaults, clock, history, &book);
    NetworkPanelPresenter presenter;
    QStringList opened;
    QStringList blocks;

    TabTest() {
        presenter.setNet(monitor.get());
        presenter.setActions({[this](const QString& id) { opened << id; },
                              [this](const QString& a) { blocks << q("block ") + a; },
                              [this](const QString& a) { blocks << q("unblock ") + a; }});
    }
    static NetApp app(const char* id, const char* name, double down, std::vector<NetConnection> list = {}) {
        NetApp a;
        a.id = q(id);
        a.name = q(name);
        a.downPerSec = down;
        a.connections = std::move(list);
        return a;
    }
    QVariant appValue(const char* id, const char* role) const { return presenter.apps().value(q(id), q(role)); }
};

} // namespace

TEST_F(TabTest, RowsUpdateInPlaceByTheirIDs) {
    monitor->setApps({app("org.mozilla.firefox", "Firefox", 2048), app("proc:curl", "curl", 0)});
    KeyedListModel& rows = presenter.apps();
    ASSERT_EQ(rows.count(), 2);
    EXPECT_EQ(appValue("org.mozilla.firefox", "downText"), q("↓ 2 KB/s"));
    EXPECT_EQ(appValue("proc:curl", "iconSource"), q("")) << "a process shows the gear";
    EXPECT_EQ(appValue("proc:curl", "tip"), q("curl")) << "Simple mode: the name";

    // The spies start after the first sample, so they count only what later ones do. They are
    // never cleared, which makes each count a running total.
    QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&rows, &QAbstractItemModel::rowsMoved);
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
    // The next sample: curl is busier now, Firefox slower.
    monitor->setApps({app("proc:curl", "curl", 4096), app("org.mozilla.firefox", "Firefox", 1024)});
    // Swapping two known rows must not remove and insert them again: one move is enough, and each
    // row reports one change because its rate differs (0 to 4096 and 2048 to 1024).
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(rows.rows()[0].key, q("proc:curl"));
    // Firefox leaves the list and curl keeps its rate, so only the removal is new and the change
    // count stays at 2.
    monitor->setApps({app("proc:curl", "curl", 4096)});
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(changed.count(), 2) << "an unchanged row is left alone";
}

TEST_F(TabTest, GeekDetailsConnectionsAndBlockedRows) {
    monitor->setApps({app("org.mozilla.firefox", "Firefox", 0,
                          {connection("203.0.113.7", "example-host", "ESTABLISHED"),
                           connection("2001:db8::1", std::nullopt, "")}),
                      app("proc:mdnsd", "mdnsd", 0)});
    // Rows can be opened in Simple mode, but that is only remembered. The details need Geek mode
    // as well, so until setGeek(true) there is no connection list and activate opens nothing.
    presenter.toggleExpanded(q("org.mozilla.firefox"));
    presenter.toggleExpanded(q("proc:mdnsd"));
    EXPECT_FALSE(appValue("org.mozilla.firefox", "details").toBool()) << "Simple mode shows no details";
    EXPECT_EQ(presenter.connections(q("org.mozilla.firefox")), nullptr);
    presenter.activate(q("org.mozilla.firefox"));
    EXPECT_TRUE(opened.isEmpty()) << "Simple mode: a click does nothing";

    presenter.setGeek(true);
    EXPECT_TRUE(appValue("org.mozilla.firefox", "details").toBool());
    EXPECT_EQ(appValue("org.mozilla.firefox", "tip"), q("Open in Network Inspector"));
    EXPECT_EQ(appValue("proc:mdnsd", "emptyText"), q("Server addresses of other users' processes aren't shown."));
    EXPECT_EQ(appValue("org.mozilla.firefox", "emptyText"), q(""));
    EXPECT_TRUE(appValue("org.mozilla.firefox", "summary").toString().startsWith(q("Since ")));
    KeyedListModel* list = presenter.connections(q("org.mozilla.firefox"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    // Connection rows are keyed by protocol, address and port. The host is not part of the key,
    // although it is the title.
    const QString first = q("TCP 203.0.113.7:443");
    EXPECT_EQ(list->value(first, q("title")), q("example-host"));
    EXPECT_EQ(list->value(first, q("buttonTitle")), q("Block"));
    presenter.activate(q("org.mozilla.firefox"));
    EXPECT_EQ(opened, QStringList{q("org.mozilla.firefox")});

    presenter.block(q("203.0.113.7"));
    EXPECT_EQ(blocks, QStringList{q("block 203.0.113.7")});
    EXPECT_FALSE(list->value(first, q("blocked")).toBool()) << "only a successful apply changes the row";
    // Plays the part of an apply that succeeded. The new set reaches the open rows without another
    // sample, and the list pointer taken earlier must still be the one in use.
    monitor->setBlocked({q("203.0.113.7")});
    EXPECT_TRUE(list->value(first, q("blocked")).toBool());
    EXPECT_EQ(list->value(first, q("buttonTitle")), q("Unblock"));
    EXPECT_EQ(presenter.connections(q("org.mozilla.firefox")), list) << "the same rows, changed in place";

    presenter.setGeek(false);
    EXPECT_EQ(presenter.connections(q("org.mozilla.firefox")), nullptr);
    presenter.setGeek(true);
    EXPECT_TRUE(appValue("org.mozilla.firefox", "expanded").toBool()) << "open rows survive the mode switch";
}

TEST_F(TabTest, CadenceFollowsTheTabAndTheInspector) {
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    LinuxCommandTable commands{[] { return std::nullopt; }};
    test::FakeProcessLauncher launcher;
    TraceRoute trace{*monitor, commands, launcher, clock};
    NetworkInspectorWindow inspector({monitor.get(), &trace, &history, &clock, &engine});
    monitor->startTimer(10);
    enum Step { tabShown, tabHidden, inspectorShown, inspectorClosed };
    struct Case {
        const char* what;
        Step step;
        int interval;  // ms; 0: the timer stays
        bool pass;
    };
    // One continuous story: each step starts from the state the last one left, so the rows can't
    // be reordered. The first viewer to appear brings the 2000 ms timer and an immediate pass. A
    // second viewer, or one of two leaving, changes nothing, and the last to go brings back 10000
    // ms without a pass.
    const std::vector<Case> cases{
        {"tab shown", tabShown, 2000, true},
        {"inspector opened too", inspectorShown, 0, false},
        {"tab hidden, inspector open", tabHidden, 0, false},
        {"inspector closed, tab hidden", inspectorClosed, 10000, false},
        {"inspector alone", inspectorShown, 2000, true},
        {"inspector shown again", inspectorShown, 0, false},
        {"tab shown beside it", tabShown, 0, false},
        {"inspector closed, tab shown", inspectorClosed, 0, false},
        {"tab hidden", tabHidden, 10000, false},
    };
    for (const Case& c : cases) {
        QTimer* before = monitor->timer();
        // A change of rate is expected to replace the timer, not adjust it, so the old timer's
        // destruction is what tells the two outcomes apart.
        QSignalSpy replaced(before, &QObject::destroyed);
        const std::int64_t passes = monitor->tickCount();
        switch (c.step) {
        case tabShown: presenter.appeared(); break;
        case tabHidden: presenter.disappeared(); break;
        case inspectorShown: inspector.show(); break;
        case inspectorClosed: inspector.window()->close(); break;
        }
        EXPECT_EQ(replaced.count(), c.interval ? 1 : 0) << c.what;
        // The old timer is read only when the case expects it to have stayed. After a replacement
        // it is already destroyed, and the pointer would dangle.
        EXPECT_EQ(monitor->timer()->interval(), c.interval ? c.interval : before->interval()) << c.what;
        EXPECT_EQ(monitor->tickCount() - passes, c.pass ? 1 : 0) << c.what;
        // Runs the pass this step may have queued, so none is still waiting when the next step
        // counts.
        held.drain();
    }
}
