/*
 * Checks how daily habits are recorded, pruned, stored as JSON and turned into a usual hour.
 * Routines loads its record from Defaults when constructed and, unlike a plain reader, saves at
 * that point if it had to start a new one. The tests watch version(), which rises with each save,
 * to tell a write from a call that changed nothing. Days and hours are worked out from the fake
 * clock in its current zone, so a test moves the clock before the call it wants to date.
 */
#include "boost/Routines.h"
#include "platform/Defaults.h"
#include "support/FakeClock.h"
#include "support/TempDir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace tavimo;

namespace {

QDateTime storedAt(int y, int m, int d, int h = 10, int min = 0, int s = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min, s), QTimeZone::utc());
}

// The directory comes first because the defaults file lies in it, and it is removed after the
// defaults are gone. The clock starts at 10:00 UTC on 2 March 2026, which the expected day keys
// and dates below rely on.
struct StoreFixture {
    test::TempDir dir;
    Defaults defaults{dir.file("defaults.ini")};
    test::FakeClock clock{storedAt(2026, 3, 2)};

    QByteArray stored() const { return defaults.data(QStringLiteral("routines")).value_or(QByteArray()); }
    QJsonObject storedJson() const { return QJsonDocument::fromJson(stored()).object(); }
};

// A record as another launch wrote it, with one day map per app.
QByteArray storeDocument(const QJsonObject& changes = {}, const QStringList& drop = {}) {
    QJsonObject root{
        {"started", 794'000'000.5},
        {"boostDays", QJsonObject{{"blender", QJsonObject{{"2026-03-01", 21}}}}},
        {"boostNames", QJsonObject{{"blender", "Blender"}}},
        {"modelDays", QJsonObject{{"Llama3:8B", QJsonObject{{"2026-03-01", 9}}}}},
        {"cleans", QJsonObject{{"caches", QJsonArray{794'000'000.0, 794'100'000.25}}}},
        {"decisions", QJsonObject{{"disk:weekly", true}, {"boost:blender", false}}},
        {"uploadAlerted", QJsonObject{{"proc:curl", "2026-03-01"}}},
        {"done", QJsonObject{{"boost:blender", "2026-03-01"}}},
        {"futureKey", "ignored"},
    };
    for (auto it = changes.begin(); it != changes.end(); ++it) root.insert(it.key(), it.value());
    for (const QString& key : drop) root.remove(key);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

} // namespace

TEST(RoutinesStore, ANewRecordIsStartedAndSavedAtOnce) {
    StoreFixture f;
    Routines routines(&f.defaults, f.clock);
    // The count starts at 0 and a loaded record leaves it there; 1 means the new record was saved
    // during construction.
    EXPECT_EQ(routines.version(), 1);
    EXPECT_EQ(routines.store().started, f.clock.now());
    const QJsonObject json = f.storedJson();
    EXPECT_DOUBLE_EQ(json.value("started").toDouble(), toReferenceSeconds(f.clock.now()));
    EXPECT_FALSE(json.contains("lastAutoClean")) << "left out when there is none";
    // The empty maps have to be written out, because a record without one of these keys may not be
    // read back: a missing "done" makes it unreadable. A missing key would give an undefined value
    // here, which does not equal an empty object.
    for (const char* key : {"boostDays", "boostNames", "modelDays", "cleans", "decisions", "uploadAlerted", "done"})
        EXPECT_EQ(json.value(QLatin1String(key)), QJsonObject()) << key;
    EXPECT_FALSE(f.defaults.contains(QStringLiteral("routines.unreadable")));
}

TEST(RoutinesStore, AStoredRecordIsReadAndNotWritten) {
    StoreFixture f;
    f.defaults.setData(QStringLiteral("routines"), storeDocument());
    Routines routines(&f.defaults, f.clock);
    EXPECT_EQ(routines.version(), 0);
    // Compared as bytes and with "futureKey" still inside, so even a rewrite with the same known
    // values would be noticed.
    EXPECT_EQ(f.stored(), storeDocument()) << "nothing written at load";
    const Routines::Store& s = routines.store();
    EXPECT_DOUBLE_EQ(toReferenceSeconds(s.started), 794'000'000.5);
    EXPECT_EQ(s.boostDays.value("blender").value("2026-03-01"), 21);
    // The capital letters in the model key are kept; only app keys are lower-cased.
    EXPECT_EQ(s.modelDays.value("Llama3:8B").value("2026-03-01"), 9);
    ASSERT_EQ(s.cleans.value("caches").size(), 2);
    EXPECT_DOUBLE_EQ(toReferenceSeconds(s.cleans.value("caches")[1]), 794'100'000.25);
    EXPECT_EQ(s.decisions, (QMap<QString, bool>{{"disk:weekly", true}, {"boost:blender", false}}));
    EXPECT_FALSE(s.lastAutoClean.has_value());

    // Saving and reading again gives the same record, the optional date included.
    Routines::Store copy = s;
    copy.lastAutoClean = storedAt(2026, 2, 27, 8, 30);
    const std::optional<Routines::Store> back = Routines::Store::decoded(copy.encoded());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->boostDays, copy.boostDays);
    EXPECT_EQ(back->cleans, copy.cleans);
    EXPECT_EQ(back->lastAutoClean, copy.lastAutoClean);
    EXPECT_EQ(back->uploadAlerted, copy.uploadAlerted);
    EXPECT_EQ(back->done, copy.done);
    EXPECT_EQ(back->boostNames, copy.boostNames);
}

// The fresh record is saved during construction, so the unreadable bytes have to be set aside
// before that save replaces them. One wrong value rejects the record as a whole.
TEST(RoutinesStore, UnreadableRecordsStartAfreshAndKeepTheirBytes) {
    struct Case {
        const char* what;
        QByteArray data;
    };
    // Each entry spoils one rule: required keys, whole hours, real Booleans, lists of dates. The
    // last two fail at the document level: cut-off JSON, and valid JSON whose top is a list
    // instead of an object.
    const std::vector<Case> cases{
        {"no \"done\" key", storeDocument({}, {"done"})},
        {"no \"started\" key", storeDocument({}, {"started"})},
        {"an hour with a fraction", storeDocument({{"boostDays", QJsonObject{{"a", QJsonObject{{"2026-03-01", 9.5}}}}}})},
        {"an hour as text", storeDocument({{"modelDays", QJsonObject{{"m", QJsonObject{{"2026-03-01", "9"}}}}}})},
        {"a decision that is no Boolean", storeDocument({{"decisions", QJsonObject{{"disk:weekly", 1}}}})},
        {"cleans that are no list", storeDocument({{"cleans", QJsonObject{{"caches", 794'000'000.0}}}})},
        {"a date as text", storeDocument({{"lastAutoClean", "yesterday"}})},
        {"not JSON", QByteArray("{\"started\":")},
        {"a list at the top", QByteArray("[]")},
    };
    for (const Case& c : cases) {
        StoreFixture f;
        f.defaults.setData(QStringLiteral("routines"), c.data);
        Routines routines(&f.defaults, f.clock);
        EXPECT_EQ(routines.store().started, f.clock.now()) << c.what;
        // The damaged record held two decisions in most cases; none may be carried over into the
        // new one.
        EXPECT_TRUE(routines.store().decisions.isEmpty()) << c.what;
        EXPECT_EQ(routines.version(), 1) << c.what;
        EXPECT_NE(f.stored(), c.data) << c.what << ": the new record is saved over it";
        EXPECT_EQ(f.defaults.data(QStringLiteral("routines.unreadable")), c.data) << c.what;
    }
    // An optional date that is present and a number is fine.
    StoreFixture f;
    f.defaults.setData(QStringLiteral("routines"), storeDocument({{"lastAutoClean", 794'200'000.0}}));
    Routines routines(&f.defaults, f.clock);
    // Still 0: the optional date is accepted, so no new record was started and nothing was saved.
    EXPECT_EQ(routines.version(), 0);
    EXPECT_DOUBLE_EQ(toReferenceSeconds(*routines.store().lastAutoClean), 794'200'000.0);
}

TEST(RoutinesStore, OnlyTheFirstBoostOfADayIsNoted) {
    StoreFixture f;
    Routines routines(&f.defaults, f.clock);
    f.clock.set(storedAt(2026, 3, 2, 9, 15));
    routines.noteBoost(QStringLiteral("Blender"));
    // One save for the new record and one for this boost.
    EXPECT_EQ(routines.version(), 2);
    EXPECT_EQ(routines.store().boostDays.value("blender"), (Routines::DayMap{{"2026-03-02", 9}}));
    EXPECT_EQ(routines.store().boostNames.value("blender"), "Blender");

    // Compares the raw bytes as well as the version, since the second boost of the day must change
    // neither the hour 9 nor the stored name.
    const QByteArray before = f.stored();
    f.clock.set(storedAt(2026, 3, 2, 22, 0));
    routines.noteBoost(QStringLiteral("blender"));
    EXPECT_EQ(routines.version(), 2) << "the same app later that day writes nothing";
    EXPECT_EQ(f.stored(), before);
    EXPECT_EQ(routines.store().boostNames.value("blender"), "Blender") << "the name is not touched either";

    // The next day the other spelling is noted under the same key and names it.
    f.clock.set(storedAt(2026, 3, 3, 8, 0));
    routines.noteBoost(QStringLiteral("BLENDER"));
    EXPECT_EQ(routines.store().boostDays.size(), 1);
    // Both spellings land in one day map, and each day keeps the hour of its first boost: 9 on the
    // 2nd, not 22, and 8 on the 3rd.
    EXPECT_EQ(routines.store().boostDays.value("blender"), (Routines::DayMap{{"2026-03-02", 9}, {"2026-03-03", 8}}));
    EXPECT_EQ(routines.store().boostNames.value("blender"), "BLENDER");
    EXPECT_EQ(Routines::Store::decoded(f.stored())->boostDays, routines.store().boostDays) << "saved";
}

TEST(RoutinesStore, ModelsKeepTheirNameAndDaysFollowTheUsersZone) {
    StoreFixture f;
    f.clock.setZone(QTimeZone(QByteArrayLiteral("Asia/Tokyo")));
    Routines routines(&f.defaults, f.clock);
    // 23:30 UTC is 08:30 of the next day in Tokyo.
    f.clock.set(storedAt(2026, 3, 2, 23, 30));
    // The first call is noted and saved, the second is the same model on the same day and does
    // nothing, and the third is a different key because of its case. With the save at construction
    // that makes version 3.
    routines.noteModel(QStringLiteral("Llama3:8B"));
    routines.noteModel(QStringLiteral("Llama3:8B"));
    routines.noteModel(QStringLiteral("llama3:8b"));
    EXPECT_EQ(routines.store().modelDays.value("Llama3:8B"), (Routines::DayMap{{"2026-03-03", 8}}));
    EXPECT_EQ(routines.store().modelDays.size(), 2) << "model names are not lower-cased";
    EXPECT_EQ(routines.version(), 3);
}

TEST(RoutinesStore, CleanupsCountOnlyKnownCategoriesAndAlwaysSave) {
    StoreFixture f;
    Routines routines(&f.defaults, f.clock);
    // "downloads" is no known category and is dropped without a trace, while "caches" from the
    // same call is kept.
    routines.noteClean({QStringLiteral("caches"), QStringLiteral("downloads")});
    EXPECT_EQ(routines.store().cleans.keys(), QStringList{"caches"});
    EXPECT_EQ(routines.version(), 2);
    EXPECT_TRUE(routines.learnedCleanups().isEmpty()) << "one cleanup is no habit";

    // Moves the clock to 10:01, so that the second "caches" date can be told from the first.
    f.clock.advance(60);
    routines.noteClean({QStringLiteral("downloads")});
    EXPECT_EQ(routines.version(), 3) << "written even when nothing was added";
    routines.noteClean({QStringLiteral("caches"), QStringLiteral("logs")});
    EXPECT_EQ(routines.store().cleans.value("caches"), (QList<QDateTime>{storedAt(2026, 3, 2), storedAt(2026, 3, 2, 10, 1)}));
    // "caches" now has two dates and qualifies. "logs" was cleaned at most once on record, so it
    // is not listed.
    EXPECT_EQ(routines.learnedCleanups(), QStringList{"caches"}) << "two cleanups on one day count";
    EXPECT_EQ(Routines::autoCleanNames().size(), 7);
    EXPECT_EQ(Routines::autoCleanNames().value("containercaches"), "App Store app caches");
}

// The hours of the last seven days are sorted and the entry at index n / 2 taken as the median.
// That is the answer only if at least four days lie within one hour of it; otherwise there is no
// usual hour.
TEST(RoutinesStore, UsualHourNeedsFourRecentDaysNearTheirMedian) {
    struct Case {
        const char* what;
        std::vector<int> hours;  // on today, yesterday, …
        std::optional<int> usual;
    };
    // In 9, 9, 10, 14 the median is 10 and only three days are near it. In 7, 8, 8, 9, 15, 16, 20
    // it is 9, and 7 is already two hours off, which again leaves three. Hours are compared as
    // plain numbers, so 0 and 23 count as far apart although they are neighbours on the clock.
    const std::vector<Case> cases{
        {"9, 9, 10, 14: three near the median 10", {9, 9, 10, 14}, std::nullopt},
        {"9, 10, 10, 11", {9, 10, 10, 11}, 10},
        {"no wrap at midnight", {23, 0, 23, 23}, std::nullopt},
        {"three days", {9, 9, 9}, std::nullopt},
        {"even count takes the upper middle", {8, 8, 9, 9, 10, 10}, 9},
        {"seven days, four near", {7, 8, 8, 9, 15, 16, 20}, std::nullopt},
        {"seven days, four near the upper median", {1, 2, 3, 14, 14, 15, 15}, 14},
    };
    StoreFixture f;
    Routines routines(&f.defaults, f.clock);
    for (const Case& c : cases) {
        Routines::DayMap days;
        // Keys come from dayKey() and the clock, since usualHour() ignores days outside the last
        // seven counted from now. The first hour belongs to today and each further one to the day
        // before.
        for (std::size_t i = 0; i < c.hours.size(); ++i)
            days.insert(routines.dayKey(f.clock.now().addDays(-qint64(i))), c.hours[i]);
        EXPECT_EQ(routines.usualHour(days), c.usual) << c.what;
    }
    // Three recent days and twenty older ones: the older ones do not count.
    Routines::DayMap days;
    // The first three days lie 0 to 2 days back and the rest 7 to 26 days back. Seven days back is
    // the first day outside the window, so an off-by-one there would supply the missing fourth
    // day.
    for (int back = 0; back < 23; ++back) days.insert(routines.dayKey(f.clock.now().addDays(-(back < 3 ? back : back + 4))), 9);
    EXPECT_EQ(routines.usualHour(days), std::nullopt);
    // Today counts as one of the seven, so the list runs back to 24 February across the end of the
    // month.
    EXPECT_EQ(routines.lastSevenDayKeys(),
              (QSet<QString>{"2026-03-02", "2026-03-01", "2026-02-28", "2026-02-27", "2026-02-26", "2026-02-25", "2026-02-24"}));
}

// The arguments are the hour, the seconds before it and the seconds after it. The start belongs to
// the window and the end does not: for 9, 60 and 600 it runs from 8:59:00 up to but not including
// 9:10:00.
TEST(RoutinesStore, IsNearIsAWindowOfTodaysCalendarDay) {
    StoreFixture f;
    Routines routines(&f.defaults, f.clock);
    const struct {
        QDateTime now;
        bool near;
    } cases[] = {
        {storedAt(2026, 3, 2, 8, 58, 59), false}, {storedAt(2026, 3, 2, 8, 59, 0), true},
        {storedAt(2026, 3, 2, 9, 9, 59), true},   {storedAt(2026, 3, 2, 9, 10, 0), false},
    };
    for (const auto& c : cases) {
        f.clock.set(c.now);
        EXPECT_EQ(routines.isNear(9, 60, 600), c.near) << c.now.toString(Qt::ISODate).toStdString();
    }
    f.clock.set(storedAt(2026, 3, 2, 23, 59, 30));
    // The window is built from midnight of the current day, which at 23:59:30 is almost a day ago.
    EXPECT_FALSE(routines.isNear(0, 60, 600)) << "the minute before midnight belongs to the day before";
    f.clock.set(storedAt(2026, 3, 2, 0, 5));
    EXPECT_TRUE(routines.isNear(0, 60, 600));

    // 09:00 in New York is 14:00 UTC in winter.
    f.clock.setZone(QTimeZone(QByteArrayLiteral("America/New_York")));
    // Only the zone differs from the earlier checks: 14:05 UTC is 9:05 there, so hour 9 matches
    // and hour 14 does not.
    f.clock.set(storedAt(2026, 3, 2, 14, 5));
    EXPECT_TRUE(routines.isNear(9, 60, 600));
    EXPECT_FALSE(routines.isNear(14, 60, 600));

    // 02:00 does not exist on 8 March 2026 there: the window opens at 03:00 EDT (07:00 UTC).
    f.clock.set(storedAt(2026, 3, 8, 6, 58, 59));
    EXPECT_FALSE(routines.isNear(2, 60, 600));
    // 6:59 UTC is 1:59 local time, one minute before the clocks jump to 3:00. The 60 s and 600 s
    // are counted in real time around that jump, so the window ends at 7:10 UTC.
    f.clock.set(storedAt(2026, 3, 8, 6, 59));
    EXPECT_TRUE(routines.isNear(2, 60, 600));
    f.clock.set(storedAt(2026, 3, 8, 7, 9, 59));
    EXPECT_TRUE(routines.isNear(2, 60, 600));
}

// 28 days before 29 March 2024 is 1 March, and that day is still kept; 29 February is one day too
// old.
TEST(RoutinesStore, PruningKeepsFourWeeksAndTheCutoffDay) {
    StoreFixture f;
    f.clock.set(storedAt(2024, 2, 20, 7));
    Routines routines(&f.defaults, f.clock);
    routines.noteModel(QStringLiteral("old"));
    f.clock.set(storedAt(2024, 2, 29, 7));
    routines.noteBoost(QStringLiteral("Blender"));
    f.clock.set(storedAt(2024, 3, 1, 7));
    routines.noteBoost(QStringLiteral("Blender"));
    f.clock.set(storedAt(2024, 3, 29, 7));
    // Noting Zed is what triggers the pruning seen below. It reaches the days of other apps and of
    // models too, not just those of the app being noted.
    routines.noteBoost(QStringLiteral("Zed"));
    EXPECT_EQ(routines.store().boostDays.value("blender"), (Routines::DayMap{{"2024-03-01", 7}}))
        << "29 February goes in a leap year, 1 March stays";
    EXPECT_FALSE(routines.store().modelDays.contains("old")) << "an emptied day map drops its model";
    EXPECT_EQ(routines.store().boostNames.value("blender"), "Blender") << "names are not pruned";
}

// The count is of local midnights passed since the start, not of full 24-hour periods: from 23:30
// to 0:00 in Berlin is half an hour and already makes one day.
TEST(RoutinesStore, DaysLearningCountsMidnightsInTheUsersZone) {
    StoreFixture f;
    f.clock.setZone(QTimeZone(QByteArrayLiteral("Europe/Berlin")));
    f.clock.set(storedAt(2026, 3, 2, 22, 30));  // 23:30 in Berlin
    Routines routines(&f.defaults, f.clock);
    EXPECT_EQ(routines.daysLearning(), 0);
    f.clock.set(storedAt(2026, 3, 2, 23, 0));  // midnight in Berlin
    EXPECT_EQ(routines.daysLearning(), 1);
    // 22:59 UTC is 23:59 on 8 March in Berlin, the sixth day after the start; one minute later the
    // date changes and the count becomes 7.
    f.clock.set(storedAt(2026, 3, 8, 22, 59));
    EXPECT_EQ(routines.daysLearning(), 6);
    f.clock.set(storedAt(2026, 3, 8, 23, 0));
    EXPECT_EQ(routines.daysLearning(), 7);
    f.clock.set(storedAt(2026, 3, 1, 12, 0));
    EXPECT_EQ(routines.daysLearning(), 0) << "a clock set back gives no negative count";
}

TEST(RoutinesStore, HourTextFollowsTheLocale) {
    StoreFixture f;
    Routines routines(&f.defaults, f.clock);
    EXPECT_EQ(routines.hourText(21), "9 PM");
    // Hours 0 and 12 are the edges of the 12-hour form, where the number shown is 12 and only AM
    // or PM tells them apart.
    EXPECT_EQ(routines.hourText(0), "12 AM");
    EXPECT_EQ(routines.hourText(12), "12 PM");
    // 25 is not a valid hour of the day, so there is no time to format and the plain number with
    // ":00" is given instead.
    EXPECT_EQ(routines.hourText(25), "25:00");
}
