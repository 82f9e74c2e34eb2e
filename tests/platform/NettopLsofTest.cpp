/*
 * Checks the parsers that turn nettop and lsof text into byte counts per process, flows per server
 * and open connections, and the source that runs both tools. The parsers get fixed text, and each
 * case pins down which lines count and which are dropped. The source is then driven with a fake
 * command runner to show that a reading holds just the tables asked for. Lines that make no sense
 * are skipped without an error, so a failed tool leaves an empty table.
 */
#include "platform/macos/Lsof.h"
#include "platform/macos/Nettop.h"
#include "platform/macos/NettopTrafficSource.h"
#include "support/FakeCommandRunner.h"

#include <gtest/gtest.h>

using namespace tavimo;

namespace {

using AppBytes = TrafficSource::AppBytes;

// The process number is left out because it is the key of the expected table.
ProcessTraffic bytes(const char* name, std::uint64_t down, std::uint64_t up) { return {name, down, up}; }

} // namespace

TEST(Nettop, AppBytesLines) {
    struct Case {
        const char* what;
        const char* output;
        // Keyed by process number. A repeated number replaces the whole entry, name included:
        // process 9 ends as "renamed" with 30 and 40, not with a sum.
        AppBytes expected;
    };
    // A process field is a name, a dot and a number, split at the last dot, so
    // "com.apple.WebKit.Networking.512" is process 512. The first such field in a line is taken
    // and the two fields after it are the counts. In "10:00:01.5,curl.77,1,2," that first field is
    // "10:00:01.5", so "curl.77" is read as a count, fails, and the line is dropped.
    const Case cases[] = {
        {"trailing comma", "Safari.123,500,700,\n", {{123, bytes("Safari", 500, 700)}}},
        {"dotted name", "com.apple.WebKit.Networking.512,10,20,", {{512, bytes("com.apple.WebKit.Networking", 10, 20)}}},
        {"header and empty lines", ",bytes_in,bytes_out,\n\n\nmDNSResponder.88,7,9,\n",
         {{88, bytes("mDNSResponder", 7, 9)}}},
        {"no process field: dot first, nothing after it, a letter after it", ".123,5,6,\napp.,5,6,\napp.12a,5,6,", {}},
        {"one field after the process field", "a.1,5", {}},
        {"only the first process field counts; later ones are not searched", "10:00:01.5,curl.77,1,2,", {}},
        {"fields before the process field", "note,,curl.77,1,2,", {{77, bytes("curl", 1, 2)}}},
        {"negative count", "a.1,-5,6,", {}},
        {"plus sign", "a.1,+5,6,", {{1, bytes("a", 5, 6)}}},
        {"2^64 - 1 fits, 2^64 does not", "a.1,18446744073709551615,0,\nb.2,18446744073709551616,0,",
         {{1, bytes("a", 18446744073709551615ull, 0)}}},
        {"process number beyond 32 bits", "a.2147483648,1,1,\nb.2147483647,1,1,", {{2147483647, bytes("b", 1, 1)}}},
        {"blank inside a count", "a.1, 5,6,", {}},
        {"last line for a process wins", "a.9,1,1,\nrenamed.9,30,40,", {{9, bytes("renamed", 30, 40)}}},
        {"a tool error", "nettop: must be run as root\n", {}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(nettop::appBytes(QString::fromUtf8(c.output)), c.expected) << c.what;
}

TEST(Nettop, RemoteAddressOfFlow) {
    // The address is what follows "<->", less its port: after the last colon for IPv4, after the
    // last dot for IPv6. A zone such as "%en0" goes too. Wildcards, loopback and host names give
    // no address. The last case is 54 characters long, past the limit of 45.
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {"tcp4 10.0.0.2:600<->93.184.216.34:443", "93.184.216.34"},
        {"tcp6 fe80::1%en0.5353<->fe80::2%en0.5353", "fe80::2"},  // link-local is kept in flows
        {"tcp6 2001:db8::5.50000<->2606:4700::1111.443", "2606:4700::1111"},
        {"udp6 ::.5353<->[FF02::FB].5353", "FF02::FB"},  // brackets go, the case stays
        {"tcp4 10.0.0.2:600<->\t 93.184.216.34:443 ", "93.184.216.34"},
        {"udp4 *:5353<->*:*", std::nullopt},
        {"tcp4 127.0.0.1:5000<->127.0.0.1:6000", std::nullopt},
        {"tcp6 ::1.5000<->::1.6000", std::nullopt},
        {"tcp4 10.0.0.2:600<->example.com:443", std::nullopt},
        {"tcp4 10.0.0.2:600<->", std::nullopt},
        {"tcp4 10.0.0.2:600->93.184.216.34:443", std::nullopt},
        {"tcp6 a<->1111:2222:3333:4444:5555:6666:7777:8888:9999:aaaa:bbbb.443", std::nullopt},  // over 45
    };
    for (const auto& [field, address] : cases) EXPECT_EQ(nettop::remoteAddress(QString::fromUtf8(field)), address) << field;
}

TEST(Nettop, FlowLines) {
    const QString output = QStringLiteral(
        ",bytes_in,bytes_out,\n"
        "tcp4 10.0.0.2:600<->198.51.100.1:443,1,1,\n"      // before any process: skipped
        "Safari.123,900,800,\n"
        "tcp4 10.0.0.2:600<->93.184.216.34:443,100,10,\n"
        "tcp4 10.0.0.2:601<->93.184.216.34:443,50,5,\n"     // same server: added up
        "tcp6 fe80::1%en0.5353<->fe80::2%en0.5353,7,8,\n"
        "udp4 *:5353<->*:*,3,3,\n"                           // no address
        "tcp4 127.0.0.1:5000<->127.0.0.1:6000,9,9,\n"        // loopback
        "tcp4 10.0.0.2:602<->203.0.113.5:80,-1,5,\n"         // bad count
        "tcp4 10.0.0.2:603<->203.0.113.6:80,5\n"             // too few fields
        "curl.77,1,\n"                                       // three fields: skipped, Safari stays current
        "tcp4 10.0.0.2:604<->203.0.113.7:80,11,12,\n"
        "oddname.x,1,2,\n"                                   // no process field: Safari stays current
        "tcp4 10.0.0.2:605<->203.0.113.8:80,13,14,\n"
        "big.99999999999,1,2,\n"                             // number does not parse: Safari stays current
        "tcp4 10.0.0.2:606<->203.0.113.9:80,15,16,\n"
        "ssh.44,0,0,\n"
        "tcp4 10.0.0.2:22<->192.0.2.8:50000,20,30,\n");
    const TrafficSource::Flows expected = {
        {"123 93.184.216.34", {123, "93.184.216.34", 150, 15}},
        {"123 fe80::2", {123, "fe80::2", 7, 8}},
        {"123 203.0.113.7", {123, "203.0.113.7", 11, 12}},
        {"123 203.0.113.8", {123, "203.0.113.8", 13, 14}},
        {"123 203.0.113.9", {123, "203.0.113.9", 15, 16}},
        {"44 192.0.2.8", {44, "192.0.2.8", 20, 30}},
    };
    EXPECT_EQ(nettop::flows(output), expected);
    EXPECT_TRUE(nettop::flows(QString()).empty());
}

TEST(Lsof, ConnectionsFromTaggedFields) {
    const auto tcp = [](const char* ip, std::int64_t port, const char* state) {
        return SocketConnection{ip, port, "TCP", state};
    };
    // The samples have no TST line for UDP, so its state is expected to be empty, not left over
    // from an earlier TCP file.
    const auto udp = [](const char* ip, std::int64_t port) { return SocketConnection{ip, port, "UDP", ""}; };
    struct Case {
        const char* what;
        const char* output;
        TrafficSource::Connections expected;
    };
    // The first letter of a line names its field: p process, f file, P protocol, n name, T TCP
    // details. The state comes after the name, so a connection is complete only when the next
    // file, protocol or process begins or the text ends. Equal address, port, protocol and state
    // count once per process, which is why files 10 and 11 give one entry. Link-local peers are
    // dropped here, although flows keep them. After a bad process line such as "pabc", what
    // follows belongs to no process, not to process 6.
    const Case cases[] = {
        {"one IPv6 connection", "p42\nf7\nPTCP\nn10.0.0.2:600->[2606:4700::1111]:443\nTST=ESTABLISHED\nTQR=0\n",
         {{42, {tcp("2606:4700::1111", 443, "ESTABLISHED")}}}},
        {"no peer, loopback, a port that is no number",
         "p5\nf1\nPUDP\nn*:5353\nf2\nPTCP\nn127.0.0.1:5000->127.0.0.1:6000\nTST=ESTABLISHED\n"
         "f3\nn10.0.0.2:5000->10.0.0.9:ssh\nTST=ESTABLISHED\nf4\nn[::1]:1->[::1]:2\nf5\nn[fe80::1]:1->[fe80::2]:2\n",
         {}},
        {"state and peer are reset per file; the protocol is kept",
         "p9\nf1\nPTCP\nn*:8080\nTST=LISTEN\nf2\nPUDP\nn10.0.0.2:5353->192.0.2.53:53\n"
         "f3\nPTCP\nn10.0.0.2:1->127.0.0.1:2\nTST=ESTABLISHED\nf4\nPUDP\nn10.0.0.2:5354->192.0.2.54:53\n"
         "f5\nn10.0.0.2:5355->192.0.2.55:53\n",
         {{9, {udp("192.0.2.53", 53), udp("192.0.2.54", 53), udp("192.0.2.55", 53)}}}},
        {"each connection once per process; another port or state counts",
         "p3\nf10\nPTCP\nn10.0.0.2:1->192.0.2.1:443\nTST=ESTABLISHED\nf11\nn10.0.0.2:2->192.0.2.1:443\nTST=ESTABLISHED\n"
         "f12\nn10.0.0.2:3->192.0.2.1:80\nTST=ESTABLISHED\nf13\nn10.0.0.2:4->192.0.2.1:443\nTST=CLOSE_WAIT\n"
         "p4\nf5\nPTCP\nn10.0.0.2:5->192.0.2.1:443\nTST=ESTABLISHED\n",
         {{3, {tcp("192.0.2.1", 443, "ESTABLISHED"), tcp("192.0.2.1", 80, "ESTABLISHED"), tcp("192.0.2.1", 443, "CLOSE_WAIT")}},
          {4, {tcp("192.0.2.1", 443, "ESTABLISHED")}}}},
        {"a new process commits the last file; a bad id is no process",
         "p6\nf1\nPTCP\nn10.0.0.2:1->192.0.2.6:443\nTST=SYN_SENT\npabc\nf2\nPTCP\nn10.0.0.2:2->192.0.2.7:443\n",
         {{6, {tcp("192.0.2.6", 443, "SYN_SENT")}}}},
        {"a second name keeps the peer; other T values are ignored",
         "p8\nf1\nPTCP\nn10.0.0.2:1->192.0.2.8:443\nnlocalhost\nTQS=0\nTST=ESTABLISHED\n",
         {{8, {tcp("192.0.2.8", 443, "ESTABLISHED")}}}},
        {"as lsof prints it: no file lines, so each protocol line begins a file",
         "p20362\nPTCP\nn192.0.2.2:46449\nTST=LISTEN\nTQR=0\nTQS=0\n"
         "PTCP\nn192.0.2.2:36252->198.51.100.1:443\nTST=ESTABLISHED\nTQR=0\nTQS=0\n"
         "PTCP\nn192.0.2.2:36262->198.51.100.2:443\nTST=CLOSE_WAIT\nTQR=1\nTQS=0\n"
         "PUDP\nn192.0.2.2:58162->192.0.2.1:53\nTQR=0\nTQS=0\n",
         {{20362, {tcp("198.51.100.1", 443, "ESTABLISHED"), tcp("198.51.100.2", 443, "CLOSE_WAIT"), udp("192.0.2.1", 53)}}}},
        {"nothing before the first process", "f1\nPTCP\nn10.0.0.2:1->192.0.2.9:443\np0\n", {}},
        {"a tool error", "lsof: WARNING: can't stat() nfs file system\n", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(lsof::connections(QString::fromUtf8(c.output)), c.expected) << c.what;
}

TEST(NettopTrafficSource, RunsEachToolOnlyForItsTableAndIgnoresTheStatus) {
    test::FakeCommandRunner runner;
    runner.handler = [](const QString& program, const QStringList& arguments) -> ProcessResult {
        // Tested first because the lsof arguments also contain "-P", which the next line uses to
        // tell the two nettop runs apart. Status 1 comes with good output that must still be used.
        if (program.endsWith("lsof")) return {1, "p42\nf7\nPTCP\nn10.0.0.2:600->192.0.2.1:443\nTST=ESTABLISHED\n"};
        if (arguments.contains("-P")) return {0, "Safari.123,500,700,\n"};
        return {0, "Safari.123,500,700,\ntcp4 10.0.0.2:600<->192.0.2.1:443,5,6,\n"};
    };
    NettopTrafficSource source(runner);

    const TrafficSource::Reading bytesOnly = source.read({.appBytes = true});
    ASSERT_EQ(runner.calls.size(), 1u);
    EXPECT_EQ(runner.calls[0].path, "/usr/bin/nettop");
    EXPECT_EQ(runner.calls[0].arguments, (QStringList{"-P", "-L", "1", "-x", "-J", "bytes_in,bytes_out"}));
    EXPECT_EQ(bytesOnly.appBytes, (AppBytes{{123, bytes("Safari", 500, 700)}}));
    // A table that was not asked for stays unset, which differs from one that was read and is
    // empty.
    EXPECT_FALSE(bytesOnly.connections || bytesOnly.flows);

    const TrafficSource::Reading rest = source.read({.connections = true, .flows = true});
    // The count includes the earlier run: one nettop call before, then one lsof and one nettop
    // call.
    ASSERT_EQ(runner.calls.size(), 3u);
    EXPECT_EQ(runner.calls[1].path, "/usr/sbin/lsof");
    // -n and -P make lsof print numbers instead of names. The parser needs that, since it drops a
    // peer whose port reads "ssh".
    EXPECT_EQ(runner.calls[1].arguments, (QStringList{"-i", "-n", "-P", "-F", "pPnT"}));
    EXPECT_EQ(runner.calls[2].path, "/usr/bin/nettop");
    EXPECT_EQ(runner.calls[2].arguments, (QStringList{"-L", "1", "-x", "-n", "-J", "bytes_in,bytes_out"}));
    EXPECT_FALSE(rest.appBytes);
    EXPECT_EQ(rest.connections->at(42).size(), 1u);
    EXPECT_EQ(rest.flows->at("123 192.0.2.1"), (FlowTraffic{123, "192.0.2.1", 5, 6}));

    // Without a handler the fake runner answers with defaultResult.
    runner.handler = nullptr;
    runner.defaultResult = {-1, {}};  // the tool cannot be started
    // The table was asked for, so it is present even though the tool failed; it is just empty.
    EXPECT_TRUE(source.read({.appBytes = true}).appBytes->empty());
}
