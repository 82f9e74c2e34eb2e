/*
 * Checks how per-app usage counts and remembered settings are stored as JSON, and how they turn
 * into a score, a start delay and display rows. Tests of stored data put bytes under "macLearning"
 * before constructing MacLearning; the others begin with an empty store. They then drive it
 * through its note, remember, forget and reset calls, and compare the live store with what was
 * written back to Defaults. Time comes from a fake clock, so hours and dates are fixed numbers. A
 * fixture has its own defaults file and clock, so counts do not carry over between tests or
 * between the cases of a loop.
 */
#include "boost/MacLearning.h"
#include "platform/Defaults.h"
#include "support/FakeClock.h"
#include "support/TempDir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace tavimo;

namespace {

// Built in UTC so that expected hours do not depend on the zone of the machine running the tests;
// a test about local hours sets a zone on the clock instead.
QDateTime learnedAt(int y, int m, int d, int h = 10, int min = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min), QTimeZone::utc());
}

// Member order matters: the defaults file lives inside the directory, so the directory is built
// first and destroyed last. Tests declare MacLearning after the fixture because it is handed a
// pointer to these defaults, which must outlive it.
struct LearningFixture {
    test::TempDir dir;
    Defaults defaults{dir.file("defaults.ini")};
    test::FakeClock clock{learnedAt(2026, 3, 2, 21, 15)};

    // A missing key reads as empty bytes here and as an empty object in storedJson(), so tests
    // that care whether anything was saved ask defaults.contains() instead.
    QByteArray stored() const { return defaults.data(QStringLiteral("macLearning")).value_or(QByteArray()); }
    QJsonObject storedJson() const { return QJsonDocument::fromJson(stored()).object(); }
};

// A record as another launch wrote it.
QJsonObject appObject() {
    // The counts are whole numbers while "seconds" and "lastUsed" carry fractions that a double
    // holds exactly, so the round trip can compare for equality. "prefs" is absent on purpose: it
    // is optional, and a test needing it adds it through with().
    return QJsonObject{{"name", "Blender"}, {"boosts", 5},   {"skipped", 1}, {"picked", 2},
                       {"seconds", 812.5},  {"cpu", 3},      {"gpu", 40},    {"both", 2},
                       {"hours", QJsonArray{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0}},
                       {"lastUsed", 794'000'000.25}};
}

// Varies the record in two ways: a changed app object replaces the nested one, and drop removes
// top-level keys only. "futureKey" stands for a key this reader does not know.
QByteArray document(const QJsonObject& app = appObject(), const QStringList& drop = {}) {
    QJsonObject root{
        {"apps", QJsonObject{{"blender", app}}},
        {"startupApps", QJsonObject{{"dropbox", QJsonObject{{"name", "Dropbox"}, {"seen", 3}, {"cpuSeconds", 140.5}}}}},
        {"restarts", QJsonArray{QJsonObject{{"date", 793'000'000.0}, {"readySeconds", 95.5}, {"calmed", QJsonArray{"Dropbox"}}}}},
        {"restartCount", 7},
        {"lastBoot", 1'770'000'000.5},
        {"futureKey", true},
    };
    for (const QString& key : drop) root.remove(key);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// Works on its own copy, so the caller's object stays as it was. insert() replaces an existing key
// and adds a missing one, which lets the same helper break a field or supply the optional "prefs".
QJsonObject with(QJsonObject object, const QString& key, const QJsonValue& value) {
    object.insert(key, value);
    return object;
}

QJsonObject without(QJsonObject object, const QString& key) {
    object.remove(key);
    return object;
}

} // namespace

TEST(MacLearning, StoredRecordRoundTrip) {
    LearningFixture f;
    f.defaults.setData(QStringLiteral("macLearning"), document());
    MacLearning learning(&f.defaults, f.clock);
    // A reference to the live store, so the comparisons after later saves see its current state
    // and not the one loaded here.
    const MacLearning::Store& s = learning.store();
    ASSERT_EQ(s.apps.size(), 1);
    // QMap::value() returns a copy, which the const reference keeps alive to the end of the test;
    // later changes to the store do not show in it.
    const LearnedApp& app = s.apps.value("blender");
    EXPECT_EQ(app.name, "Blender");
    EXPECT_EQ(app.gpu, 40);
    EXPECT_EQ(app.hours.size(), 24);
    EXPECT_EQ(app.hours[21], 5);
    EXPECT_DOUBLE_EQ(toReferenceSeconds(app.lastUsed), 794'000'000.25);
    EXPECT_FALSE(app.prefs.has_value());
    EXPECT_EQ(s.startupApps.value("dropbox"), (StartupAppRecord{"Dropbox", 3, 140.5}));
    ASSERT_EQ(s.restarts.size(), 1);
    EXPECT_DOUBLE_EQ(toReferenceSeconds(s.restarts[0].date), 793'000'000.0);
    EXPECT_EQ(s.restarts[0].calmed, QStringList{"Dropbox"});
    EXPECT_EQ(s.restartCount, 7);
    EXPECT_DOUBLE_EQ(s.lastBoot, 1'770'000'000.5) << "counted since 1970, kept as read";

    // Written back: same keys and values, integers without fractions, "prefs" left out.
    learning.save();
    const QJsonObject json = f.storedJson();
    const QJsonObject written = json.value("apps").toObject().value("blender").toObject();
    // Comparing the whole object also catches an added key, so an app without settings must be
    // written with no "prefs" at all, not with a null or an empty object.
    EXPECT_EQ(written, appObject());
    EXPECT_FALSE(f.stored().contains("\"boosts\":5.0"));
    // Looking for a single space is enough to detect indented output only because no name in this
    // record contains one.
    EXPECT_FALSE(f.stored().contains(' ')) << "compact";
    EXPECT_FALSE(json.contains("futureKey")) << "unknown keys are ignored";
    // decoded() returns an optional, and an empty optional equals no store, so this also proves
    // that the written bytes can be read again.
    EXPECT_EQ(MacLearning::Store::decoded(f.stored()), s);

    // Remembered settings are written with only their set fields.
    learning.rememberPrefs(QStringLiteral("Blender"), AppPrefs{true, std::nullopt, false, 85.0, QStringLiteral("GPU")});
    EXPECT_EQ(f.storedJson().value("apps").toObject().value("blender").toObject().value("prefs").toObject(),
              (QJsonObject{{"pauseHelpers", true}, {"lowerOthers", false}, {"heatLimitC", 85}, {"workload", "GPU"}}));
    EXPECT_EQ(MacLearning::Store::decoded(f.stored()), learning.store());
    EXPECT_FALSE(f.defaults.contains(QStringLiteral("macLearning.unreadable")));
}

// One bad field rejects the whole record; nothing is read in part. Loading writes nothing, so the
// original bytes stay in place until a save would overwrite them, and at that moment they are
// copied to "macLearning.unreadable".
TEST(MacLearning, UnreadableRecordsGiveAnEmptyStoreAndAreKeptAsideAtTheFirstSave) {
    struct Case {
        const char* what;
        QByteArray data;
    };
    // Each entry damages one thing in a record that otherwise reads, so a failure names the
    // missing or mistyped field. The last one fails earlier, at JSON parsing.
    const std::vector<Case> cases{
        {"no \"restartCount\"", document(appObject(), {"restartCount"})},
        {"no \"lastBoot\"", document(appObject(), {"lastBoot"})},
        {"an app without \"hours\"", document(without(appObject(), "hours"))},
        {"an app without \"lastUsed\"", document(without(appObject(), "lastUsed"))},
        {"a count with a fraction", document(with(appObject(), "boosts", 2.5))},
        {"a count as text", document(with(appObject(), "picked", "2"))},
        {"a name that is a number", document(with(appObject(), "name", 3))},
        {"a setting of the wrong type", document(with(appObject(), "prefs", QJsonObject{{"keepAwake", "yes"}}))},
        {"prefs that are no object", document(with(appObject(), "prefs", QJsonArray{}))},
        {"not JSON", QByteArray("\xff\xfe")},
    };
    for (const Case& c : cases) {
        LearningFixture f;
        f.defaults.setData(QStringLiteral("macLearning"), c.data);
        MacLearning learning(&f.defaults, f.clock);
        EXPECT_EQ(learning.store(), MacLearning::Store()) << c.what;
        EXPECT_EQ(f.stored(), c.data) << c.what << ": left alone until the next save";
        EXPECT_FALSE(f.defaults.contains(QStringLiteral("macLearning.unreadable"))) << c.what;

        // Picking an app saves at once, which makes this the first save after the failed load.
        learning.notePicked(QStringLiteral("Zed"));
        EXPECT_EQ(f.defaults.data(QStringLiteral("macLearning.unreadable")), c.data) << c.what;
        // Only the new app is there: Blender from the damaged record must not slip into the fresh
        // store.
        EXPECT_EQ(MacLearning::Store::decoded(f.stored())->apps.keys(), QStringList{"zed"}) << c.what;

        // Later saves leave the kept bytes alone.
        learning.notePicked(QStringLiteral("Zed"));
        // By now "macLearning" holds a readable record. Copying it aside again would destroy the
        // only remaining copy of the old bytes.
        EXPECT_EQ(f.defaults.data(QStringLiteral("macLearning.unreadable")), c.data) << c.what;
    }
    // An empty settings object and missing optional fields read fine.
    LearningFixture f;
    f.defaults.setData(QStringLiteral("macLearning"), document(with(appObject(), "prefs", QJsonObject{})));
    MacLearning learning(&f.defaults, f.clock);
    // The empty object loads as settings that are present but have no field set, and
    // learnedPrefs() then reports such settings as none. A caller therefore need not tell the two
    // states apart.
    EXPECT_EQ(learning.store().apps.value("blender").prefs, AppPrefs{});
    EXPECT_EQ(learning.learnedPrefs(QStringLiteral("Blender")), std::nullopt) << "no field set counts as none";
}

// Counting a boost indexes the list by hour. With the stored two entries, slot 21 would lie
// outside it, so loading or counting has to extend the list to 24 first.
TEST(MacLearning, ShortHoursListsAreFilledSoCountingNeverFails) {
    LearningFixture f;
    f.defaults.setData(QStringLiteral("macLearning"), document(with(appObject(), "hours", QJsonArray{1, 2})));
    MacLearning learning(&f.defaults, f.clock);
    learning.noteBoost(QStringLiteral("Blender"));
    const QList<qint64> hours = learning.store().apps.value("blender").hours;
    ASSERT_EQ(hours.size(), 24);
    EXPECT_EQ(hours[0], 1);
    // The added slots start at zero: one boost at 21:15 makes slot 21 exactly 1, while the stored
    // value in slot 0 is kept.
    EXPECT_EQ(hours[21], 1);
}

TEST(MacLearning, NotesCountPerAppWhateverTheCase) {
    LearningFixture f;
    MacLearning learning(&f.defaults, f.clock);
    learning.noteWorkload(QStringLiteral("Blender"), AIWorkload::unknown);
    EXPECT_TRUE(learning.store().apps.isEmpty()) << "an unknown workload creates no record";
    EXPECT_FALSE(f.defaults.contains(QStringLiteral("macLearning")));

    learning.noteWorkload(QStringLiteral("Blender"), AIWorkload::gpu);
    learning.noteWorkload(QStringLiteral("Blender"), AIWorkload::both);
    learning.noteWorkload(QStringLiteral("Blender"), AIWorkload::cpu);
    // Samples stay in memory and reach the disk with the next note that saves, so samples taken
    // since the last save are not yet in the defaults.
    EXPECT_FALSE(f.defaults.contains(QStringLiteral("macLearning"))) << "workload samples do not save";

    // Moves the clock from 21:15 to 21:16, so that lastUsed below can only come from the later
    // notes.
    f.clock.advance(60);
    learning.noteBoost(QStringLiteral("blender"));
    // Three endings, one rule each: stopped by the user below 30 s is a skip, stopped at exactly
    // 30 s is not, and an ending that is not the user's is not a skip even after 5 s.
    learning.noteBoostEnded(QStringLiteral("blender"), true, 29.9);
    learning.noteBoostEnded(QStringLiteral("BLENDER"), true, 30);
    learning.noteBoostEnded(QStringLiteral("blender"), false, 5);
    learning.notePicked(QStringLiteral("blender"));
    ASSERT_EQ(learning.store().apps.keys(), QStringList{"blender"});
    const LearnedApp app = learning.store().apps.value("blender");
    EXPECT_EQ(app.name, "blender") << "the latest form of the name wins";
    EXPECT_EQ((std::array<qint64, 6>{app.cpu, app.gpu, app.both, app.boosts, app.skipped, app.picked}),
              (std::array<qint64, 6>{1, 1, 1, 1, 1, 1}))
        << "29.9 s stopped by the user counts as skipped, 30 s does not";
    // The time of all three endings is added, skipped or not: 29.9 + 30 + 5 = 64.9.
    EXPECT_DOUBLE_EQ(app.seconds, 64.9);
    EXPECT_EQ(app.hours[21], 1);
    EXPECT_EQ(app.lastUsed, learnedAt(2026, 3, 2, 21, 16));
    // The saved app equals the live one including its cpu, gpu and both counts, so the earlier
    // unsaved samples were written along with the later notes.
    EXPECT_EQ(MacLearning::Store::decoded(f.stored())->apps.value("blender"), app) << "saved";
}

TEST(MacLearning, BoostHoursFollowTheUsersZone) {
    LearningFixture f;
    f.clock.setZone(QTimeZone(QByteArrayLiteral("Asia/Kolkata")));  // +05:30
    MacLearning learning(&f.defaults, f.clock);
    learning.noteBoost(QStringLiteral("Blender"));  // 21:15 UTC is 02:45 there
    EXPECT_EQ(learning.store().apps.value("blender").hours[2], 1);
}

// The score that fits each row is boosts + 3 × picks − 3 × skips, for example 3 boosts and 2 skips
// give 3 − 6 = −3. The delay is decided apart from it: the row with four picks scores 12 and still
// waits the default 5 s.
TEST(MacLearning, ScoreAndStartDelay) {
    struct Case {
        qint64 boosts, skipped, picked;
        double fallback;
        qint64 score;
        double delay;
    };
    // With two skips, 3 boosts raise the delay to 20 s, 4 leave the default and 6 lower it to 2 s.
    // Both adjustments are limits, not fixed values: "often boosted" takes the smaller of 2 s and
    // the default, "often stopped" the larger of 20 s and the default.
    const std::vector<Case> cases{
        {3, 0, 0, 5, 3, 2},     // often boosted: 2 s
        {2, 0, 0, 5, 2, 5},     // not yet often
        {3, 2, 0, 5, -3, 20},   // often stopped: at least 20 s
        {4, 2, 0, 5, -2, 5},    // neither: 4 < 6 and 4 < 6
        {6, 2, 0, 5, 0, 2},     // boosted three times as often as stopped
        {3, 2, 0, 1, -3, 20},   // a short default still waits 20 s
        {3, 2, 0, 25, -3, 25},  // a longer default stays
        {3, 0, 0, 25, 3, 2},    // a long default drops to 2 s
        {3, 0, 0, 1, 3, 1},     // a shorter default stays
        {0, 0, 4, 5, 12, 5},    // picks count three
    };
    for (const Case& c : cases) {
        LearningFixture f;
        MacLearning learning(&f.defaults, f.clock);
        for (qint64 i = 0; i < c.boosts; ++i) learning.noteBoost(QStringLiteral("Blender"));
        // Ended by the user after 3 s, well under 30 s, so each call counts as one skip.
        for (qint64 i = 0; i < c.skipped; ++i) learning.noteBoostEnded(QStringLiteral("Blender"), true, 3);
        for (qint64 i = 0; i < c.picked; ++i) learning.notePicked(QStringLiteral("Blender"));
        EXPECT_EQ(learning.score(QStringLiteral("BLENDER")), c.score) << c.boosts << "/" << c.skipped << "/" << c.picked;
        EXPECT_EQ(learning.boostDelay(QStringLiteral("blender"), c.fallback), c.delay)
            << c.boosts << "/" << c.skipped << " default " << c.fallback;
    }
    LearningFixture f;
    MacLearning learning(&f.defaults, f.clock);
    // An app without a record is a normal input: it scores 0, keeps the caller's delay and has no
    // settings.
    EXPECT_EQ(learning.score(QStringLiteral("Nobody")), 0);
    EXPECT_EQ(learning.boostDelay(QStringLiteral("Nobody"), 7.5), 7.5);
    EXPECT_EQ(learning.learnedPrefs(QStringLiteral("Nobody")), std::nullopt);
}

TEST(MacLearning, RememberedWorkloadAndForgetting) {
    LearningFixture f;
    MacLearning learning(&f.defaults, f.clock);
    learning.rememberWorkload(QStringLiteral("Blender"), WorkloadChoice::both);
    EXPECT_EQ(learning.learnedPrefs(QStringLiteral("blender")), (AppPrefs{{}, {}, {}, {}, QStringLiteral("CPU + GPU")}));
    ASSERT_EQ(learning.learnedRows(5).size(), 1u) << "listed for its settings alone";
    EXPECT_EQ(learning.learnedRows(5)[0].text, "still learning what it works on · boosted 0× · Autopilot boosts it after 5 s of work");

    // The automatic choice removes the remembered workload. As that was the only field set, the
    // settings go as a whole, and with no boosts either the app leaves the list.
    learning.rememberWorkload(QStringLiteral("Blender"), WorkloadChoice::automatic);
    EXPECT_FALSE(learning.store().apps.value("blender").prefs.has_value()) << "nothing left to remember";
    EXPECT_TRUE(learning.learnedRows(5).empty());

    learning.rememberPrefs(QStringLiteral("Blender"), AppPrefs{true, {}, {}, {}, {}});
    // Changes the workload field alone; the pauseHelpers setting stored just before has to
    // survive.
    learning.rememberWorkload(QStringLiteral("Blender"), WorkloadChoice::gpu);
    EXPECT_EQ(learning.learnedPrefs(QStringLiteral("Blender")), (AppPrefs{true, {}, {}, {}, QStringLiteral("GPU")}));

    // Taken before the clock moves, so that a forgetPrefs() that renewed lastUsed would show up as
    // a 100 s difference.
    const QDateTime used = learning.store().apps.value("blender").lastUsed;
    f.clock.advance(100);
    // Unlike the note and remember calls, this one does not lower-case its argument. Callers have
    // to pass the stored key, which is also what a row carries as its id; any other spelling
    // changes nothing.
    learning.forgetPrefs(QStringLiteral("Blender"));
    EXPECT_TRUE(learning.store().apps.value("blender").prefs.has_value()) << "the key is used as given, not lower-cased";
    learning.forgetPrefs(QStringLiteral("blender"));
    EXPECT_FALSE(learning.store().apps.value("blender").prefs.has_value());
    EXPECT_EQ(learning.store().apps.value("blender").lastUsed, used) << "forgetting does not touch the record";
    EXPECT_FALSE(MacLearning::Store::decoded(f.stored())->apps.value("blender").prefs.has_value()) << "saved";

    learning.reset();
    // Resetting saves too: the defaults must hold a record that decodes to an empty store, not the
    // old one.
    EXPECT_EQ(MacLearning::Store::decoded(f.stored()), MacLearning::Store());
}

TEST(MacLearning, LearnedRowTexts) {
    struct Case {
        qint64 cpu, gpu, both, boosts, skipped;
        int hour;  // of every boost
        const char* text;
    };
    // Row by row, 19 workload samples are still too few and 20 are enough. A 10 to 10 tie between
    // CPU and GPU reads as GPU, and 10 of 20 samples on both reads as both. An hour is named for
    // 12 and 4 boosts but not for 1, 2 or 3.
    const std::vector<Case> cases{
        {3, 30, 0, 12, 0, 21, "works the GPU · boosted 12× · Autopilot now boosts it after just 2 s · usually around 9 PM"},
        {10, 10, 0, 1, 0, 9, "works the GPU · boosted once · Autopilot boosts it after 4 s of work"},
        {15, 5, 0, 2, 0, 9, "works the CPU · boosted 2× · Autopilot boosts it after 4 s of work"},
        {5, 5, 9, 3, 2, 9, "still learning what it works on · boosted 3× · you often stop it, so Autopilot waits 20 s"},
        {5, 5, 10, 4, 2, 0, "works the CPU and GPU · boosted 4× · Autopilot boosts it after 4 s of work · usually around 12 AM"},
    };
    for (const Case& c : cases) {
        LearningFixture f;
        MacLearning learning(&f.defaults, f.clock);
        // Set before the first boost, since the hour is taken from the clock when a boost is
        // noted.
        f.clock.set(learnedAt(2026, 3, 2, c.hour, 5));
        for (qint64 i = 0; i < c.boosts; ++i) learning.noteBoost(QStringLiteral("Blender"));
        for (qint64 i = 0; i < c.skipped; ++i) learning.noteBoostEnded(QStringLiteral("Blender"), true, 3);
        for (auto [count, workload] : {std::pair{c.cpu, AIWorkload::cpu}, {c.gpu, AIWorkload::gpu}, {c.both, AIWorkload::both}})
            for (qint64 i = 0; i < count; ++i) learning.noteWorkload(QStringLiteral("Blender"), workload);
        // The fraction is cut off, not rounded: 4.9 appears as "4 s" in the rows that keep the
        // default.
        const std::vector<MacLearning::LearnedRow> rows = learning.learnedRows(4.9);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0], (MacLearning::LearnedRow{"blender", "Blender", QString::fromUtf8(c.text), QString()}));
    }
}

TEST(MacLearning, LearnedRowsListTheEightMostBoosted) {
    LearningFixture f;
    MacLearning learning(&f.defaults, f.clock);
    EXPECT_TRUE(learning.learnedRows(5).empty());
    // App n is boosted n times, so the expected order is known. It must follow the counts as
    // numbers: sorted as text, "App 9" would come before "App 11" in descending order.
    for (int app = 1; app <= 11; ++app)
        for (int i = 0; i < app; ++i) learning.noteBoost(QStringLiteral("App %1").arg(app));
    // Neither a pick nor remembered settings earn a place among the eight: these two apps have 0
    // and 1 boosts, and App 4 is the last one in.
    learning.notePicked(QStringLiteral("Picked only"));
    learning.rememberPrefs(QStringLiteral("App 1"), AppPrefs{{}, {}, {}, 0.0, {}});
    const std::vector<MacLearning::LearnedRow> rows = learning.learnedRows(5);
    QStringList names;
    for (const MacLearning::LearnedRow& row : rows) names << row.name;
    EXPECT_EQ(names, (QStringList{"App 11", "App 10", "App 9", "App 8", "App 7", "App 6", "App 5", "App 4"}));
    EXPECT_EQ(rows[0].id, "app 11");
    EXPECT_EQ(rows[0].prefs, "");
}

TEST(MacLearning, PrefsSummary) {
    // Unset fields are skipped, so separators stand only between parts that exist. A heat limit of
    // zero or below reads as Auto, 85.9 is cut to 85, and the workload "Auto" adds no text, which
    // leaves "Stay awake on" alone in the last row.
    const std::vector<std::pair<AppPrefs, const char*>> cases{
        {AppPrefs{}, ""},
        {AppPrefs{{}, {}, {}, 0.0, {}}, "heat limit Auto"},
        {AppPrefs{{}, {}, {}, -3.0, {}}, "heat limit Auto"},
        {AppPrefs{{}, {}, {}, 85.9, {}}, "heat limit 85°"},
        {AppPrefs{true, false, true, {}, {}}, "Pause background work on · Stay awake off · Hold back other apps on"},
        {AppPrefs{{}, {}, false, 90.0, QStringLiteral("CPU")}, "Hold back other apps off · heat limit 90° · runs on the CPU"},
        {AppPrefs{{}, {}, {}, {}, QStringLiteral("GPU")}, "runs on the GPU"},
        {AppPrefs{{}, {}, {}, {}, QStringLiteral("CPU + GPU")}, "runs on CPU + GPU"},
        {AppPrefs{{}, true, {}, {}, QStringLiteral("Auto")}, "Stay awake on"},
    };
    for (const auto& [prefs, text] : cases) EXPECT_EQ(prefs.summary(), QString::fromUtf8(text)) << text;
}
