/*
 * Checks how network traffic is charged to processes. A socket table gives the bytes of each
 * socket by inode, the links under /proc/PID/fd tell which process holds that inode, and
 * LinuxTrafficSource joins the two and keeps a process's total when its sockets close. The fixture
 * tests drive this with a fake socket table, fake processes, a fake clock and a tree of links.
 * Open files are looked through again only after rescanSeconds, so a test must advance the clock
 * before a new socket can find its owner. The live tests at the end use the kernel's tables and
 * real loopback sockets.
 */
#include "platform/linux/InetDiagSocketTable.h"
#include "platform/linux/LinuxFiles.h"
#include "platform/linux/LinuxProcessSource.h"
#include "platform/linux/LinuxProcessTable.h"
#include "platform/linux/LinuxTrafficSource.h"
#include "platform/linux/ProcessDescriptors.h"
#include "support/FakeClock.h"
#include "support/FakeProcessSource.h"
#include "support/FakeSocketTable.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavimo;
using test::FakeSocketTable;

namespace {

// The user the source works for. Sockets of another user, such as the one with user 0 below, are
// left out.
constexpr std::uint32_t me = 1000;

// A process table with a /proc tree of open files beside it.
struct TrafficTest : ::testing::Test {
    // Members are built from top to bottom and destroyed in reverse, so what the source is given
    // must stay declared above it.
    test::TempDir proc;
    test::FakeProcessSource processes;
    test::FakeClock clock;
    FakeSocketTable table;
    std::map<std::int32_t, std::uint64_t> cpu;  // a process without one is read at every rescan
    // The last argument tells a process's CPU time, by which a rescan decides whether the process
    // ran since it was last looked at. It reads the map at each call, so a test can change a value
    // between readings.
    LinuxTrafficSource source{table, processes, clock, proc.path(), me, [this](std::int32_t pid) {
                                  const auto it = cpu.find(pid);
                                  return it == cpu.end() ? std::nullopt : std::optional<std::uint64_t>(it->second);
                              }};
    // Shared by all processes and never reset, so a second hold() for the same pid cannot meet a
    // link name that is already taken.
    int nextFd = 3;

    // The process holds these socket inodes among its open files.
    void hold(std::int32_t pid, const char* exe, std::initializer_list<std::uint32_t> inodes) {
        // Only the first call for a pid adds the process, so later calls may pass an empty path.
        // After end() the next call adds it anew.
        if (!processes.entries.count(pid)) processes.add(pid, exe);
        const QString folder = proc.file(QString::number(pid) + "/fd");
        QDir().mkpath(folder);
        for (const std::uint32_t inode : inodes) {
            // A link whose target does not exist. Its text has the form that /proc shows for an
            // open socket.
            const QByteArray link = (folder + '/' + QString::number(nextFd++)).toLocal8Bit();
            ASSERT_EQ(symlink(("socket:[" + std::to_string(inode) + "]").c_str(), link.constData()), 0);
        }
    }
    // Takes away the process and its open files but leaves the socket table as it is, so a test
    // has to clear that itself.
    void end(std::int32_t pid) {
        processes.remove(pid);
        QDir(proc.file(QString::number(pid))).removeRecursively();
    }
    // Dereferencing is fine here because a part that was asked for is always filled in, even if it
    // is empty.
    TrafficSource::AppBytes bytes() { return *source.read({.appBytes = true}).appBytes; }
    TrafficSource::Reading all() { return source.read({.appBytes = true, .connections = true, .flows = true}); }
};

SocketConnection tcp(const char* ip, std::int64_t port, const char* state) { return {ip, port, "TCP", state}; }

} // namespace

TEST_F(TrafficTest, TablesFollowTheSocketTable) {
    hold(100, "/usr/lib/firefox/firefox", {11, 12, 13, 14, 15, 16, 17, 18});
    hold(200, "/usr/bin/curl", {21, 22});
    hold(300, "/usr/sbin/sshd", {31});
    table.sockets = {
        FakeSocketTable::tcp(11, "93.184.216.34", 443, 500, 70),
        FakeSocketTable::tcp(12, "93.184.216.34", 443, 300, 30),   // a second connection to the same server
        FakeSocketTable::tcp(13, "", 0, 0, 0, 10),                  // listening
        FakeSocketTable::udp(14, "192.0.2.53", 53),
        FakeSocketTable::tcp(15, "127.0.0.1", 5000, 9, 9),          // loopback: counted, but no flow or connection
        FakeSocketTable::tcp(16, "fe80::2", 22, 1, 2),              // link-local: a flow, no connection
        FakeSocketTable::tcp(17, "::ffff:198.51.100.7", 80, 4, 5),  // IPv4 over IPv6
        FakeSocketTable::udp(18, "", 0),                            // unconnected
        FakeSocketTable::tcp(21, "2001:db8::1", 443, 0, 0, 2),
        FakeSocketTable::udp(22, "2001:db8::53", 53),
        FakeSocketTable::tcp(31, "203.0.113.9", 22, 50, 50, 1, 0),  // another user's: left out
        FakeSocketTable::tcp(0, "203.0.113.10", 80, 60, 60),        // no longer held by any process
        FakeSocketTable::tcp(99, "203.0.113.11", 80, 70, 70),       // held by no process we can read
    };
    const TrafficSource::Reading r = all();

    // For firefox 500 + 300 + 9 + 1 + 4 = 814 down and 70 + 30 + 9 + 2 + 5 = 116 up. curl is
    // listed although it has moved nothing yet.
    const TrafficSource::AppBytes expectedBytes = {{100, {"firefox", 814, 116}}, {200, {"curl", 0, 0}}};
    EXPECT_EQ(r.appBytes, expectedBytes);
    // The key is the pid and the peer's address without the port, so the two connections to one
    // server join as 500 + 300 = 800 and 70 + 30 = 100. UDP sockets make no flow.
    const TrafficSource::Flows expectedFlows = {
        {"100 93.184.216.34", {100, "93.184.216.34", 800, 100}},
        {"100 fe80::2", {100, "fe80::2", 1, 2}},
        {"100 198.51.100.7", {100, "198.51.100.7", 4, 5}},
        {"200 2001:db8::1", {200, "2001:db8::1", 0, 0}},
    };
    EXPECT_EQ(r.flows, expectedFlows);
    // The two sockets to the same address and port show as one connection. UDP with a known peer
    // appears without a state, while listening and unconnected sockets are absent.
    const TrafficSource::Connections expectedConnections = {
        {100, {tcp("93.184.216.34", 443, "ESTABLISHED"), {"192.0.2.53", 53, "UDP", ""}, tcp("198.51.100.7", 80, "ESTABLISHED")}},
        {200, {tcp("2001:db8::1", 443, "SYN_SENT"), {"2001:db8::53", 53, "UDP", ""}}},
    };
    EXPECT_EQ(r.connections, expectedConnections);

    // Only what was asked for is handed over.
    const TrafficSource::Reading some = source.read({.flows = true});
    EXPECT_FALSE(some.appBytes || some.connections);
    EXPECT_EQ(some.flows, expectedFlows);
}

TEST_F(TrafficTest, AClosedSocketKeepsItsBytesWithItsProcess) {
    hold(100, "/usr/lib/firefox/firefox", {11, 12});
    table.sockets = {FakeSocketTable::tcp(11, "93.184.216.34", 443, 500, 70),
                     FakeSocketTable::tcp(12, "93.184.216.34", 443, 300, 30)};
    all();

    // 12 closes; 11 moves on.
    table.sockets = {FakeSocketTable::tcp(11, "93.184.216.34", 443, 600, 80)};
    TrafficSource::Reading r = all();
    // Socket 12 stays at its last seen 300 and 30 while 11 has grown to 600 and 80, which makes
    // 900 and 110.
    EXPECT_EQ(r.appBytes->at(100), (ProcessTraffic{"firefox", 900, 110}));
    // The flow keeps the closed socket's share as long as another socket to that server is open.
    EXPECT_EQ(r.flows->at("100 93.184.216.34"), (FlowTraffic{100, "93.184.216.34", 900, 110}));

    // With no socket left to that server its flow ends; the process keeps every byte.
    table.sockets.clear();
    r = all();
    EXPECT_EQ(r.appBytes->at(100), (ProcessTraffic{"firefox", 900, 110}));
    EXPECT_TRUE(r.flows->empty());

    // A new connection to the same server is a new flow of its own bytes.
    hold(100, "", {13});
    table.sockets = {FakeSocketTable::tcp(13, "93.184.216.34", 443, 5, 6)};
    // Inode 13 is new, and without this step it would have no owner yet.
    clock.advance(LinuxTrafficSource::rescanSeconds);
    r = all();
    // The 900 and 110 kept from the closed sockets plus the new 5 and 6.
    EXPECT_EQ(r.appBytes->at(100), (ProcessTraffic{"firefox", 905, 116}));
    EXPECT_EQ(r.flows->at("100 93.184.216.34"), (FlowTraffic{100, "93.184.216.34", 5, 6}));

    // The ended process is gone, and a new process under its id starts from nothing.
    end(100);
    table.sockets.clear();
    EXPECT_TRUE(bytes().empty());
    hold(100, "/usr/bin/wget", {14});
    // The start time is what makes this another process than the earlier one with pid 100.
    processes.entries.at(100).info->startTime = 2;
    table.sockets = {FakeSocketTable::tcp(14, "93.184.216.34", 443, 7, 8)};
    clock.advance(LinuxTrafficSource::rescanSeconds);
    EXPECT_EQ(bytes(), (TrafficSource::AppBytes{{100, {"wget", 7, 8}}}));
}

TEST_F(TrafficTest, ARescanReadsTheOpenFilesOnlyOfProcessesThatRan) {
    hold(100, "/usr/bin/curl", {11});
    // With a known CPU time the process can be passed over at a rescan. Without an entry here it
    // would be read each time.
    cpu[100] = 5000;
    table.sockets = {FakeSocketTable::tcp(11, "93.184.216.34", 443, 500, 70)};
    EXPECT_EQ(bytes().at(100).down, 500u);

    // Only a process that ran can have opened a socket; the fixture lets one appear
    // without running to show that the process is not read again.
    hold(100, "", {12});
    table.sockets.push_back(FakeSocketTable::tcp(12, "93.184.216.34", 443, 20, 2));
    clock.advance(LinuxTrafficSource::rescanSeconds);
    // The rescan did take place, but pid 100 still shows 5000, so its links were not read and
    // inode 12 has no owner.
    EXPECT_EQ(bytes().at(100).down, 500u);
    // It runs and opens another: the rescan that one asks for reads it again.
    cpu[100] = 5001;
    hold(100, "", {13});
    table.sockets.push_back(FakeSocketTable::tcp(13, "93.184.216.34", 443, 3, 1));
    clock.advance(LinuxTrafficSource::rescanSeconds);
    // Reading the links again finds both new sockets, not only the one that asked for it: 500 + 20
    // + 3 = 523.
    EXPECT_EQ(bytes().at(100).down, 523u) << "read again once it ran";
}

TEST_F(TrafficTest, ASocketNoProcessHoldsAsksForOneRescanOnly) {
    hold(100, "/usr/bin/curl", {11});
    table.sockets = {FakeSocketTable::tcp(11, "192.0.2.1", 443, 10, 10),
                     FakeSocketTable::tcp(99, "192.0.2.9", 443, 5, 5)};  // another namespace's
    // Counts how often a CPU time is asked for. A rescan asks and a plain reading does not, so an
    // unchanged count means that no rescan took place.
    int looks = 0;
    LinuxTrafficSource counted(table, processes, clock, proc.path(), me, [&](std::int32_t) {
        ++looks;
        return std::optional<std::uint64_t>(1);
    });
    // The clock moves a full interval before each reading, so the time limit is never the reason
    // for a missing rescan.
    const auto read = [&] {
        clock.advance(LinuxTrafficSource::rescanSeconds);
        return *counted.read({.appBytes = true}).appBytes;
    };
    EXPECT_EQ(read().at(100).down, 10u);
    const int first = looks;
    EXPECT_GT(first, 0);
    // Inode 99 is in the table at each of these readings and still has no owner. It has had its
    // one rescan and must not cause another.
    for (int i = 0; i < 3; ++i) read();
    EXPECT_EQ(looks, first) << "the unplaced socket asked again";

    // One that shows later still gets its rescan, and the next reading none.
    hold(200, "/usr/bin/wget", {21});
    table.sockets.push_back(FakeSocketTable::tcp(21, "192.0.2.2", 443, 20, 20));
    EXPECT_EQ(read().at(200), (ProcessTraffic{"wget", 20, 20}));
    const int second = looks;
    EXPECT_GT(second, first);
    read();
    EXPECT_EQ(looks, second);
}

TEST_F(TrafficTest, APidReusedBeforeItsSocketsCloseStartsFromNothing) {
    hold(100, "/usr/bin/curl", {11});
    table.sockets = {FakeSocketTable::tcp(11, "93.184.216.34", 443, 500, 70)};
    bytes();
    table.sockets.clear();
    EXPECT_EQ(bytes().at(100).down, 500u);
    // Pid 100 is not missing at any reading, and no new socket calls for a rescan. Only the
    // changed start time keeps the 500 bytes from passing to the new program.
    processes.entries.at(100).info->startTime = 2;  // another program got the id
    EXPECT_TRUE(bytes().empty());
}

TEST_F(TrafficTest, ASharedSocketCountsOnceForTheLowestPid) {
    // Parent and child hold inode 41 together, as after a fork. The higher pid is set up first, so
    // the order of creation cannot be what decides.
    hold(300, "/usr/bin/child", {41});
    hold(250, "/usr/bin/parent", {41, 42});
    table.sockets = {FakeSocketTable::tcp(41, "192.0.2.1", 443, 1000, 100), FakeSocketTable::tcp(42, "192.0.2.2", 443, 1, 1)};
    const TrafficSource::Reading r = all();
    // 1000 + 1 down and 100 + 1 up. Pid 300 holds nothing but the shared socket, so it is not
    // listed at all.
    EXPECT_EQ(r.appBytes, (TrafficSource::AppBytes{{250, {"parent", 1001, 101}}}));
    // Connections are grouped by process, so this counts processes, while the flows count the two
    // servers.
    EXPECT_EQ(r.connections->size(), 1u);
    EXPECT_EQ(r.flows->size(), 2u);
}

TEST_F(TrafficTest, AnUnknownSocketWaitsForTheNextRescan) {
    hold(100, "/usr/bin/curl", {11});
    table.sockets = {FakeSocketTable::tcp(11, "192.0.2.1", 443, 10, 10)};
    bytes();
    hold(200, "/usr/bin/wget", {21});
    table.sockets.push_back(FakeSocketTable::tcp(21, "192.0.2.2", 443, 20, 20));
    clock.advance(LinuxTrafficSource::rescanSeconds - 0.5);
    // Half a second short of the interval the socket is charged to nobody. The next half second
    // reaches the limit exactly, and that is enough.
    EXPECT_FALSE(bytes().contains(200));
    clock.advance(0.5);
    // Nothing is missed by waiting: the socket's own counts run on, so its owner gets them in full
    // once it is found.
    EXPECT_EQ(bytes().at(200), (ProcessTraffic{"wget", 20, 20}));
}

TEST_F(TrafficTest, AFailedReadingClosesNothing) {
    hold(100, "/usr/bin/curl", {11});
    table.sockets = {FakeSocketTable::tcp(11, "192.0.2.1", 443, 10, 10)};
    bytes();
    // A failed reading brings no sockets, just like one in which all of them closed. Taken as
    // that, it would settle the 10 bytes as closed and later count the same socket afresh.
    table.fails = true;
    const TrafficSource::Reading failed = all();
    EXPECT_TRUE(failed.appBytes->empty() && failed.connections->empty() && failed.flows->empty());
    table.fails = false;
    table.sockets[0].bytesReceived = 15;
    EXPECT_EQ(bytes().at(100).down, 15u);  // not 10 + 15: the socket never closed
}

// A user's app cannot see other users' sockets; run as root it sees every process's.
TEST_F(TrafficTest, OnlyAUserOtherThanRootHasProcessesHiddenFromIt) {
    EXPECT_EQ(source.hiddenProcesses(), "other users' processes");
    const LinuxTrafficSource asRoot(table, processes, clock, proc.path(), 0);
    EXPECT_EQ(asRoot.hiddenProcesses(), QString());
}

// Text goes through the binary form and back, so upper case turns lower and an IPv4 address
// carried in IPv6 comes out as plain IPv4. Host names are not looked up; they give none.
TEST(SocketPeer, TextForms) {
    const std::pair<const char*, const char*> cases[] = {
        {"192.0.2.7", "192.0.2.7"},
        {"2001:DB8::1", "2001:db8::1"},
        {"::ffff:198.51.100.7", "198.51.100.7"},
        {"fe80::2", "fe80::2"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(InetSocket::Peer::fromText(in)->text(), out) << in;
    EXPECT_FALSE(InetSocket::Peer::fromText("example.com"));
    EXPECT_TRUE(InetSocket::Peer().unspecified());
    for (const char* a : {"127.0.0.1", "127.255.0.9", "::1", "::ffff:127.0.0.1"})
        EXPECT_TRUE(InetSocket::Peer::fromText(a)->loopback()) << a;
    for (const char* a : {"128.0.0.1", "::2", "fe80::1", "1::1"}) EXPECT_FALSE(InetSocket::Peer::fromText(a)->loopback()) << a;
}

namespace {

// A connected loopback pair in this process.
struct Pair {
    int client = -1;
    // Stays -1 if connecting or accepting fails, which the caller has to check.
    int server = -1;
};

Pair openPair(int listener, const sockaddr_in& address) {
    Pair p;
    p.client = socket(AF_INET, SOCK_STREAM, 0);
    // One thread can do both ends because the kernel completes the handshake through the
    // listener's queue, so connect() returns before accept() is called.
    if (connect(p.client, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        p.server = accept(listener, nullptr, nullptr);
    return p;
}

} // namespace

TEST(LinuxTrafficSourceLive, ThisProcessesLookPassesOverTheFilesItsTableKeepsAndFindsItsSockets) {
    LinuxProcessTable processTable;
    std::vector<ProcessTable::Entry> entries;
    // From here on the table holds stat files open in this very process, so they appear in its own
    // fd folder among the sockets being sought.
    processTable.read(entries);
    ASSERT_GT(processTable.keptFiles(), 0);
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    struct stat socketFile {};
    // The inode that fstat() gives for a socket is the number in its "socket:[...]" link, so it
    // can be looked for in the result below.
    ASSERT_EQ(fstat(listener, &socketFile), 0);
    const int procFd = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    int looked = 0;
    int keptSeen = 0;
    ASSERT_TRUE(process_descriptors::walk(procFd, getpid(), &processTable, [&](int fd, std::string_view) {
        ++looked;
        // Adds 1 for each kept file that the walk should have passed over but did not.
        keptSeen += processTable.keeps(fd);
    }));
    EXPECT_EQ(keptSeen, 0);
    std::vector<std::int32_t> open;
    // procFd was open before both listings, so it counts the same in each.
    const int fdDir = openat(procFd, "self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_TRUE(linuxfs::readNumberedEntries(fdDir, open));
    close(fdDir);
    // Each listing holds one descriptor of its own: the walk's then, fdDir now.
    EXPECT_EQ(looked, int(open.size()) - processTable.keptFiles());

    std::vector<std::uint32_t> inodes;
    // The same passing over applies here, and the listener must still be found.
    LinuxTrafficSource::socketInodes(procFd, getpid(), &processTable, inodes);
    EXPECT_NE(std::find(inodes.begin(), inodes.end(), std::uint32_t(socketFile.st_ino)), inodes.end());
    close(procFd);
    close(listener);
}

TEST(LinuxTrafficSourceLive, LoopbackPairsShowThisProcessWithTheBytesItSent) {
    InetDiagSocketTable table;
    LinuxProcessSource processes;
    LinuxTrafficSource source(table, processes, Clock::system(), QStringLiteral("/proc"), geteuid());
    const std::int32_t self = processes.ownPID();

    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port is 0, so the kernel picks a free one. getsockname() then writes it into the address
    // that the clients connect to.
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 8), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::vector<Pair> pairs;
    for (int i = 0; i < 3; ++i) pairs.push_back(openPair(listener, address));
    for (const Pair& p : pairs) ASSERT_GE(p.server, 0);

    // The pairs must be open before this reading, since it is the one that looks for owners; by
    // the real clock a later socket would have to wait for a rescan. The auto makes a copy, as the
    // reading itself is gone at the end of the statement.
    const auto before = source.read({.appBytes = true}).appBytes->at(self);
    std::uint64_t sent = 0;
    std::vector<char> data(64 * 1024, 'x');
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        // 1000, 2000 and 3000 bytes, 6000 in all. The sizes differ so that mixed-up pairs would
        // show.
        const std::size_t n = 1000 * (i + 1);
        ASSERT_EQ(write(pairs[i].client, data.data(), n), ssize_t(n));
        std::size_t got = 0;
        while (got < n) {
            // A stream may hand over fewer bytes than were written, so reading goes on until all
            // have arrived. The contents do not matter, only the counts.
            const ssize_t r = read(pairs[i].server, data.data(), n - got);
            ASSERT_GT(r, 0);
            got += std::size_t(r);
        }
        sent += n;
    }
    // The sender's count grows when the peer's acknowledgement arrives.
    ProcessTraffic after;
    EXPECT_TRUE(test::waitUntil([&] {
        after = source.read({.appBytes = true}).appBytes->at(self);
        return after.up - before.up >= sent;
    }));
    // Both ends of each pair belong to this process, so the same 6000 bytes count once as received
    // and once as sent.
    EXPECT_EQ(after.down - before.down, sent);
    EXPECT_EQ(after.up - before.up, sent);
    EXPECT_FALSE(after.name.isEmpty());

    for (const Pair& p : pairs) {
        close(p.client);
        close(p.server);
    }
    close(listener);
    // Closed, their bytes stay with this process.
    const auto closed = source.read({.appBytes = true}).appBytes->at(self);
    // The pairs are no longer open files of this process, so a source that added up open sockets
    // only would fall below the earlier totals here.
    EXPECT_GE(closed.down, after.down);
    EXPECT_GE(closed.up, after.up);
}
