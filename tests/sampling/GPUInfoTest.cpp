/*
 * Checks how the graphics cards listed by a registry become GPUInfo values. A fake registry holds
 * the card list, and probeAll() copies the figures, fills in a missing name and sorts. Figures a
 * card does not give stay empty rather than becoming zero.
 */
#include "sampling/GPUInfo.h"
#include "support/FakeGPURegistry.h"

#include <gtest/gtest.h>

using namespace tavimo;
using test::FakeGPURegistry;

namespace {

GPUCard card(std::uint64_t id, std::optional<std::uint64_t> total, QString name = QStringLiteral("GPU")) {
    return GPUCard{id, name, std::nullopt, total, std::nullopt};
}

std::vector<std::uint64_t> ids(const std::vector<GPUInfo>& gpus) {
    std::vector<std::uint64_t> out;
    for (const auto& g : gpus) out.push_back(g.id);
    return out;
}

} // namespace

TEST(GPUInfoTest, TakesTheCardsFigures) {
    FakeGPURegistry reg;
    // Only the first card has a total, 1000, and that is what makes hasOwnMemory() true; memory in
    // use alone, as on the second, does not.
    reg.cardList = {GPUCard{7, "AMD Radeon Pro 5500M", 100, 1000, 12}, GPUCard{8, "Apple M2 Max", 3ull << 30, std::nullopt, std::nullopt}};
    const auto gpus = GPUInfo::probeAll(reg);
    ASSERT_EQ(gpus.size(), 2u);
    EXPECT_EQ(gpus[0], (GPUInfo{7, "AMD Radeon Pro 5500M", 100, 1000, 12}));
    EXPECT_TRUE(gpus[0].hasOwnMemory());
    EXPECT_EQ(gpus[1], (GPUInfo{8, "Apple M2 Max", 3ull << 30, std::nullopt, std::nullopt}));
    EXPECT_FALSE(gpus[1].hasOwnMemory());
}

TEST(GPUInfoTest, SortedByOwnMemoryKeepingRegistryOrder) {
    FakeGPURegistry reg;
    // Card 4 leads with 8, cards 2 and 5 tie at 4 and keep their order, and those without a total
    // follow, also in order.
    reg.cardList = {card(1, std::nullopt), card(2, 4), card(3, std::nullopt), card(4, 8), card(5, 4)};
    EXPECT_EQ(ids(GPUInfo::probeAll(reg)), (std::vector<std::uint64_t>{4, 2, 5, 1, 3}));
}

TEST(GPUInfoTest, ACardWithoutANameIsGraphics) {
    FakeGPURegistry reg;
    reg.cardList = {GPUCard{1, std::nullopt, std::nullopt, std::nullopt, std::nullopt}};
    EXPECT_EQ(GPUInfo::probeAll(reg).at(0).name, "Graphics");
}

TEST(GPUInfoTest, ListingFailsGivesNoGPUs) {
    FakeGPURegistry reg;
    // An empty optional means the listing failed, which differs from a list with no cards.
    reg.cardList.reset();
    EXPECT_TRUE(GPUInfo::probeAll(reg).empty());
}
