/*
 * Checks how a boost's start time becomes the text in brackets that tells its length.
 */
#include "app/ActivityText.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

using namespace tavimo;

// Below a minute the seconds are cut, 59.9 to 59; from there minutes are rounded, 89 s to 1 and 90
// s to 2.
TEST(ActivityText, BoostedForText) {
    test::FakeClock clock;
    const std::vector<std::pair<double, QString>> cases = {
        {0, QStringLiteral(" (boosted 0 s)")},
        {59.9, QStringLiteral(" (boosted 59 s)")},
        {60, QStringLiteral(" (boosted 1 min)")},
        {89, QStringLiteral(" (boosted 1 min)")},
        {90, QStringLiteral(" (boosted 2 min)")},
        {3600, QStringLiteral(" (boosted 60 min)")},
        // A clock set back during the boost shows what it measured.
        {-5.5, QStringLiteral(" (boosted -5 s)")},
    };
    for (const auto& [ago, expected] : cases) {
        const QDateTime start = clock.now().addMSecs(-qint64(ago * 1000));
        EXPECT_EQ(boostedForText(start, clock), expected) << ago;
    }
    // Without a start there is no text.
    EXPECT_EQ(boostedForText(std::nullopt, clock), QString());
}
