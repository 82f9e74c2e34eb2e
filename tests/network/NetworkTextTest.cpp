/*
 * Tests the monitor's static helpers for texts, domains, address ranges and sort orders, and the
 * identity of a connection record. No monitor is built: tables of inputs go straight into the
 * functions, and the sort orders are checked by running std::sort on shuffled lists. The odd
 * inputs in the tables fix how edge cases come out, so a change to a helper should be checked
 * against them.
 */
#include "network/NetworkMonitor.h"

#include <QHash>
#include <algorithm>
#include <gtest/gtest.h>

using namespace tavimo;

TEST(NetworkText, RateText) {
    // Rates are bytes per second and 1024 make a KB. Below 1 the text is zero, but a rate of 1
    // already shows 1 KB/s although 1/1024 would round to 0. 1048575 is still under the limit for
    // MB and rounds up to 1024 KB/s; one byte more switches the unit and adds a decimal.
    const std::pair<double, const char*> cases[] = {
        {0, "0 KB/s"},
        {0.5, "0 KB/s"},
        {-20, "0 KB/s"},
        {1, "1 KB/s"},
        {1535, "1 KB/s"},
        {2560, "2 KB/s"},  // 2.5 rounds as printf does, to even
        {3584, "4 KB/s"},
        {1048575, "1024 KB/s"},
        {1048576, "1.0 MB/s"},
        {1.5 * 1048576, "1.5 MB/s"},
        {10 * 1048576, "10.0 MB/s"},
    };
    for (const auto& [rate, text] : cases) EXPECT_EQ(NetworkMonitor::rateText(rate), text) << rate;
}

TEST(NetworkText, RegistrableDomain) {
    // Normally the last two labels are kept, in lower case. After an ending such as co.uk it is
    // three: "a.b.Shop.CO.UK." loses its final dot, ends in co.uk and gives shop.co.uk. co.us is
    // not treated as such an ending, so it comes back alone. A single label keeps its dot.
    const std::pair<const char*, const char*> cases[] = {
        {"shop.example.co.uk", "example.co.uk"},
        {"x.co.uk", "x.co.uk"},
        {"co.uk", "co.uk"},
        {"A.B.Example.COM", "example.com"},
        {"Example.COM", "example.com"},
        {"cdn.example.com.", "example.com"},
        {"localhost.", "localhost."},
        {"a.example.co.us", "co.us"},
        {"api.service.co.kr", "service.co.kr"},
        {"a..b.c", "b.c"},
        {"a.b.Shop.CO.UK.", "shop.co.uk"},
        {".co.uk", ".co.uk"},
        {"", ""},
    };
    for (const auto& [host, domain] : cases) EXPECT_EQ(NetworkMonitor::registrableDomain(host), domain) << host;
}

TEST(NetworkText, IsPrivateAddress) {
    // Two ranges depend on the second number: 100.64 to 100.127 and 172.16 to 172.31. The public
    // list holds their neighbours on both sides, and 1.10.0.0.1, where "10." is not at the start.
    const char* privateOnes[] = {"10.1.2.3",    "192.168.0.10",    "169.254.7.7", "127.0.0.1",  "FD12::1",
                                 "fc00::1",     "fe80::1%en0",     "100.64.0.1",  "100.127.255.255",
                                 "172.16.0.1",  "172.31.0.1",      "100.064.0.1", "172.+16.0.1"};
    const char* publicOnes[] = {"100.63.0.1", "100.128.0.1", "172.15.0.1",  "172.32.0.1", "11.0.0.1",  "8.8.8.8",
                                "fe90::1",    "2001:db8::1", "::1",         "172.16.x.1", "172.16.0.1.5", "",
                                "1.10.0.0.1"};
    for (const char* a : privateOnes) EXPECT_TRUE(NetworkMonitor::isPrivateAddress(a)) << a;
    for (const char* a : publicOnes) EXPECT_FALSE(NetworkMonitor::isPrivateAddress(a)) << a;
}

TEST(NetworkText, AppOrder) {
    // id, name, pid, rates down and up, totals down and up
    const NetApp busy{"a", "A", 1, 8 * 1024, 2 * 1024, 10, 0, {}, false};
    const NetApp quieter{"b", "B", 2, 5 * 1024, 0, 1 << 30, 0, {}, false};
    const NetApp idleBig{"c", "C", 3, 0, 0, 700, 400, {}, false};
    const NetApp idleSmall{"d", "D", 4, 0, 0, 1000, 0, {}, false};
    std::vector<NetApp> apps{idleSmall, quieter, idleBig, busy};
    std::sort(apps.begin(), apps.end(), NetworkMonitor::appOrder);
    std::vector<QString> ids;
    for (const NetApp& a : apps) ids.push_back(a.id);
    EXPECT_EQ(ids, (std::vector<QString>{"a", "b", "c", "d"}));
    // std::sort needs a strict order, in which nothing comes before itself.
    EXPECT_FALSE(NetworkMonitor::appOrder(idleBig, idleBig));
}

TEST(NetworkText, ConnectionOrder) {
    const NetConnection plain{"93.184.216.34", 443, "TCP", "ESTABLISHED", std::nullopt};
    const NetConnection api{"203.0.113.1", 443, "TCP", "ESTABLISHED", "api.example.com"};
    const NetConnection zeta{"203.0.113.2", 443, "TCP", "ESTABLISHED", "Zeta.example"};
    const NetConnection alpha{"203.0.113.3", 443, "TCP", "ESTABLISHED", "alpha.example"};
    const NetConnection nameless{"203.0.113.4", 443, "TCP", "ESTABLISHED", ""};  // looked up, no name found
    std::vector<NetConnection> list{alpha, api, zeta, plain, nameless};
    std::sort(list.begin(), list.end(), NetworkMonitor::connectionOrder);
    std::vector<QString> addresses;
    for (const NetConnection& c : list) addresses.push_back(c.remoteIP);
    // The sort key is the host name, or the address if there is none. An empty name sorts first,
    // then the digits of the address, then capital Z before the small letters, and "alpha" before
    // "api".
    EXPECT_EQ(addresses,
              (std::vector<QString>{"203.0.113.4", "93.184.216.34", "203.0.113.2", "203.0.113.3", "203.0.113.1"}));
}

TEST(NetworkRecords, ConnectionIdentityEqualityAndHash) {
    const NetConnection dns{"2001:db8::1", 53, "UDP", "", std::nullopt};
    // The id is protocol, address and port, with no brackets around an IPv6 address. Host and
    // state are not part of it.
    EXPECT_EQ(dns.id(), "UDP 2001:db8::1:53");
    EXPECT_EQ((NetConnection{"192.0.2.7", 443, "TCP", "ESTABLISHED", std::nullopt}.id()), "TCP 192.0.2.7:443");

    NetConnection named = dns;
    named.host = QStringLiteral("");
    EXPECT_NE(dns, named);  // absent differs from an empty name
    EXPECT_NE(qHash(dns), qHash(named));
    NetConnection same = dns;
    EXPECT_EQ(dns, same);
    EXPECT_EQ(qHash(dns), qHash(same));
    // The id stays the same, yet the records differ, so a change of state can be noticed.
    same.state = QStringLiteral("ESTABLISHED");
    EXPECT_NE(dns, same);
}
