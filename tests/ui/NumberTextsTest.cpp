/*
 * Pins how several tabs round numbers for display, by giving each text function values that lie
 * exactly halfway between two results.
 */
#include "network/NetworkMonitor.h"
#include "ui/BoostTabText.h"
#include "ui/StageTabsText.h"
#include "ui/disk/DiskSpeedText.h"
#include "ui/models/HardwarePlanText.h"
#include "ui/models/OllamaCardText.h"

#include <gtest/gtest.h>

using namespace tavimo;

// Texts written with a C format show an exact half as printf does: to the even neighbour.
TEST(NumberTexts, ExactHalvesRoundToEvenAsPrintfDoes) {
    constexpr double gib = 1'073'741'824.0;
    constexpr double mib = 1'048'576.0;
    // Halves and quarters are exact in binary, so nothing but the rounding rule decides: 14.5 goes
    // down to 14 and 15.5 up to 16, both even. With one decimal the last digit turns even, 2.25
    // giving 2.2. The two disk rates are added first: 2 + 1.5 is 3.5, shown as 4.
    const struct {
        QString shown;
        const char* expected;
    } cases[] = {
        {hardware_plan::memoryText(14.5), "14 GB"},
        {hardware_plan::memoryText(15.5), "16 GB"},
        {boost_tab::memoryDetail(std::uint64_t(6.5 * gib), 16), "6/16 GB"},
        {boost_tab::memoryDetail(std::uint64_t(7.5 * gib), 16.5), "8/16 GB"},
        {boost_tab::diskDetail(2.5 * mib, 0), "2 MB/s"},
        {boost_tab::diskDetail(2 * mib, 1.5 * mib), "4 MB/s"},
        {boost_tab::memoryTooltip(0, std::uint64_t(0.25 * gib)), "Memory pressure: normal, 0.2 GB in swap"},
        {stage_tabs::vramStatus({}, std::uint64_t(2.5 * gib), 8.5), "2 of 8 GB memory used"},
        {speedText(12.5), "12 MB/s"},
        {speedText(2.25), "2.2 MB/s"},
        {ollama_card::speedText(42.25), "42.2 tokens/s"},
        {NetworkMonitor::rateText(2.5 * 1024), "2 KB/s"},
        {NetworkMonitor::rateText(1.5 * 1024), "2 KB/s"},
        {NetworkMonitor::rateText(3.25 * mib), "3.2 MB/s"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.shown, QString::fromUtf8(c.expected));
}
