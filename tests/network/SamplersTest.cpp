/*
 * Checks that the three static readers of NetworkMonitor return their own table from a traffic
 * source and ask that source for nothing else.
 */
#include "network/NetworkMonitor.h"
#include "support/FakeTrafficSource.h"

#include <gtest/gtest.h>

using namespace tavimo;

TEST(Samplers, EachReaderAsksForItsOwnTable) {
    test::FakeTrafficSource source;
    source.appBytes = {{123, {"Safari", 500, 700}}};
    source.connections = {{42, {{"2606:4700::1111", 443, "TCP", "ESTABLISHED"}, {"192.0.2.53", 53, "UDP", ""}}}};
    source.flows = {{"123 93.184.216.34", {123, "93.184.216.34", 150, 15}}};

    EXPECT_EQ(NetworkMonitor::readAppBytes(source), source.appBytes);
    EXPECT_EQ(NetworkMonitor::readFlows(source), source.flows);
    // Connections come as the monitor's records, without host names yet.
    const NetworkMonitor::Connections expected = {
        {42, {{"2606:4700::1111", 443, "TCP", "ESTABLISHED", std::nullopt}, {"192.0.2.53", 53, "UDP", "", std::nullopt}}}};
    EXPECT_EQ(NetworkMonitor::readConnections(source), expected);

    // The source notes requests in call order, so the indexes follow the reads above: application
    // bytes, flows, connections. If a read moves, its check must move too; asking for more than
    // one table would fail here.
    ASSERT_EQ(source.asked.size(), 3u);
    EXPECT_TRUE(source.asked[0].appBytes && !source.asked[0].connections && !source.asked[0].flows);
    EXPECT_TRUE(!source.asked[1].appBytes && !source.asked[1].connections && source.asked[1].flows);
    EXPECT_TRUE(!source.asked[2].appBytes && source.asked[2].connections && !source.asked[2].flows);
}
