/*
 * Checks that per-app traffic is counted into minute and hour slots, aged out, summed for charts
 * and upload figures, and carried across restarts in a JSON file. The fixture gives each test a
 * scratch folder, a clock the test advances by hand, and queues that hold background work until
 * the test runs it. Samples go in through add(), didRecord() decides when a save is due, and a
 * second history made on the same path reads back what the first one wrote. Expected slot numbers
 * are worked out from the fake clock, not from the real time.
 */
#include "network/TrafficHistory.h"
#include "support/FakeClock.h"
#include "support/HeldQueues.h"
#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace tavimo;

namespace {

using Bucket = TrafficHistory::Bucket;

struct HistoryTest : ::testing::Test {
    test::TempDir dir;
    test::FakeClock clock;  // 2026-03-02 10:00 UTC
    test::HeldQueues held;

    QString path() const { return dir.file(QStringLiteral("traffic.json")); }
    // Each call opens another history on the same path and clock, so calling it twice in one test
    // plays a restart. The history reads the fixture's clock as it goes: advancing the clock later
    // changes what a living history sees.
    std::unique_ptr<TrafficHistory> make() { return std::make_unique<TrafficHistory>(clock, path(), held.queues()); }
    // A negative count gives a time ahead of the clock.
    QDateTime minutesAgo(qint64 minutes) const { return clock.now().addSecs(-60 * minutes); }
    // A failed ASSERT leaves only this helper, not the test that called it. The data is on disk
    // once the file object closes at the end of the scope.
    void writeFile(const QByteArray& data) {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
};

// Gives nullopt both for an unknown key and for a key without that slot number, so a test can tell
// a missing slot from one that holds zeros.
std::optional<Bucket> slot(const TrafficHistory::Table& table, const QString& key, std::int64_t number) {
    const auto found = table.find(key);
    if (found == table.end()) return std::nullopt;
    for (const TrafficHistory::Slot& s : found->second)
        if (s.number == number) return s.bucket;
    return std::nullopt;
}

} // namespace

TEST_F(HistoryTest, CountsAnAppAlsoForTheWholeMachineAndIgnoresEmptySamples) {
    auto history = make();
    const std::int64_t minute = TrafficHistory::minuteNumber(clock.now());
    history->add(QStringLiteral("org.mozilla.firefox"), 0, 0, clock.now());
    EXPECT_TRUE(history->minutes().empty() && history->hours().empty());

    history->add(QStringLiteral("org.mozilla.firefox"), 100, 5, clock.now());
    // The clock stands at 10:00:00, so 30 seconds later is still the same minute. The two apps
    // share the "*" slot: 100 + 0 down and 5 + 7 = 12 up.
    history->add(QStringLiteral("proc:curl"), 0, 7, clock.now().addSecs(30));
    EXPECT_EQ(slot(history->minutes(), "org.mozilla.firefox", minute), (Bucket{100, 5}));
    EXPECT_EQ(slot(history->minutes(), "*", minute), (Bucket{100, 12}));
    EXPECT_EQ(slot(history->hours(), "*", minute / 60), (Bucket{100, 12}));
    EXPECT_EQ(history->appKeys(), (QStringList{"org.mozilla.firefox", "proc:curl"}));
    EXPECT_EQ(TrafficHistory::minuteNumber(clock.now()), clock.now().toSecsSinceEpoch() / 60);
}

// Both limits are inclusive: 1440 minutes and 168 hours back stay, one step further goes. A key
// disappears from a table together with its last slot there.
TEST_F(HistoryTest, PruneKeepsADayOfMinutesAndAWeekOfHoursAndDropsEmptiedKeys) {
    auto history = make();
    const std::int64_t minute = TrafficHistory::minuteNumber(clock.now());
    history->add(QStringLiteral("day-old"), 1, 0, minutesAgo(1440));
    history->add(QStringLiteral("too-old"), 1, 0, minutesAgo(1441));
    history->add(QStringLiteral("week-old"), 1, 0, minutesAgo(168 * 60));
    history->add(QStringLiteral("gone"), 1, 0, minutesAgo(169 * 60));
    // Slots ahead of the clock survive pruning; only age removes them.
    history->add(QStringLiteral("future"), 1, 0, minutesAgo(-2000));
    history->prune();

    EXPECT_TRUE(slot(history->minutes(), "day-old", minute - 1440));
    EXPECT_FALSE(history->minutes().count(QStringLiteral("too-old")));
    // The two tables age separately. 1441 minutes back is 09:59 the day before, too old for the
    // minutes but well inside the week of hours.
    EXPECT_TRUE(slot(history->hours(), "too-old", (minute - 1441) / 60));
    EXPECT_TRUE(slot(history->hours(), "week-old", minute / 60 - 168));
    EXPECT_FALSE(history->hours().count(QStringLiteral("gone")));
    EXPECT_FALSE(history->appKeys().contains(QStringLiteral("gone")));
    EXPECT_TRUE(slot(history->minutes(), "future", minute + 2000));
    EXPECT_FALSE(history->appKeys().contains(QStringLiteral("*")));
}

// The amounts are powers of two, so each sum shows exactly which samples fell into a slot. The
// newest slot is the last one, and quarters and hours follow the clock face instead of counting
// back from now.
TEST_F(HistoryTest, SeriesSlotsPerRange) {
    auto history = make();
    const QDateTime now = clock.now().addSecs(7 * 60);  // 10:07 UTC
    const QString key = QStringLiteral("app");
    history->add(key, 1, 0, now);                            // this minute
    history->add(key, 2, 0, now.addSecs(-7 * 60));           // 10:00, same quarter
    history->add(key, 4, 0, now.addSecs(-8 * 60));           // 09:59: the quarter before
    history->add(key, 8, 0, now.addSecs(-59 * 60));          // first minute of the hour range
    history->add(key, 16, 0, now.addSecs(-60 * 60));         // just before it
    // The oldest quarter of the day range starts 95 quarters before 10:00, at 10:15 the day
    // before. The next sample, 96 quarters back, is just outside.
    history->add(key, 32, 0, QDateTime(now.date(), QTime(10, 0), QTimeZone::utc()).addSecs(-95 * 15 * 60));
    history->add(key, 64, 0, QDateTime(now.date(), QTime(10, 0), QTimeZone::utc()).addSecs(-96 * 15 * 60));

    const std::vector<Bucket> hour = history->series(key, TrafficRange::hour, now);
    ASSERT_EQ(hour.size(), 60u);
    EXPECT_EQ(hour[59].down, 1);
    // 10:00 is seven minutes before now, hence index 59 - 7 = 52. Index 0 is 09:08, which leaves
    // out the 16 from 09:07.
    EXPECT_EQ(hour[52].down, 2);
    EXPECT_EQ(hour[0].down, 8);

    const std::vector<Bucket> day = history->series(key, TrafficRange::day, now);
    ASSERT_EQ(day.size(), 96u);
    EXPECT_EQ(day[95].down, 3);   // 10:00–10:14
    EXPECT_EQ(day[94].down, 4);   // 09:45–09:59
    EXPECT_EQ(day[0].down, 32);   // 95 quarters before 10:00; the one before is out

    const std::vector<Bucket> week = history->series(key, TrafficRange::week, now);
    ASSERT_EQ(week.size(), 168u);
    EXPECT_EQ(week[167].down, 3);
    EXPECT_EQ(week[166].down, 4 + 8 + 16);

    // An unknown key still gets the full number of zero slots, so callers need no special case for
    // it.
    const std::vector<Bucket> none = history->series(QStringLiteral("unknown"), TrafficRange::week, now);
    EXPECT_EQ(none, std::vector<Bucket>(168));
    EXPECT_EQ(trafficRangeText(TrafficRange::day), "24h");
}

// Ages are counted in whole hours: 0 to 23 make the last day, 24 to 167 fill six days with the
// nearest first. 167 / 24 is 6, which is the last index, 5; 168 is past the end.
TEST_F(HistoryTest, UploadStatsSplitsTheLastDayFromTheSixBefore) {
    auto history = make();
    const QString key = QStringLiteral("app");
    history->add(key, 0, 1, minutesAgo(23 * 60));
    history->add(key, 0, 10, minutesAgo(24 * 60));
    history->add(key, 0, 100, minutesAgo(167 * 60));
    history->add(key, 0, 1000, minutesAgo(168 * 60));
    history->add(key, 0, 5000, minutesAgo(-60));  // an hour ahead: not counted
    const auto [lastDay, days] = history->uploadStats(key, clock.now());
    EXPECT_EQ(lastDay, 1u);
    EXPECT_EQ(days, (std::array<std::uint64_t, 6>{10, 0, 0, 0, 0, 100}));
    EXPECT_EQ(history->uploadStats(QStringLiteral("other"), clock.now()).first, 0u);
}

// The held queues are never run here, so save(true) must have written the file by the time it
// returns. The quote in the key checks that keys are escaped in the JSON.
TEST_F(HistoryTest, SurvivesARestartThroughTheQuitSave) {
    auto history = make();
    history->add(QStringLiteral("a\"b"), 3, 4, clock.now());
    history->save(true);
    auto again = make();
    EXPECT_EQ(again->minutes(), history->minutes());
    EXPECT_EQ(again->hours(), history->hours());
}

// The four inputs fail in different ways: a slot number with a letter, a fractional count, a
// missing "hours" table, and text that is no JSON.
TEST_F(HistoryTest, AnUndecodableFileIsMovedAsideAndTheHistoryStartsEmpty) {
    const QByteArray bad = R"({"minutes":{"app":{"x12":{"down":1,"up":2}}},"hours":{}})";
    for (const QByteArray& data : {bad, QByteArray(R"({"minutes":{"app":{"12":{"down":1.5,"up":2}}},"hours":{}})"),
                                   QByteArray(R"({"minutes":{}})"), QByteArray("not json")}) {
        writeFile(data);
        auto history = make();
        EXPECT_TRUE(history->minutes().empty() && history->hours().empty()) << data.constData();
        EXPECT_FALSE(QFile::exists(path()));
        // From the second round on, an ".unreadable" file from the round before is already there,
        // so the move has to replace it for the contents to match.
        QFile aside(path() + QStringLiteral(".unreadable"));
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), data);
    }
    // A file that decodes is read, and no file at all is no error.
    const QByteArray minute = QByteArray::number(TrafficHistory::minuteNumber(clock.now()));
    writeFile(R"({"minutes":{"app":{")" + minute + R"(":{"down":1,"up":2}}},"hours":{}})");
    // Only "app" is there: loading takes the tables as they stand and does not rebuild the "*"
    // total.
    EXPECT_EQ(make()->minutes().size(), 1u);
    QFile::remove(path());
    EXPECT_TRUE(make()->minutes().empty());
}

// Seven rounds run at 0 to 60 seconds. Exactly 60 seconds is not yet enough for a save; more than
// that is needed.
TEST_F(HistoryTest, SavesInTheBackgroundAfterTheFirstMinuteThenAtMostOnceAMinute) {
    auto history = make();
    const QString key = QStringLiteral("app");
    for (int second = 0; second <= 60; second += 10) {
        history->add(key, 1, 1, clock.now());
        history->didRecord();
        clock.advance(10);
    }
    EXPECT_TRUE(held.background.empty());
    EXPECT_EQ(history->version(), 7);

    history->didRecord();  // 70 s after creation
    ASSERT_EQ(held.background.size(), 1u);
    for (int i = 0; i < 6; ++i) {
        clock.advance(10);
        history->didRecord();
    }
    EXPECT_EQ(held.background.size(), 1u);
    // The previous save was asked for at 70 seconds and the loop ended at 130, again exactly a
    // minute. One more second makes the next save due.
    clock.advance(1);
    history->didRecord();
    EXPECT_EQ(held.background.size(), 2u);

    // The save writes what was there when it was asked for, not what came after.
    history->add(key, 1000, 0, clock.now());
    held.runBackground();
    std::int64_t saved = 0;
    // Seven samples of 1 were there when the saves were asked for. A sum of 1007 would mean the
    // job read the live tables when it ran.
    for (const Bucket& point : make()->series(key, TrafficRange::hour, clock.now())) saved += point.down;
    EXPECT_EQ(saved, 7);
}
