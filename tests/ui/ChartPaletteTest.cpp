/*
 * Checks the chart colours and the storage bar's layout as plain values, with no view loaded.
 * Colours go from a slot number to a SlotColor, which is resolved to its light or dark entry on
 * request. The bar turns slice sizes into widths, or into one fallback width when there is nothing
 * to divide.
 */
#include "disk/StorageSlice.h"
#include "ui/disk/ChartKit.h"
#include "ui/disk/ChartPalette.h"

#include <gtest/gtest.h>

using namespace tavimo;

namespace {
// name() gives "#rrggbb" without alpha, so alpha is checked separately where it matters.
QString hex(const QColor& c) { return c.name(QColor::HexRgb).mid(1); }
const QColor kSystemGray(142, 142, 147);
} // namespace

TEST(ChartPalette, ColorFromHex) {
    struct Case {
        const char* text;
        const char* rgb;
    };
    // Text that is not a whole hex number, or that needs more than 32 bits such as 100000000,
    // gives black. Of a value that fits, the low 24 bits count: ff2a78d6 becomes 2a78d6, still
    // opaque.
    const Case cases[] = {
        {"", "000000"},          {"#2a78d6", "000000"},  {"zz", "000000"},       {"-1", "000000"},
        {"0x2a78d6", "000000"},  {"+2a78d6", "2a78d6"},  {"ff2a78d6", "2a78d6"}, {"100000000", "000000"},
        {"2A78D6", "2a78d6"},    {"+", "000000"},        {"ffffffff", "ffffff"},
    };
    for (const Case& c : cases) {
        const QColor color = colorFromHex(QString::fromLatin1(c.text));
        EXPECT_EQ(hex(color), QString::fromLatin1(c.rgb)) << c.text;
        EXPECT_EQ(color.alphaF(), 1.0) << c.text;
    }
}

TEST(ChartPalette, SlotsPerAppearance) {
    EXPECT_EQ(hex(chartPaletteColor(true, 0)), "3987e5");
    EXPECT_EQ(hex(chartPaletteColor(false, 0)), "2a78d6");
    EXPECT_EQ(hex(chartPaletteColor(true, 5)), "008300");
    EXPECT_EQ(hex(chartPaletteColor(false, 5)), "008300");
    EXPECT_EQ(hex(chartPaletteColor(false, 3)), "eda100");
    EXPECT_EQ(hex(chartPaletteColor(true, 4)), "d55181");
}

TEST(ChartPalette, SlotColourRules) {
    // No slot, the first number past the six slots, and a negative one.
    for (const std::optional<int> slot : {std::optional<int>(), std::optional<int>(6), std::optional<int>(-1)}) {
        EXPECT_EQ(storageSlotColor(slot).resolve(false), kSystemGray);
        EXPECT_EQ(storageSlotColor(slot).resolve(true), kSystemGray);
    }
    const QColor none = mapSlotColor(std::nullopt).resolve(false);
    // Compared without alpha, since the half transparency alone would make the two differ.
    EXPECT_NE(QColor(none.red(), none.green(), none.blue()), kSystemGray) << "the standard gray, not the system gray";
    EXPECT_NEAR(none.alphaF(), 0.5, 1e-3);
    // Map slots wrap around six: 6 gives 0 and 13 gives 1. Negative ones are not wrapped but turn
    // gray.
    EXPECT_EQ(mapSlotColor(6), storageSlotColor(0));
    EXPECT_EQ(mapSlotColor(13), storageSlotColor(1));
    EXPECT_EQ(mapSlotColor(-1).resolve(true), kSystemGray);
    EXPECT_EQ(mapSlotColor(-7).resolve(true), kSystemGray);

    // One value, drawn in both appearances, shows both entries.
    const SlotColor blue = storageSlotColor(0);
    EXPECT_EQ(hex(blue.resolve(false)), "2a78d6");
    EXPECT_EQ(hex(blue.resolve(true)), "3987e5");
    EXPECT_EQ(hex(ChartKit::storageSlotColor(QVariant(), true)), hex(kSystemGray));
    EXPECT_EQ(hex(ChartKit::mapSlotColor(7, true)), "d95926");
}

TEST(StorageBar, SliceWidths) {
    auto slice = [](qint64 bytes) { return StorageSlice{QStringLiteral("s"), QStringLiteral("S"), bytes, 0, {}}; };
    // The gaps come off first: 306 − 3 × 2 = 300, and 25 of 100 is 75. The fraction 0.3 has no
    // effect while there are slices.
    const StorageBarLayout thirds = storageBarLayout({slice(25), slice(25), slice(25)}, 100, 0.3, 306);
    EXPECT_FALSE(thirds.fallbackWidth);
    EXPECT_EQ(thirds.sliceWidths, (std::vector<double>{75, 75, 75}));
    // 3 × 75 + 3 gaps of 2 leave 75 points of track on the right.
    EXPECT_EQ(storageBarLayout({slice(0), slice(50)}, 100, 0, 104).sliceWidths, (std::vector<double>{2, 50}));
    // The gap of 2 leaves −1, and the slice still gets the minimum width of 2.
    EXPECT_EQ(storageBarLayout({slice(10)}, 100, 0, 1).sliceWidths, (std::vector<double>{2})) << "no usable width";

    struct Case {
        QList<StorageSlice> slices;
        qint64 total;
        double fraction;
    };
    // No slices, or a total below 1, fill the clamped fraction of a 200-point bar.
    const Case fallbacks[] = {{{}, 100, 0.5}, {{}, 100, 1.7}, {{}, 100, -0.2}, {{slice(30)}, 0, 0.5}};
    // 1.7 is clamped to 1 and −0.2 to 0; a total of 0 ignores the slice and uses 0.5 × 200.
    const double expected[] = {100, 200, 0, 100};
    for (std::size_t i = 0; i < std::size(fallbacks); ++i) {
        const Case& c = fallbacks[i];
        const StorageBarLayout l = storageBarLayout(c.slices, c.total, c.fraction, 200);
        ASSERT_TRUE(l.fallbackWidth) << i;
        EXPECT_EQ(*l.fallbackWidth, expected[i]) << i;
        EXPECT_TRUE(l.sliceWidths.empty()) << i;
    }
}

TEST(StorageBar, Tips) {
    const StorageSlice apps{QStringLiteral("apps"), QStringLiteral("Apps"), 1'500'000'000, 1,
                            QStringLiteral("Programs in the app folders.")};
    EXPECT_EQ(storageSliceTip(apps), QStringLiteral("Apps: 1.5 GB – Programs in the app folders."));
    EXPECT_EQ(storageLegendFreeName(), QStringLiteral("Free"));
}
