/*
 * Checks TraceRoute from the parsing of one output line up to whole traces. Starting a trace
 * launches a command from the command table; its output arrives in arbitrary pieces, is cut into
 * lines, and lines that parse become hops of the job for that address. The end of the process
 * closes the job. The fake launcher is driven by launch index, so a test can still speak for a
 * stopped trace after a newer one has started. The last test runs the installed tool instead.
 */
#include "network/NetworkMonitor.h"
#include "network/TraceRoute.h"
#include "platform/Defaults.h"
#include "platform/linux/LinuxCommandTable.h"
#include "support/FakeClock.h"
#include "support/FakeProcessLauncher.h"
#include "support/FakeUpdateServer.h"
#include "support/ImmediateQueues.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tavimo;
using Hop = TraceRoute::Hop;

namespace {

// trace is declared last, so it is destroyed first, while the monitor, commands, launcher and
// clock it was built with still exist.
struct TraceTest : ::testing::Test {
    test::TempDir dir;
    Defaults defaults{dir.file(QStringLiteral("defaults.ini"))};
    test::FakeClock clock;
    // Geolocation requests go to a server that keeps them waiting, so they stay pending.
    test::FakeUpdateServer geolocation{false};
    std::unique_ptr<NetworkMonitor> monitor;
    LinuxCommandTable commands{[] { return std::nullopt; }};
    test::FakeProcessLauncher launcher;
    std::unique_ptr<TraceRoute> trace;

    TraceTest() {
        // The service address and the hold are set before the monitor exists, so no lookup can go
        // to another service or be answered early.
        defaults.setString(QLatin1String(NetworkMonitor::geolocationServiceKey), geolocation.base().chopped(1));
        geolocation.hold(QStringLiteral("/json"));
        NetworkMonitor::Lookups lookups;
        lookups.queues = test::immediateQueues();
        monitor = std::make_unique<NetworkMonitor>(defaults, clock, std::move(lookups));
        trace = std::make_unique<TraceRoute>(*monitor, commands, launcher, clock);
    }
    // Returns a copy, which later output does not change. at() throws for an address without a
    // job, so a missing job fails the test instead of reading as no hops.
    std::vector<Hop> hopsOf(const char* ip) const { return trace->jobs().at(QLatin1String(ip)).hops; }
};

} // namespace

// A line is refused when its number is outside 1 to 64 or its second field is neither "*" nor
// something with "." or ":". An unusable time does not refuse the line, it just leaves the hop
// without one.
TEST(TraceRouteParse, HopLines) {
    struct Case {
        const char* line;
        // Empty means the line is no hop. A hop that did not answer is a Hop with its number and
        // no address.
        std::optional<Hop> hop;
    };
    // The time is the field before the first "ms", not one at a fixed place: in the line for hop 6
    // the address is repeated in brackets, and 3.0 is still found.
    const std::vector<Case> cases{
        {" 3  192.0.2.9  4.321 ms", Hop{3, QStringLiteral("192.0.2.9"), 4.321}},
        {"12  *", Hop{12, std::nullopt, std::nullopt}},
        {"12 * * *", Hop{12, std::nullopt, std::nullopt}},
        {" 1  2001:db8::1  0.5 ms", Hop{1, QStringLiteral("2001:db8::1"), 0.5}},
        {" 2  fe80::1%en0  1.25 ms", Hop{2, QStringLiteral("fe80::1%en0"), 1.25}},
        {"+4  198.51.100.1  9 ms", Hop{4, QStringLiteral("198.51.100.1"), 9.0}},
        {"64  203.0.113.5  70.1 ms", Hop{64, QStringLiteral("203.0.113.5"), 70.1}},
        {" 5  203.0.113.5", Hop{5, QStringLiteral("203.0.113.5"), std::nullopt}},  // no "ms"
        {" 5  203.0.113.5  fast ms", Hop{5, QStringLiteral("203.0.113.5"), std::nullopt}},
        // Numbers no round trip takes.
        {" 5  203.0.113.5  -1.123 ms", Hop{5, QStringLiteral("203.0.113.5"), std::nullopt}},
        {" 5  203.0.113.5  nan ms", Hop{5, QStringLiteral("203.0.113.5"), std::nullopt}},
        {" 5  203.0.113.5  inf ms", Hop{5, QStringLiteral("203.0.113.5"), std::nullopt}},
        {" 5  203.0.113.5  1e999 ms", Hop{5, QStringLiteral("203.0.113.5"), std::nullopt}},
        {" 5  203.0.113.5  1.5 ms !H  2.5 ms", Hop{5, QStringLiteral("203.0.113.5"), 1.5}},  // the first "ms"
        {" 6  203.0.113.6 (203.0.113.6)  3.0 ms", Hop{6, QStringLiteral("203.0.113.6"), 3.0}},
        {"0  192.0.2.1  1 ms", std::nullopt},
        {"65  192.0.2.1  1 ms", std::nullopt},
        {"-1  192.0.2.1  1 ms", std::nullopt},
        {" 7  router  1 ms", std::nullopt},  // a name, neither "." nor ":"
        {" 7\t192.0.2.1\t1 ms", std::nullopt},  // tabs separate nothing
        {"traceroute to 192.0.2.1 (192.0.2.1), 24 hops max, 60 byte packets", std::nullopt},
        {"8", std::nullopt},
        {"", std::nullopt},
        {"x 192.0.2.1 1 ms", std::nullopt},
        {"99999999999999999999 192.0.2.1 1 ms", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(TraceRoute::parseHopLine(QString::fromUtf8(c.line)), c.hop) << c.line;
}

TEST_F(TraceTest, TracesTheFirstEightTargetsInTheirOrder) {
    std::vector<std::pair<QString, QString>> targets;
    for (int i = 1; i <= 10; ++i) targets.emplace_back(QStringLiteral("192.0.2.%1").arg(i), QStringLiteral("server %1").arg(i));
    // Moves the clock away from the time of construction, so started() can match only if it is
    // taken when the trace begins.
    clock.advance(60);
    trace->traceAll(targets, QStringLiteral("Browser"));

    // Ten targets are given and eight launched; the last two get no job and no place in the order.
    ASSERT_EQ(launcher.launches.size(), 8u);
    QStringList expected;
    for (int i = 0; i < 8; ++i) {
        expected.append(targets[i].first);
        EXPECT_EQ(launcher.launches[i].line, commands.traceroute(targets[i].first));
        EXPECT_EQ(trace->jobs().at(targets[i].first), (TraceRoute::Job{targets[i].second, {}, true}));
    }
    EXPECT_EQ(trace->order(), expected);
    EXPECT_EQ(trace->appName(), QStringLiteral("Browser"));
    EXPECT_EQ(trace->started(), clock.now());
    EXPECT_TRUE(trace->isRunning());
    // A trace of several targets has no single target, even though its jobs are running.
    EXPECT_EQ(trace->singleTarget(), std::nullopt);
    EXPECT_TRUE(trace->singleTargetHops().empty());

    // An empty list still replaces the trace before it: the running processes are terminated, the
    // jobs and order are cleared and the new name is taken.
    trace->traceAll({}, QStringLiteral("Mail"));
    for (const auto& launch : launcher.launches) EXPECT_TRUE(*launch.terminated);
    EXPECT_TRUE(trace->order().isEmpty());
    EXPECT_TRUE(trace->jobs().empty());
    EXPECT_EQ(trace->appName(), QStringLiteral("Mail"));
    EXPECT_FALSE(trace->isRunning());
}

TEST_F(TraceTest, StreamsHopsFromSplitLinesAndParsesTheLastLineAtTheEnd) {
    trace->start(QStringLiteral("192.0.2.1"), QStringLiteral("one"));
    EXPECT_EQ(trace->singleTarget(), QStringLiteral("192.0.2.1"));
    // The piece ends inside a number. Taking the unfinished line now would record 0.4 ms instead
    // of 0.412, so hop 1 has to wait for its line break.
    launcher.output(0, "traceroute to 192.0.2.1 (192.0.2.1), 24 hops max, 60 byte packets\n 1  10.0.0.1  0.4");
    EXPECT_TRUE(hopsOf("192.0.2.1").empty());
    launcher.output(0, "12 ms\n 2  *\n 3  8.8.8.8  9.5 ms");
    // Hop 3 looks complete but has no line break yet, so it is held back.
    EXPECT_EQ(trace->singleTargetHops(), (std::vector<Hop>{{1, QStringLiteral("10.0.0.1"), 0.412}, {2, {}, {}}}));
    // The end of the process releases the held text as a last line, which adds hop 3.
    launcher.end(0);
    EXPECT_EQ(trace->singleTargetHops(), (std::vector<Hop>{{1, QStringLiteral("10.0.0.1"), 0.412},
                                                           {2, {}, {}},
                                                           {3, QStringLiteral("8.8.8.8"), 9.5}}));
    EXPECT_FALSE(trace->jobs().at(QStringLiteral("192.0.2.1")).running);
    EXPECT_FALSE(trace->isRunning());
    // Only the public hop was handed to the place lookup.
    EXPECT_TRUE(monitor->infoPending().count(QStringLiteral("8.8.8.8")));
    EXPECT_FALSE(monitor->infoPending().count(QStringLiteral("10.0.0.1")));

    trace->stopAll();
    EXPECT_EQ(trace->singleTarget(), std::nullopt);
    EXPECT_TRUE(trace->singleTargetHops().empty());
}

// It is the existence of a job that blocks a new start, not whether it is running. The ended job
// keeps its first label, and stopAll() is what clears the way.
TEST_F(TraceTest, AnAddressWithAJobIsNotTracedAgainUntilStopped) {
    trace->start(QStringLiteral("192.0.2.1"), QStringLiteral("one"));
    trace->start(QStringLiteral("192.0.2.1"), QStringLiteral("again"));
    EXPECT_EQ(launcher.launches.size(), 1u);
    launcher.end(0);
    trace->start(QStringLiteral("192.0.2.1"), QStringLiteral("after its end"));
    EXPECT_EQ(launcher.launches.size(), 1u);
    EXPECT_EQ(trace->jobs().at(QStringLiteral("192.0.2.1")).label, QStringLiteral("one"));
}

TEST_F(TraceTest, AStoppedTracesLateOutputAndEndLeaveANewerTraceAlone) {
    trace->start(QStringLiteral("192.0.2.1"), QStringLiteral("first"));
    // Leaves half a line waiting. Joined with the next output it would read as hop 2 at 10.0.0.2.
    launcher.output(0, " 1  10.0.0.1  1 ms\n 2  10.0.0.");
    trace->stopAll();
    EXPECT_TRUE(*launcher.launches[0].terminated);
    launcher.output(0, "2  2 ms\n");  // still in the pipe while no job exists
    EXPECT_TRUE(trace->jobs().empty());

    trace->start(QStringLiteral("192.0.2.1"), QStringLiteral("second"));
    // Both traces have the same address, so late output must be told apart by its launch. Matched
    // by address, hop 3 would land in the new job.
    launcher.output(0, " 3  10.0.0.3  3 ms\n");
    // The late end must not close the new job either, which is why it is still running below.
    launcher.end(0);
    const TraceRoute::Job& job = trace->jobs().at(QStringLiteral("192.0.2.1"));
    EXPECT_TRUE(job.hops.empty());
    EXPECT_TRUE(job.running);

    // Launch 1 belongs to the second trace; its output shows that the new job does still take
    // hops.
    launcher.output(1, " 1  10.0.0.1  1.5 ms\n");
    launcher.end(1);
    EXPECT_EQ(hopsOf("192.0.2.1"), (std::vector<Hop>{{1, QStringLiteral("10.0.0.1"), 1.5}}));
    EXPECT_FALSE(trace->isRunning());
}

// A failed start does not stop the remaining targets. The failed one keeps its place in the order
// with an ended job, so it is listed but never counts as running.
TEST_F(TraceTest, ATracerThatCannotStartLeavesAnEndedJobWithoutHops) {
    launcher.failing.insert(QStringLiteral("/usr/sbin/traceroute"));
    trace->traceAll({{QStringLiteral("192.0.2.1"), QStringLiteral("v4")}, {QStringLiteral("2001:db8::1"), QStringLiteral("v6")}},
                    QStringLiteral("App"));
    EXPECT_EQ(trace->order(), (QStringList{"192.0.2.1", "2001:db8::1"}));
    EXPECT_EQ(trace->jobs().at(QStringLiteral("192.0.2.1")), (TraceRoute::Job{QStringLiteral("v4"), {}, false}));
    // The failed start is not among the launches, so index 0 is the IPv6 target, which has a
    // program of its own.
    ASSERT_EQ(launcher.launches.size(), 1u);
    EXPECT_EQ(launcher.launches[0].line.program, QStringLiteral("/usr/bin/traceroute6"));
    // One job has ended and the other is running, and one is enough.
    EXPECT_TRUE(trace->isRunning());
}

TEST_F(TraceTest, AnAddressBeginningWithADashIsPassedAfterTheEndOfOptions) {
    trace->start(QStringLiteral("-w0.5"), QStringLiteral("odd"));
    ASSERT_EQ(launcher.launches.size(), 1u);
    const QStringList arguments = launcher.launches[0].line.arguments;
    ASSERT_GE(arguments.size(), 2);
    EXPECT_EQ(arguments.last(), QStringLiteral("-w0.5"));
    // After "--" a word is read as an operand, so the address cannot be taken for the option -w.
    EXPECT_EQ(arguments[arguments.size() - 2], QStringLiteral("--"));
    // Also rules out a second copy of the address ahead of the "--".
    EXPECT_EQ(arguments.count(QStringLiteral("-w0.5")), 1);
}

TEST_F(TraceTest, TracesTheLoopbackAddressWithTheRealTool) {
    const ToolLine line = commands.traceroute(QStringLiteral("127.0.0.1"));
    // Without the program the launch could not succeed, so the test is skipped rather than failed.
    if (!QFileInfo(line.program).isExecutable()) GTEST_SKIP() << "traceroute is not installed";
    TraceRoute real(*monitor, commands, ProcessLauncher::system(), clock);
    real.start(QStringLiteral("127.0.0.1"), QStringLiteral("loopback"));
    // The real process reports in its own time, so the hops are read once the job has ended.
    ASSERT_TRUE(test::waitUntil([&] { return !real.isRunning(); }, 20000));
    const std::vector<Hop> hops = real.jobs().at(QStringLiteral("127.0.0.1")).hops;
    // The loopback address is its own first hop, so the trace ends there.
    ASSERT_EQ(hops.size(), 1u);
    EXPECT_EQ(hops[0].n, 1);
    EXPECT_EQ(hops[0].ip, QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(hops[0].ms);
    // The real time varies from run to run, so only its sign can be checked.
    EXPECT_GE(*hops[0].ms, 0.0);
    EXPECT_TRUE(monitor->infoPending().empty());  // a private hop is never placed
}
