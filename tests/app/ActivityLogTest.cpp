/*
 * Checks AppModel's activity list and its daily boost statistics on a clock the tests set by hand.
 * A busy state set on the model is booked by the next tick(), which notices its start or end, so
 * the tests tick after changing it. The running period is kept apart as boostStarted() and reaches
 * stats() when it ends.
 */
#include "support/AppModelFixture.h"

#include <gtest/gtest.h>

using namespace tavimo;
using namespace tavimo::test;

TEST(ActivityLog, KeepsSixtyNewestFirstWithRisingIds) {
    AppModelFixture f;
    auto model = f.make();
    for (int i = 1; i <= 61; ++i) {
        model->log(QStringLiteral("bolt.fill"), QStringLiteral("line %1").arg(i),
                   i == 61 ? ActivityEvent::Kind::warn : ActivityEvent::Kind::info);
        // Gives each line its own time, so the loop below can ask for a strict fall.
        f.clock.advance(1);
    }
    const auto& events = model->activity();
    ASSERT_EQ(events.size(), 60u);
    EXPECT_EQ(events.front().text, QStringLiteral("line 61"));
    EXPECT_EQ(events.front().id, 61);
    EXPECT_EQ(events.front().kind, ActivityEvent::Kind::warn);
    EXPECT_EQ(events.back().text, QStringLiteral("line 2"));
    for (size_t i = 1; i < events.size(); ++i) {
        EXPECT_EQ(events[i - 1].id, events[i].id + 1);
        EXPECT_GT(events[i - 1].time, events[i].time);
    }
    model->log(QStringLiteral("bolt.fill"), QStringLiteral("line 62"));
    EXPECT_EQ(model->activity().front().id, 62);
}

TEST(ActivityLogStats, LogLineJustAfterMidnightRollsTheDayFirst) {
    AppModelFixture f;
    f.clock.set(QDateTime(QDate(2026, 3, 2), QTime(23, 59, 50), QTimeZone::utc()));
    auto model = f.make();
    AutopilotStats s = model->stats();
    s.boosts = 3;
    s.coolDowns = 2;
    s.appsHeldBack = 4;
    s.boostedSeconds = 100;
    model->setStats(s);

    f.clock.set(QDateTime(QDate(2026, 3, 3), QTime(0, 0, 1), QTimeZone::utc()));
    model->log(QStringLiteral("bolt.fill"), QStringLiteral("after midnight"));
    // A blank record but for the day: the counters of 2 March are gone though no tick() ran,
    // because log() itself rolls the day.
    AutopilotStats fresh;
    fresh.day = QDateTime(QDate(2026, 3, 3), QTime(0, 0), QTimeZone::utc());
    EXPECT_EQ(model->stats(), fresh);
}

TEST(ActivityLogStats, BoostOnAndOffBetweenTwoTicks) {
    AppModelFixture f;
    auto model = f.make();
    model->setAiActive(true);
    model->tick();
    f.clock.advance(3);
    model->setAiActive(false);
    model->tick();
    EXPECT_EQ(model->stats().boosts, 1);
    EXPECT_DOUBLE_EQ(model->stats().boostedSeconds, 3);
    EXPECT_FALSE(model->boostStarted());
}

TEST(ActivityLogStats, OverlappingBusyKindsAreOnePeriod) {
    // Autopilot would let go at once of a boost without a target; here it stands still.
    struct StillAutopilot : AppModel {
        using AppModel::AppModel;
        void runAutopilot() override {}
    };
    AppModelFixture f;
    auto model = f.make<StillAutopilot>();
    model->setAutoBoostPID(10);
    model->tick();
    f.clock.advance(5);
    model->setAiActive(true);
    model->tick();
    // The AI boost began before this one ended, so the busy state has no gap: 5 s before the
    // overlap and 5 s after it make one period of 10 s.
    model->setAutoBoostPID(std::nullopt);
    f.clock.advance(5);
    model->tick();
    EXPECT_EQ(model->stats().boosts, 1);
    // The running boost counts towards today's time and grows with it.
    EXPECT_DOUBLE_EQ(model->boostedSecondsToday(), 10);
    f.clock.advance(2);
    EXPECT_DOUBLE_EQ(model->boostedSecondsToday(), 12);
    model->setAiActive(false);
    model->tick();
    // Once ended, the 12 s sit in the stats and are not added a second time.
    EXPECT_DOUBLE_EQ(model->boostedSecondsToday(), model->stats().boostedSeconds);
    EXPECT_DOUBLE_EQ(model->stats().boostedSeconds, 12);
}

// A busy period across midnight is not counted again on the new day, and its whole
// length goes to the day it ends on.
TEST(ActivityLogStats, BusyPeriodAcrossMidnight) {
    AppModelFixture f;
    f.clock.set(QDateTime(QDate(2026, 3, 2), QTime(23, 0), QTimeZone::utc()));
    auto model = f.make();
    model->setAiActive(true);
    model->tick();
    EXPECT_EQ(model->stats().boosts, 1);

    f.clock.set(QDateTime(QDate(2026, 3, 3), QTime(0, 0, 1), QTimeZone::utc()));
    // The first tick of the new day clears the counters but keeps the running period open.
    model->tick();
    EXPECT_EQ(model->stats().boosts, 0);
    EXPECT_EQ(model->stats().day, QDateTime(QDate(2026, 3, 3), QTime(0, 0), QTimeZone::utc()));
    ASSERT_TRUE(model->boostStarted());

    f.clock.set(QDateTime(QDate(2026, 3, 3), QTime(1, 0), QTimeZone::utc()));
    model->setAiActive(false);
    model->tick();
    EXPECT_EQ(model->stats().boosts, 0);
    // 23:00 to 1:00 is two hours, 7200 s.
    EXPECT_DOUBLE_EQ(model->stats().boostedSeconds, 7200);
}
