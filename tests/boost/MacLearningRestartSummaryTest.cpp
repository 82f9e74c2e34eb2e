/*
 * Checks how durations are worded and how the restart summary is built from saved records. The
 * summary test encodes a store into temporary defaults and makes a new learner over them for each
 * state, so the figures come from what was saved.
 */
#include "boost/MacLearning.h"
#include "platform/Defaults.h"
#include "support/FakeClock.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace tavimo;

TEST(MacLearningRestartSummary, DurationText) {
    // The value is rounded to whole seconds before the unit is chosen, so 59.5 already gives
    // minutes. A zero seconds part is dropped, and hours are not used.
    const std::pair<double, const char*> cases[] = {
        {0, "0 s"},   {42.4, "42 s"}, {59.4, "59 s"},       {59.5, "1 min"},
        {95, "1 min 35 s"}, {119.4, "1 min 59 s"}, {3600, "60 min"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(MacLearning::durationText(seconds), QString::fromUtf8(text)) << seconds;
}

TEST(MacLearningRestartSummary, ReadyTimesFromTheKeptRecords) {
    test::TempDir dir;
    Defaults defaults{dir.file("defaults.ini")};
    test::FakeClock clock;
    MacLearningStore store;
    store.restartCount = 5;
    for (const double ready : {95.0, 70.2, 48.0}) store.restarts << RestartRecord{clock.now(), ready, {}};
    defaults.setData(QString::fromLatin1(MacLearning::storeKey), store.encoded());

    const MacLearning learning(&defaults, clock);
    RestartSummary s = learning.restartSummary();
    EXPECT_TRUE(s.enabled);
    EXPECT_EQ(s.count, 5);
    EXPECT_EQ(s.lastReady, QStringLiteral("48 s"));
    EXPECT_EQ(s.first, QStringLiteral("1 min 35 s"));
    // First minus last, 95 − 48; the 70.2 between them does not count.
    EXPECT_DOUBLE_EQ(s.fasterSeconds, 47);
    EXPECT_EQ(s.history, (QVector<double>{95, 70.2, 48}));

    // One record: no first time, no gain; none: no ready time.
    store.restarts = {store.restarts.last()};
    defaults.setData(QString::fromLatin1(MacLearning::storeKey), store.encoded());
    s = MacLearning(&defaults, clock).restartSummary();
    EXPECT_EQ(s.lastReady, QStringLiteral("48 s"));
    EXPECT_FALSE(s.first);
    EXPECT_EQ(s.fasterSeconds, 0);

    defaults.setBool(QStringLiteral("learnRestarts"), false);
    MacLearning empty(&defaults, clock);
    // The defaults still hold the one-record store, so it is cleared first.
    empty.reset();
    s = empty.restartSummary();
    EXPECT_FALSE(s.enabled);
    EXPECT_FALSE(s.lastReady);
    EXPECT_TRUE(s.history.isEmpty());
}
