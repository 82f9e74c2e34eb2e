/*
 * Tests how the monitor finds names for server addresses and details for processes when the
 * reading is done outside the calling code. The fixture gives the monitor queues that only store
 * their work in one list, so a test asks first, checks what is shown while the answer is open,
 * then calls runHeld and checks the outcome. The name table is read when the held work runs, so a
 * test may fill it after the request. Two tests call reverseLookup and readProcessDetails
 * directly, with no monitor and no queue.
 */
#include "network/NetworkMonitor.h"
#include "platform/Defaults.h"
#include "support/FakeClock.h"
#include "support/FakeProcessIdentity.h"
#include "support/ImmediateQueues.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace tavimo;

namespace {

// Name lookups and background reads are held until the test runs them.
struct NamesTest : ::testing::Test {
    // dir stands before defaults because members are built in this order and defaults takes its
    // file path from dir.
    test::TempDir dir;
    Defaults defaults{dir.file(QStringLiteral("defaults.ini"))};
    test::FakeClock clock;
    test::FakeProcessIdentity processes;
    std::vector<std::function<void()>> held;
    QStringList asked;
    std::map<QString, QString> names;

    NetworkMonitor::Lookups lookups() {
        NetworkMonitor::Lookups l;
        l.queues = test::immediateQueues();
        // Background work and name work go into the same list, so held.size() counts both kinds.
        // The lambdas keep a pointer to the fixture, which outlives a monitor made inside a test
        // body.
        l.queues.background = [this](std::function<void()> work) { held.push_back(std::move(work)); };
        l.nameQueue = [this](std::function<void()> work) { held.push_back(std::move(work)); };
        l.reverseLookup = [this](const QString& address) -> std::optional<QString> {
            // Noted before the table is searched, so an address without a name counts as asked
            // too.
            asked.append(address);
            const auto it = names.find(address);
            return it == names.end() ? std::nullopt : std::optional<QString>(it->second);
        };
        l.processes = &processes;
        return l;
    }
    void runHeld() {
        // The list is taken out before anything runs. Work that queues more work then appends to
        // the emptied member and not to the vector this loop walks, and it waits for the next
        // call.
        auto work = std::move(held);
        held.clear();
        for (auto& w : work) w();
    }
};

QStringList addresses(int count) {
    QStringList list;
    for (int i = 0; i < count; ++i) list.append(QStringLiteral("203.0.113.%1").arg(i));
    return list;
}

} // namespace

TEST_F(NamesTest, TheReverseNameComesFirstAndAnAddressWithoutOneShowsNoName) {
    NetworkMonitor monitor(defaults, clock, lookups());
    names = {{QStringLiteral("192.0.2.1"), QStringLiteral("dns.example")}};
    monitor.resolveNames({QStringLiteral("192.0.2.1"), QStringLiteral("192.0.2.2")});
    runHeld();
    ServerInfo withHost;
    withHost.hostname = QStringLiteral("geo.example");
    ServerInfo emptyHost;
    // A host name set to an empty string must show no name, just like the one left as it is in
    // ServerInfo{} below.
    emptyHost.hostname = QString();
    monitor.setServerInfo({{QStringLiteral("192.0.2.1"), withHost},
                           {QStringLiteral("192.0.2.2"), withHost},
                           {QStringLiteral("192.0.2.3"), withHost},
                           {QStringLiteral("192.0.2.4"), emptyHost},
                           {QStringLiteral("192.0.2.5"), ServerInfo{}}});

    struct Case {
        const char* ip;
        std::optional<QString> shown;
    };
    for (const Case& c : std::vector<Case>{
             {"192.0.2.1", QStringLiteral("dns.example")},  // reverse name over the place's
             {"192.0.2.2", std::nullopt},                    // looked up, no name: the place's name is not used
             {"192.0.2.3", QStringLiteral("geo.example")},  // not looked up yet
             {"192.0.2.4", std::nullopt},
             {"192.0.2.5", std::nullopt},
             {"192.0.2.6", std::nullopt},
         })
        EXPECT_EQ(monitor.displayName(QString::fromLatin1(c.ip)), c.shown) << c.ip;
}

TEST_F(NamesTest, ResolvesFortyNewAddressesPerCallAndEachAddressOnce) {
    NetworkMonitor monitor(defaults, clock, lookups());
    const QStringList hundred = addresses(100);

    // The list has 110 entries, ten of them repeats, and 40 are taken. The next call skips those
    // still in flight and takes 40 others, which makes 80.
    monitor.resolveNames(hundred + hundred.mid(0, 10));
    ASSERT_EQ(monitor.lookingUp().size(), 40u);
    const std::set<QString> first = monitor.lookingUp();
    monitor.resolveNames(hundred);
    ASSERT_EQ(monitor.lookingUp().size(), 80u);
    EXPECT_EQ(held.size(), 2u);  // one batch per call
    for (const QString& address : first) EXPECT_TRUE(monitor.lookingUp().count(address));

    // Only the 50 even addresses get a name, so of the 80 looked up at least 30 have one and at
    // least 30 have none.
    for (int i = 0; i < 100; i += 2) names[hundred[i]] = QStringLiteral("host-%1.example").arg(i);
    runHeld();
    EXPECT_TRUE(monitor.lookingUp().empty());
    EXPECT_EQ(monitor.hostNames().size(), 80u);
    EXPECT_EQ(asked.size(), 80);
    // 80 questions about 80 different addresses mean that none was asked twice.
    EXPECT_EQ(QSet<QString>(asked.begin(), asked.end()).size(), 80);
    for (const auto& [address, name] : monitor.hostNames()) {
        const auto named = names.find(address);
        // An address without a name still gets an entry, with an empty string, and the later calls
        // do not ask for it again.
        EXPECT_EQ(name, named == names.end() ? QString() : named->second) << address.toStdString();
    }

    // 20 of the 100 are left. Once they are done a further call has nothing to look up and must
    // not queue an empty batch.
    monitor.resolveNames(hundred);
    EXPECT_EQ(monitor.lookingUp().size(), 20u);
    runHeld();
    EXPECT_EQ(monitor.hostNames().size(), 100u);
    monitor.resolveNames(hundred);
    EXPECT_TRUE(held.empty());
}

TEST(ReverseLookup, NamesANumericAddressAndLooksNoNameUp) {
    EXPECT_EQ(reverseLookup(QStringLiteral("127.0.0.1")), QStringLiteral("localhost"));  // from /etc/hosts
    EXPECT_EQ(reverseLookup(QStringLiteral("localhost")), std::nullopt);  // a name is no numeric address
    EXPECT_EQ(reverseLookup(QStringLiteral("")), std::nullopt);
    EXPECT_EQ(reverseLookup(QStringLiteral("300.1.2.3")), std::nullopt);
}

TEST_F(NamesTest, ProcessDetailsAreReadOnceInTheBackgroundBehindAPlaceholder) {
    processes.locations[42] = QStringLiteral("/opt/Editor/editor");
    processes.users[42] = QStringLiteral("alice");
    processes.signatures[QStringLiteral("/opt/Editor/editor")] =
        CodeSignature{QStringLiteral("org.example.editor"), QStringLiteral("TEAM123"), QStringLiteral("Developer ID")};
    NetworkMonitor monitor(defaults, clock, lookups());
    NetApp app;
    app.id = QStringLiteral("org.example.Editor");
    app.pid = 42;

    monitor.requestProcessDetails(app);
    ASSERT_EQ(monitor.processDetails().count(app.id), 1u);
    // The placeholder is stored at once under the app's id: an ellipsis as the path and the other
    // four fields empty. A second request finds it and queues nothing, so one read stays in the
    // list.
    EXPECT_EQ(monitor.processDetails().at(app.id), (ProcessDetails{QStringLiteral("\u2026"), {}, {}, {}, {}}));
    monitor.requestProcessDetails(app);
    EXPECT_EQ(held.size(), 1u);

    runHeld();
    // The path comes first, then the three parts of the signature found under that path, then the
    // user.
    EXPECT_EQ(monitor.processDetails().at(app.id),
              (ProcessDetails{QStringLiteral("/opt/Editor/editor"), QStringLiteral("org.example.editor"),
                              QStringLiteral("TEAM123"), QStringLiteral("Developer ID"), QStringLiteral("alice")}));
    monitor.requestProcessDetails(app);
    EXPECT_TRUE(held.empty());
}

TEST_F(NamesTest, AnUnreadablePathIsUnknownAndNoSignatureIsAsked) {
    processes.users[7] = QStringLiteral("root");
    // The user is found by process number and needs no path, so it is filled in even here. Process
    // 8 has neither.
    EXPECT_EQ(NetworkMonitor::readProcessDetails(7, processes),
              (ProcessDetails{QStringLiteral("Unknown"), {}, {}, {}, QStringLiteral("root")}));
    EXPECT_EQ(NetworkMonitor::readProcessDetails(8, processes), (ProcessDetails{QStringLiteral("Unknown"), {}, {}, {}, {}}));
    EXPECT_TRUE(processes.signatureAsked.isEmpty());
}
