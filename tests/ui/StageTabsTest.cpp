/*
 * These tests check the status lines under the stage tabs with tables of inputs and exact expected
 * texts, then check that each tab's emoji can be drawn as a glyph. The status functions take plain
 * values, so no model is needed; many rows sit on either side of a limit where the wording or
 * colour changes.
 */
#include "support/QtPrinters.h"
#include "ui/StageTabsPresenter.h"
#include "ui/StageTabsText.h"
#include "ui/SymbolMap.h"

#include <gtest/gtest.h>

using namespace tavimo;
namespace st = tavimo::stage_tabs;

TEST(StageTabs, BoostStatusTakesTheFirstRuleThatHolds) {
    struct Case {
        const char* what;
        bool heat, busy;
        std::optional<QString> target;
        bool autopilot;
        st::StatusLine expected;
    };
    // The order is heat, then boosting, then Autopilot off, then watching. The first row has a
    // target and a boost as well, yet heat wins; the fourth has a target, but without a boost it
    // is ignored.
    const Case cases[] = {
        {"heat guard over a boost", true, true, QStringLiteral("ollama"), true, {"Cooling down", "orange"}},
        {"boosting the target", false, true, QStringLiteral("ollama"), false, {"Boosting ollama", "stageBoost"}},
        {"boosting without a target sample", false, true, std::nullopt, true, {"Boosting an app", "stageBoost"}},
        {"Autopilot off", false, false, QStringLiteral("ollama"), false, {"Autopilot off", "secondary"}},
        {"watching", false, false, std::nullopt, true, {"Autopilot watching", "good"}},
    };
    for (const Case& c : cases) EXPECT_EQ(st::boostStatus(c.heat, c.busy, c.target, c.autopilot), c.expected) << c.what;
}

TEST(StageTabs, VRAMStatusUsesOnlyTheFirstGPUWithATotal) {
    constexpr std::uint64_t gib = 1ull << 30;
    const GPUInfo shared{1, QStringLiteral("Intel"), std::nullopt, std::nullopt, 10.0};
    const GPUInfo full{2, QStringLiteral("Radeon"), 3 * gib + gib / 5, 8 * gib, 20.0};
    const GPUInfo noUse{3, QStringLiteral("GeForce"), std::nullopt, 12 * gib, 5.0};
    struct Case {
        const char* what;
        std::vector<GPUInfo> gpus;
        const char* expected;
    };
    // A GPU without a total is skipped, but the first one with a total ends the search even if its
    // use is unknown. So GeForce before Radeon falls back to system memory instead of showing
    // Radeon's 3.2 of 8 GB.
    const Case cases[] = {
        {"no GPUs", {}, "6 of 16 GB memory used"},
        {"a shared-memory GPU before one with its own", {shared, full}, "3.2 of 8 GB VRAM used"},
        {"the first with a total has no use figure", {noUse, full}, "6 of 16 GB memory used"},
        {"only shared-memory GPUs", {shared}, "6 of 16 GB memory used"},
    };
    for (const Case& c : cases) EXPECT_EQ(st::vramStatus(c.gpus, 6 * gib + gib / 3, 16), QString::fromUtf8(c.expected)) << c.what;
}

TEST(StageTabs, DiskStatusColoursAbove90PercentFull) {
    struct Case {
        std::int64_t free, total;
        st::StatusLine expected;
    };
    // Zero free means not measured yet, not full. Red needs more than 90 % used: 10 of 100 free is
    // still good, 9 is not. Sizes here are decimal, so 5'000'000'000 bytes is 5 GB.
    const Case cases[] = {
        {0, 100, {"Measuring…", "secondary"}},
        {10, 100, {"10 bytes free", "good"}},  // exactly 90 % used
        {9, 100, {"9 bytes free", "red"}},
        {5'000'000'000, 0, {"5 GB free", "good"}},  // no total known
        {120'500'000'000, 500'000'000'000, {"120.5 GB free", "good"}},
    };
    for (const Case& c : cases) EXPECT_EQ(st::diskStatus(c.free, c.total), c.expected) << c.free << " of " << c.total;
}

TEST(StageTabs, NetworkStatusShowsBothRates) {
    struct Case {
        double down, up;
        const char* expected;
    };
    // A rate of 1 byte per second already shows as 1 KB/s, while 0.5 shows as 0. The unit changes
    // at exactly 1048576, so one byte less still reads 1024 KB/s.
    const Case cases[] = {
        {0.5, 0, "↓ 0 KB/s · ↑ 0 KB/s"},
        {1, 2048, "↓ 1 KB/s · ↑ 2 KB/s"},
        {1048575, 1048576, "↓ 1024 KB/s · ↑ 1.0 MB/s"},
    };
    for (const Case& c : cases) EXPECT_EQ(st::networkStatus(c.down, c.up), QString::fromUtf8(c.expected)) << c.down;
}

// The cards draw their emoji as a glyph of the icon font, in the card's colour made
// readable: a colour emoji keeps colours of its own, which need not read on the card.
TEST(StageTabs, EveryCardEmojiHasAGlyph) {
    StageTabsPresenter p;
    const QVariantList tabs = p.tabs();
    // Fixes the count first; with an empty list the loop below would check nothing and pass.
    ASSERT_EQ(tabs.size(), 4);
    for (const QVariant& tab : tabs) {
        const QString emoji = tab.toMap().value(QStringLiteral("emoji")).toString();
        EXPECT_TRUE(SymbolMap::isKnown(emoji)) << emoji.toStdString();
    }
}
