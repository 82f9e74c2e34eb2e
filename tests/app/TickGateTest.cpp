#include "app/TickGate.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tavimo;

namespace {

// The passes (1-based) out of `count` that run the tick.
std::vector<int> ticking(TickGate& gate, int count, bool idle, bool busy, bool slow) {
    std::vector<int> passes;
    for (int p = 1; p <= count; ++p)
        if (gate.pass(idle, busy, slow)) passes.push_back(p);
    return passes;
}

} // namespace

TEST(TickGate, IdleCountsTenPassesAndStartsAgainAfterLeavingIdle) {
    TickGate gate;
    EXPECT_EQ(ticking(gate, 7, true, false, false), std::vector<int>{});
    EXPECT_EQ(ticking(gate, 1, false, true, false), std::vector<int>{1});
    EXPECT_EQ(ticking(gate, 20, true, false, false), (std::vector<int>{10, 20}));
}

TEST(TickGate, HalfRateKeepsItsPhaseAcrossFullRatePasses) {
    TickGate gate;
    EXPECT_EQ(ticking(gate, 3, false, false, false), std::vector<int>{2});
    // Full rate leaves the alternation where it was: the next half-rate pass ticks.
    gate.setPanelOpen(true);
    EXPECT_EQ(ticking(gate, 2, false, false, false), (std::vector<int>{1, 2}));
    EXPECT_EQ(ticking(gate, 2, false, false, true), std::vector<int>{1}) << "slow sampling ignores the open panel";
    gate.setPanelOpen(false);
    EXPECT_EQ(ticking(gate, 2, false, false, false), std::vector<int>{1});
}
