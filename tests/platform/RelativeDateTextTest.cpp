/*
 * Checks the wording of a date relative to a given moment, both past and future.
 */
#include "platform/RelativeDateText.h"
#include "support/QtPrinters.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace tavimo;

TEST(RelativeDateText, TakesTheLargestWholeUnit) {
    // Now is passed in and fixed in UTC, so neither the day of the run nor a clock change can
    // shift a result.
    const QDateTime now(QDate(2026, 3, 31), QTime(12, 0), QTimeZone::utc());
    struct Case {
        qint64 secondsBefore;
        const char* expected;
    };
    // Units are cut, not rounded: 5 * 60 + 59 is 359 seconds and reads as 5 minutes, and 86399
    // seconds stay 23 hours. Negative entries lie in the future, and zero takes the future form
    // too.
    const Case cases[] = {
        {0, "in 0 seconds"},
        {1, "1 second ago"},
        {59, "59 seconds ago"},
        {60, "1 minute ago"},
        {5 * 60 + 59, "5 minutes ago"},
        {3600, "1 hour ago"},
        {86399, "23 hours ago"},
        {86400, "1 day ago"},
        {6 * 86400 + 86399, "6 days ago"},
        {7 * 86400, "1 week ago"},
        {27 * 86400, "3 weeks ago"},
        {-90, "in 1 minute"},
        {-2 * 3600, "in 2 hours"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secondsBefore);
        EXPECT_EQ(relativeDateText(now.addSecs(-c.secondsBefore), now), QString::fromUtf8(c.expected));
    }
    // Months and years by the calendar: 1 March to 31 March is not yet a month.
    EXPECT_EQ(relativeDateText(QDateTime(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc()), now), "4 weeks ago");
    EXPECT_EQ(relativeDateText(QDateTime(QDate(2026, 2, 28), QTime(12, 0), QTimeZone::utc()), now), "1 month ago");
    EXPECT_EQ(relativeDateText(QDateTime(QDate(2025, 3, 31), QTime(12, 0), QTimeZone::utc()), now), "1 year ago");
    // One day short of three years counts as two.
    EXPECT_EQ(relativeDateText(QDateTime(QDate(2023, 4, 1), QTime(12, 0), QTimeZone::utc()), now), "2 years ago");
}
