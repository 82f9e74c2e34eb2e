/*
 * Checks byteCountText against a table of byte counts, in units of 1000: KB are whole, MB get one
 * decimal and GB two, and trailing zeros are dropped, so 1'200'000'000 reads 1.2 GB.
 */
#include "platform/ByteCountFormatter.h"

#include <gtest/gtest.h>

using namespace tavimo;

// A value that rounds up to 1000 moves to the next unit: 999'999 bytes would be 1000 KB and reads
// 1 MB.
TEST(ByteCountFormatterTest, WritesFileSizesInDecimalUnits) {
    const struct {
        std::int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "Zero KB"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {999'499, "999 KB"},
        {999'999, "1 MB"},
        {1'250'000, "1.3 MB"},
        {300'000'000, "300 MB"},
        {1'200'000'000, "1.2 GB"},
        {1'234'567'890, "1.23 GB"},
        {1'000'000'000'000, "1 TB"},
        {-1'200'000'000, "-1.2 GB"},
    };
    for (const auto& c : cases) EXPECT_EQ(byteCountText(c.bytes).toStdString(), c.text) << c.bytes;
}
