/*
 * Drives Routines through fake time and checks what it announces, loads, cleans, warns about and
 * suggests. A test first fills the fixture's store and the fake server's answers; make() then
 * writes the store into the defaults and builds the Ollama client and the Routines object on top.
 * After that the clock is moved and tick() is called with the fake hub, and results are read from
 * the log, the notices, the hub's cleanups, the server's requests and the saved record. Ollama
 * answers arrive asynchronously, so the tests wait for them before judging.
 */
#include "boost/Routines.h"
#include "models/Ollama.h"
#include "platform/Defaults.h"
#include "support/FakeClock.h"
#include "support/FakeLocalNotifications.h"
#include "support/FakeOllamaServer.h"
#include "support/FakeOllamaServerControl.h"
#include "support/OllamaTestConfig.h"
#include "support/FakeRoutineHub.h"
#include "support/FakeUploadHistory.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <memory>

using namespace tavimo;
using test::waitUntil;

namespace {

QDateTime utc(int y, int m, int d, int h, int min = 0, int s = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min, s), QTimeZone::utc());
}

// One line the routines logged, in the order of the logged signal's arguments. Equality covers the
// kind as well, so a right text logged as info instead of warn still fails a test.
struct LogLine {
    QString icon;
    QString text;
    Routines::LogKind kind;
    bool operator==(const LogLine&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LogLine. The kind is not printed: two lines that differ in the kind alone look the same in a
// failure message.
void PrintTo(const LogLine& line, std::ostream* os) { *os << line.icon.toStdString() << ": " << line.text.toStdString(); }

// Routines with a fake hub, fake upload figures and notices, and a real Ollama client
// talking to a fake server. The record was started eight days ago, so the learning
// week is over unless a test says otherwise.
struct RoutinesFixture {
    RoutinesFixture() {
        // Default answers of an idle server: nothing loaded, nothing installed, and a preload that
        // succeeds. A test that wants other answers to the first poll must set them before make().
        http.answer(QStringLiteral("/api/ps"), 200, R"({"models":[]})");
        http.answer(QStringLiteral("/api/tags"), 200, R"({"models":[]})");
        http.answer(QStringLiteral("/api/generate"), 200, R"({"done":true})");
        // Eight days before the fixture clock's March 10, 08:00. A test that needs the learning
        // week still running moves this forward before make().
        store.started = utc(2026, 3, 2, 10);
    }

    // A day map with `hour` on today and the days before it.
    Routines::DayMap habit(int hour, int days = 4) const {
        // The dates are counted back from the fake clock at the moment of the call. With the clock
        // on March 10 the default gives March 7, 8, 9 and 10, all with the same hour. A test that
        // later moves the clock to another day keeps the old dates unless it calls this again.
        Routines::DayMap map;
        for (int back = 0; back < days; ++back)
            map.insert(clock.now().addDays(-back).date().toString(QStringLiteral("yyyy-MM-dd")), hour);
        return map;
    }

    // Starts the Ollama client (its first poll done), then the routines.
    Routines& make() {
        ollama = std::make_unique<Ollama>(test::ollamaTestConfig(http), &defaults, &control);
        // The first poll tells the client whether the server runs and which models are loaded. A
        // tick before its end would be judged on an unfinished state. The list of installed models
        // is not covered by this wait, so tests that need it wait for it themselves.
        EXPECT_TRUE(waitUntil([&] { return !ollama->isPolling(); }));
        // The record has to be in the defaults before Routines is built, since that is where it
        // gets its history from. Changes to the fixture's store after this point have no effect on
        // the object returned.
        defaults.setData(QStringLiteral("routines"), store.encoded());
        routines = std::make_unique<Routines>(&defaults, clock, RoutineServices{ollama.get(), &uploads, &notices});
        // Connected after construction, so the log holds what is emitted from here on. A test that
        // builds a second Routines has to connect it to the log itself.
        QObject::connect(routines.get(), &Routines::logged, [this](const QString& icon, const QString& text, Routines::LogKind kind) {
            log.push_back({icon, text, kind});
        });
        return *routines;
    }

    // Decodes what is in the defaults now, not what the Routines object holds in memory, so a
    // match proves that the change was written out. Both dereferences need a valid stored record;
    // make() puts one there first.
    Routines::Store saved() const { return *Routines::Store::decoded(*defaults.data(QStringLiteral("routines"))); }

    // The order of these members matters: they are destroyed from the last to the first. The
    // routines go before the Ollama client they point to, and both go before the defaults, the
    // clock and the fakes they use.
    test::TempDir dir;
    Defaults defaults{dir.file("defaults.ini")};
    test::FakeClock clock{utc(2026, 3, 10, 8, 0)};
    test::FakeOllamaServer http;
    test::FakeOllamaServerControl control;
    test::FakeUploadHistory uploads;
    test::FakeLocalNotifications notices;
    test::FakeRoutineHub hub;
    Routines::Store store;
    std::unique_ptr<Ollama> ollama;
    std::unique_ptr<Routines> routines;
    std::vector<LogLine> log;
};

const char* loaded(const char* model) {
    // Static, so the returned pointer outlives the call. The next call overwrites the text, so a
    // result must be handed over before another one is made.
    static std::string body;
    body = std::string(R"({"models":[{"name":")") + model + R"(","size":5000000000,"size_vram":5000000000}]})";
    return body.c_str();
}

} // namespace

TEST(Routines, TickRunsAtMostEvery30SecondsAndNotesTheModelWithAutopilotOff) {
    RoutinesFixture f;
    f.http.answer(QStringLiteral("/api/ps"), 200, loaded("llama3:8b"));
    f.hub.autopilot = false;
    // Twenty seconds before midnight, so that the two later ticks fall on the next date and a note
    // made by either can be told from the first one.
    f.clock.set(utc(2026, 3, 10, 23, 59, 40));
    Routines& r = f.make();
    r.tick(f.hub);
    EXPECT_EQ(r.store().modelDays.value("llama3:8b"), (Routines::DayMap{{"2026-03-10", 23}}));

    // 23:59:40 plus 29 s is 00:00:09 on March 11. The skipped tick must not restart the 30 s: one
    // second later, 30 s after the first run, the next tick does run.
    f.clock.advance(29);  // past midnight
    r.tick(f.hub);
    EXPECT_FALSE(r.store().modelDays.value("llama3:8b").contains("2026-03-11")) << "29 s later nothing runs";
    f.clock.advance(1);
    r.tick(f.hub);
    // The hour noted is 0, which is also what a missing entry would give by default. The -1 keeps
    // the two apart.
    EXPECT_EQ(r.store().modelDays.value("llama3:8b").value("2026-03-11", -1), 0);
    EXPECT_TRUE(f.log.empty());
}

TEST(Routines, BoostRoutineIsAnnouncedOnceADayAroundItsHour) {
    RoutinesFixture f;
    // The habit is taken while the clock still stands at 08:00 on March 10, so it covers March 7
    // to 10. The decision key is the section's prefix followed by the app's key; without a true
    // decision the routine would be a mere suggestion.
    f.store.boostDays.insert("blender", f.habit(9));
    f.store.boostNames.insert("blender", "Blender");
    f.store.decisions.insert("boost:blender", true);
    f.clock.set(utc(2026, 3, 10, 8, 58, 59));
    Routines& r = f.make();
    r.tick(f.hub);
    EXPECT_TRUE(f.log.empty()) << "before the window";

    // 31 s after the first tick, so the 30 s limit between runs does not hide the result, and 30 s
    // into the window that opens at 08:59.
    f.clock.set(utc(2026, 3, 10, 8, 59, 30));
    r.tick(f.hub);
    const LogLine ready{"clock.badge.checkmark", "Ready for Blender's usual 9 AM run – it's boosted the moment it starts",
                        Routines::LogKind::info};
    EXPECT_EQ(f.log, std::vector<LogLine>{ready});
    // The day is stored under the routine's id. A comparison with today's date is enough to keep
    // the routine quiet until midnight, also after a restart, because the mark is in the saved
    // record.
    EXPECT_EQ(f.saved().done.value("boost:blender"), "2026-03-10");

    f.clock.set(utc(2026, 3, 10, 9, 5));
    r.tick(f.hub);
    EXPECT_EQ(f.log.size(), 1u) << "once a day";

    // On March 11 the habit's newest day is yesterday, and the four days still make a routine. The
    // tick with Autopilot off must leave the day unmarked, or the one 30 s later would have
    // nothing to announce.
    f.clock.set(utc(2026, 3, 11, 9, 0));
    f.hub.autopilot = false;
    r.tick(f.hub);
    EXPECT_EQ(f.log.size(), 1u) << "nothing acts while Autopilot is off";
    f.hub.autopilot = true;
    f.clock.advance(30);
    r.tick(f.hub);
    EXPECT_EQ(f.log, (std::vector<LogLine>{ready, ready})) << "the next day again";
}

TEST(Routines, BoostWindowOpensAMinuteEarlyAndLastsTwoHours) {
    RoutinesFixture f;
    f.store.boostDays.insert("blender", f.habit(9));
    f.store.decisions.insert("boost:blender", true);
    // Same habit as blender, but declined; kate below is accepted but has one day less. Each
    // differs from blender in one condition, so a false answer points to that condition.
    f.store.boostDays.insert("zed", f.habit(9));
    f.store.decisions.insert("boost:zed", false);
    f.store.boostDays.insert("kate", f.habit(9, 3));
    f.store.decisions.insert("boost:kate", true);
    Routines& r = f.make();
    // Both edges to the second for a usual hour of 9: 08:59:00 is inside and 11:00:00 is outside.
    // The two hours count from the full hour, not from the early opening, which makes the window
    // 121 minutes long.
    const struct {
        QDateTime now;
        bool open;
    } cases[] = {
        {utc(2026, 3, 10, 8, 58, 59), false},
        {utc(2026, 3, 10, 8, 59, 0), true},
        {utc(2026, 3, 10, 10, 59, 59), true},
        {utc(2026, 3, 10, 11, 0, 0), false},
    };
    for (const auto& c : cases) {
        f.clock.set(c.now);
        // Asked in capitals while the record's key is in lower case: the lookup ignores case, so
        // callers can pass a name as the process reports it.
        EXPECT_EQ(r.isBoostWindow(QStringLiteral("BLENDER")), c.open) << c.now.toString().toStdString();
    }
    // Well inside the window of a 9 o'clock habit, so the time cannot be the reason for the
    // refusals that follow.
    f.clock.set(utc(2026, 3, 10, 9, 30));
    EXPECT_FALSE(r.isBoostWindow(QStringLiteral("Zed"))) << "declined";
    EXPECT_FALSE(r.isBoostWindow(QStringLiteral("Kate"))) << "three days are no habit";
    EXPECT_FALSE(r.isBoostWindow(QStringLiteral("Nobody")));
}

TEST(Routines, ModelRoutineLoadsTheModelWhenTheServerCan) {
    RoutinesFixture f;
    f.store.modelDays.insert("llama3:8b", f.habit(9));
    f.store.decisions.insert("vram:llama3:8b", true);
    // The server runs but lists another model, so the first obstacle is that llama3:8b is not
    // installed.
    f.http.answer(QStringLiteral("/api/tags"), 200, R"({"models":[{"name":"qwen:7b","size":1}]})");
    // Two minutes before the usual hour, the first moment at which a model routine may run. Boost
    // routines open one minute before theirs.
    f.clock.set(utc(2026, 3, 10, 8, 58, 0));
    Routines& r = f.make();
    // The installed list comes in its own answer, which make() does not wait for. Waiting for
    // qwen:7b makes sure the tick meets a list without the model, not a list that has yet to
    // arrive.
    ASSERT_TRUE(waitUntil([&] { return f.ollama->installedModels().contains("qwen:7b"); }));

    // Installed models do not hold it: nothing is marked, the next run tries again.
    r.tick(f.hub);
    EXPECT_FALSE(r.store().done.contains("vram:llama3:8b"));

    f.http.answer(QStringLiteral("/api/tags"), 200, R"({"models":[{"name":"llama3:8b","size":1}]})");
    f.ollama->fetchInstalled();
    ASSERT_TRUE(waitUntil([&] { return f.ollama->installedModels().contains("llama3:8b"); }));
    // Another preload under way.
    f.http.answerOnce(QStringLiteral("/api/generate"), test::FakeOllamaServer::Answer{200, "{}", 300});
    // The preload of qwen:7b must still be running when the next tick comes, so its one-off answer
    // is held back. A routine does not start a second preload beside it, and it leaves its day
    // unmarked so that it can try again.
    f.ollama->preload(QStringLiteral("qwen:7b"));
    ASSERT_TRUE(f.ollama->isPreloading());
    f.clock.advance(30);
    r.tick(f.hub);
    EXPECT_FALSE(r.store().done.contains("vram:llama3:8b"));
    ASSERT_TRUE(waitUntil([&] { return !f.ollama->isPreloading(); }));

    // Counted after the qwen:7b preload has ended, so that request is already in the number and
    // exactly one more is expected.
    const int before = f.http.countTo(QStringLiteral("/api/generate"));
    f.clock.advance(30);
    r.tick(f.hub);
    // The mark is written when the request goes out. Later ticks then see the routine as done even
    // if a big model takes longer than 30 s to load.
    EXPECT_EQ(f.saved().done.value("vram:llama3:8b"), "2026-03-10") << "marked before the answer";
    ASSERT_TRUE(waitUntil([&] { return !f.log.empty(); }));
    const QList<test::FakeOllamaServer::Request> generate = f.http.requestsTo(QStringLiteral("/api/generate"));
    ASSERT_EQ(generate.size(), before + 1);
    // A generate request with a model and no prompt makes Ollama load the model without producing
    // any text.
    EXPECT_EQ(generate.last().json(), (QJsonObject{{"model", "llama3:8b"}}));
    EXPECT_EQ(f.log, (std::vector<LogLine>{
                         {"brain.head.profile", "Loaded llama3:8b for your usual 9 AM session", Routines::LogKind::info}}));

    // 08:59:30 is still inside the window and the model is installed, so the day's mark is what
    // holds the routine back.
    f.clock.advance(30);
    r.tick(f.hub);
    EXPECT_FALSE(f.ollama->isPreloading()) << "once a day";
}

// Three ways a due model routine can end without loading anything, each with a fixture of its own.
// A failed load and a model already in memory use up the day; a stopped server does not, so a
// later tick can still do the work.
TEST(Routines, ModelRoutineFailuresAndAModelAlreadyLoaded) {
    {
        RoutinesFixture f;
        f.store.modelDays.insert("llama3:8b", f.habit(9));
        f.store.decisions.insert("vram:llama3:8b", true);
        f.http.answer(QStringLiteral("/api/tags"), 200, R"({"models":[{"name":"llama3:8b","size":1}]})");
        // The model is installed and the server answers its polls, so the routine does send the
        // request and the failure comes back from the load itself.
        f.http.answer(QStringLiteral("/api/generate"), 500, "{}");
        // With the opening at 08:58 this puts the window from two minutes before the usual hour to
        // just under half an hour after it.
        f.clock.set(utc(2026, 3, 10, 9, 29, 59));  // the last second of the window
        Routines& r = f.make();
        ASSERT_TRUE(waitUntil([&] { return f.ollama->installedModels().contains("llama3:8b"); }));
        r.tick(f.hub);
        ASSERT_TRUE(waitUntil([&] { return !f.log.empty(); }));
        EXPECT_EQ(f.log, (std::vector<LogLine>{{"brain.head.profile", "Couldn't load llama3:8b early", Routines::LogKind::info}}));
        EXPECT_EQ(r.store().done.value("vram:llama3:8b"), "2026-03-10") << "done for the day all the same";
    }
    {
        RoutinesFixture f;
        f.store.modelDays.insert("llama3:8b", f.habit(9));
        f.store.decisions.insert("vram:llama3:8b", true);
        // Set before make(), whose wait for the first poll guarantees that the client knows of the
        // loaded model when the tick comes.
        f.http.answer(QStringLiteral("/api/ps"), 200, loaded("llama3:8b"));
        f.http.answer(QStringLiteral("/api/tags"), 200, R"({"models":[{"name":"llama3:8b","size":1}]})");
        f.clock.set(utc(2026, 3, 10, 8, 59));
        Routines& r = f.make();
        ASSERT_TRUE(waitUntil([&] { return f.ollama->installedModels().contains("llama3:8b"); }));
        r.tick(f.hub);
        EXPECT_EQ(r.store().done.value("vram:llama3:8b"), "2026-03-10");
        EXPECT_FALSE(f.ollama->isPreloading()) << "no preload";
        EXPECT_TRUE(f.log.empty());
    }
    {
        RoutinesFixture f;  // the server stopped after it listed the model
        f.store.modelDays.insert("llama3:8b", f.habit(9));
        f.store.decisions.insert("vram:llama3:8b", true);
        f.http.answer(QStringLiteral("/api/tags"), 200, R"({"models":[{"name":"llama3:8b","size":1}]})");
        f.clock.set(utc(2026, 3, 10, 8, 59));
        Routines& r = f.make();
        ASSERT_TRUE(waitUntil([&] { return f.ollama->installedModels().contains("llama3:8b"); }));
        // The order matters: the model list is fetched while the server still answers, then the
        // poll fails. The client goes on listing llama3:8b as installed but is no longer running,
        // so the missing mark must come from the stopped server.
        f.http.answer(QStringLiteral("/api/ps"), 500, "{}");
        f.ollama->pollLoaded();
        ASSERT_TRUE(waitUntil([&] { return !f.ollama->isRunning(); }));
        r.tick(f.hub);
        EXPECT_FALSE(r.store().done.contains("vram:llama3:8b"));
        EXPECT_FALSE(f.ollama->isPreloading());
    }
}

TEST(Routines, WeeklyCleanupWaitsWhileBusyAndCountsTheWeekFromItsStart) {
    RoutinesFixture f;
    const QDateTime earlier = utc(2026, 3, 3, 8);
    // Two cleanings by hand make a category part of the routine. devcaches has one, so it must be
    // missing from the set handed to the hub.
    for (const char* id : {"caches", "logs"}) f.store.cleans.insert(id, {earlier, earlier.addDays(1)});
    f.store.cleans.insert("devcaches", {earlier});
    f.store.decisions.insert("disk:weekly", true);
    Routines& r = f.make();

    // A busy hub postpones the cleanup and leaves no date behind, so the next tick after the boost
    // can start it at once instead of a week later.
    f.hub.busy = true;
    r.tick(f.hub);
    EXPECT_TRUE(f.hub.cleanups.empty()) << "waits while a boost runs";
    EXPECT_FALSE(r.store().lastAutoClean.has_value());

    f.hub.busy = false;
    f.clock.advance(30);
    r.tick(f.hub);
    ASSERT_EQ(f.hub.cleanups.size(), 1u);
    EXPECT_EQ(f.hub.cleanups[0], (QSet<QString>{"caches", "logs"}));
    // The date is 08:00:30, the moment of the request. Waiting for the result instead would let
    // the next tick start a second cleanup while the first is still going on.
    EXPECT_EQ(f.saved().lastAutoClean, f.clock.now()) << "recorded before the cleaner has done anything";
    // The hub keeps the callback of the last cleanup; calling it plays the cleaner's report of
    // bytes moved and category names.
    f.hub.pending(0, {});
    EXPECT_TRUE(f.log.empty()) << "nothing moved, nothing said";

    // A week has 604,800 seconds, so this stops at March 17, 08:00:29, one second before the
    // cleanup is due again.
    f.clock.advance(604'799);
    r.tick(f.hub);
    EXPECT_EQ(f.hub.cleanups.size(), 1u) << "a second short of a week";

    // A week to the second, at the first run after a launch.
    f.clock.advance(1);
    // The old object ran one second ago and would skip this tick because of its 30 s limit. A new
    // one has no earlier run and takes the date of the last cleanup from the saved record, so the
    // weekly limit alone is tested.
    Routines next(&f.defaults, f.clock, RoutineServices{f.ollama.get(), &f.uploads, &f.notices});
    QObject::connect(&next, &Routines::logged, [&](const QString& icon, const QString& text, Routines::LogKind kind) {
        f.log.push_back({icon, text, kind});
    });
    next.tick(f.hub);
    ASSERT_EQ(f.hub.cleanups.size(), 2u);
    // Sizes are shown in decimal units: 1,200,000,000 bytes read as 1.2 GB.
    f.hub.pending(1'200'000'000, {QStringLiteral("App caches"), QStringLiteral("Logs")});
    EXPECT_EQ(f.log, (std::vector<LogLine>{{"sparkles", "Weekly cleanup: moved 1.2 GB of App caches, Logs to the Trash",
                                            Routines::LogKind::info}}));
}

// An alert needs more than 300 MB in the last day and also more than five times the usual amount.
// At a usual 40 MB, five times is 200 MB, so the 300 MB floor decides; at 100 MB it is 500 MB, so
// the factor decides. Both limits are strict, which the cases with one extra byte show. At least
// three earlier days with uploads are needed before an app is judged at all.
TEST(Routines, UploadAlertThresholds) {
    struct Case {
        const char* what;
        std::uint64_t lastDay;
        std::array<std::uint64_t, 6> days;
        bool alert;
    };
    constexpr std::uint64_t M = 1'000'000;
    const std::vector<Case> cases{
        {"usual 40 MB, 250 MB", 250 * M, {40 * M, 40 * M, 40 * M, 40 * M, 40 * M, 40 * M}, false},
        {"usual 40 MB, 300 MB exactly", 300 * M, {40 * M, 40 * M, 40 * M, 40 * M, 40 * M, 40 * M}, false},
        {"usual 40 MB, 300 MB and a byte", 300 * M + 1, {40 * M, 40 * M, 40 * M, 40 * M, 40 * M, 40 * M}, true},
        {"usual 100 MB, 450 MB", 450 * M, {100 * M, 100 * M, 100 * M, 100 * M, 100 * M, 100 * M}, false},
        {"usual 100 MB, 500 MB exactly", 500 * M, {100 * M, 100 * M, 100 * M, 100 * M, 100 * M, 100 * M}, false},
        {"usual 100 MB, 500 MB and a byte", 500 * M + 1, {100 * M, 100 * M, 100 * M, 100 * M, 100 * M, 100 * M}, true},
        {"empty days do not count toward usual", 500 * M + 1, {100 * M, 0, 100 * M, 0, 100 * M, 0}, true},
        {"two days of history", 90'000 * M, {100 * M, 0, 0, 100 * M, 0, 0}, false},
        {"no history", 90'000 * M, {0, 0, 0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        RoutinesFixture f;
        f.uploads.set(QStringLiteral("firefox.desktop"), c.lastDay, c.days);
        Routines& r = f.make();
        // Called directly, so neither a decision nor the time since the last check plays a part;
        // just the figures decide.
        r.checkUploads();
        EXPECT_EQ(f.notices.posted.size(), c.alert ? 1u : 0u) << c.what;
        EXPECT_EQ(r.store().uploadAlerted.contains("firefox.desktop"), c.alert) << c.what;
        ASSERT_FALSE(f.uploads.asked.empty());
        EXPECT_EQ(f.uploads.asked.back(), f.clock.now());
    }
}

TEST(Routines, UploadAlertTextAndOnceADayPerApp) {
    RoutinesFixture f;
    constexpr std::uint64_t M = 1'000'000;
    // The three days of 40 MB put the limit at the 300 MB floor, and the extra byte crosses it.
    // For rsync the usual amount is 200 MB, so 2 GB is well over the five times that count there.
    f.uploads.set(QStringLiteral("firefox.desktop"), 300 * M + 1, {40 * M, 40 * M, 40 * M, 0, 0, 0});
    f.uploads.set(QStringLiteral("proc:rsync"), 2'000 * M, {100 * M, 200 * M, 300 * M, 0, 0, 0});
    // Two monitor entries share one id, and the text must use the name of the first. rsync has no
    // entry, so its key stands in for the name.
    for (const char* name : {"Firefox", "Firefox (second)"}) {
        NetApp app;
        app.id = QStringLiteral("firefox.desktop");
        app.name = QString::fromUtf8(name);
        f.uploads.monitorApps.push_back(app);
    }
    // tick() checks uploads once this routine has been accepted; the table test above calls the
    // check itself and needs no decision.
    f.store.decisions.insert("network:uploads", true);
    Routines& r = f.make();
    r.tick(f.hub);
    const QString firefox = QStringLiteral("Firefox uploaded 300 MB in the last 24 hours – usually about 40 MB a day");
    const QString rsync = QStringLiteral("proc:rsync uploaded 2 GB in the last 24 hours – usually about 200 MB a day");
    EXPECT_EQ(f.log, (std::vector<LogLine>{{"exclamationmark.triangle", firefox, Routines::LogKind::warn},
                                           {"exclamationmark.triangle", rsync, Routines::LogKind::warn}}));
    ASSERT_EQ(f.notices.posted.size(), 2u);
    EXPECT_EQ(f.notices.posted[0],
              (test::FakeLocalNotifications::Notice{"upload-firefox.desktop", "Firefox is uploading much more than usual",
                                                    firefox + ". Open the Network tab to see where it connects."}));
    EXPECT_EQ(f.notices.posted[1].identifier, "upload-proc:rsync");
    EXPECT_EQ(f.saved().uploadAlerted.value("proc:rsync"), "2026-03-10");

    // The check runs every ten minutes; an app alerted today stays quiet.
    f.uploads.set(QStringLiteral("proc:scp"), 2'000 * M, {100 * M, 100 * M, 100 * M, 0, 0, 0});
    // 570 s is long enough for a tick to run but short of the ten minutes between upload checks.
    // The 30 s that follow make it 600, and then scp alone is reported, since the other two carry
    // today's date.
    f.clock.advance(570);
    r.tick(f.hub);
    EXPECT_EQ(f.notices.posted.size(), 2u);
    f.clock.advance(30);
    r.tick(f.hub);
    ASSERT_EQ(f.notices.posted.size(), 3u);
    EXPECT_EQ(f.notices.posted[2].identifier, "upload-proc:scp");

    // The stored dates now name yesterday, so Firefox, rsync and scp are all reported again: three
    // notices and three more.
    f.clock.set(utc(2026, 3, 11, 0, 30));
    r.tick(f.hub);
    EXPECT_EQ(f.notices.posted.size(), 6u) << "the next day each may alert again";
}

TEST(Routines, SuggestionsAndDecisions) {
    RoutinesFixture f;
    // The learning week counts midnights, not spans of 24 hours. From March 4, 10:00 to March 10,
    // 08:00 six midnights pass, although fewer than six full days have gone by.
    f.store.started = utc(2026, 3, 4, 10);  // the seventh midnight is ahead
    f.store.boostDays.insert("blender", f.habit(21));
    f.store.boostNames.insert("blender", "Blender");
    f.store.boostDays.insert("kate", f.habit(9, 3));
    f.store.modelDays.insert("llama3:8b", f.habit(9));
    const QDateTime earlier = utc(2026, 3, 3, 8);
    // Four categories with two cleanings each; the same moment twice counts as two. xcode has one
    // cleaning and must stay out of the suggestion.
    for (const char* id : {"logs", "caches", "devcaches", "adobecache"}) f.store.cleans.insert(id, {earlier, earlier});
    f.store.cleans.insert("xcode", {earlier});
    // A single byte and no earlier days: the suggestion to watch uploads needs an app in the
    // traffic history, not enough history to judge it.
    f.uploads.set(QStringLiteral("firefox.desktop"), 1, {});
    Routines& r = f.make();
    EXPECT_EQ(r.daysLearning(), 6);
    EXPECT_TRUE(r.found().isEmpty()) << "nothing in the first week";
    for (RoutineSection s : {RoutineSection::boost, RoutineSection::vram, RoutineSection::disk, RoutineSection::network})
        EXPECT_TRUE(r.routines(s).isEmpty());

    // The seventh midnight, to the second. The habits are built again because their dates follow
    // the clock, and a new Routines then reads the changed record.
    f.clock.set(utc(2026, 3, 11, 0, 0));
    f.store.boostDays["blender"] = f.habit(21);
    f.store.modelDays["llama3:8b"] = f.habit(9);
    f.defaults.setData(QStringLiteral("routines"), f.store.encoded());
    Routines fresh(&f.defaults, f.clock, RoutineServices{f.ollama.get(), &f.uploads, &f.notices});
    QObject::connect(&fresh, &Routines::logged, [&](const QString& icon, const QString& text, Routines::LogKind kind) {
        f.log.push_back({icon, text, kind});
    });
    EXPECT_EQ(fresh.daysLearning(), 7);
    using S = Routine::State;
    // kate is not offered, as three days are too few. Without a decision a found routine is in the
    // suggested state, and nothing is done for it yet.
    EXPECT_EQ(fresh.routines(RoutineSection::boost),
              (QList<Routine>{{"boost:blender", RoutineSection::boost, "Blender gets busy around 9 PM most days",
                               "Get ready for it and boost it the moment it starts, without waiting.", S::suggested}}));
    EXPECT_EQ(fresh.routines(RoutineSection::vram),
              (QList<Routine>{{"vram:llama3:8b", RoutineSection::vram, "You load llama3:8b around 9 AM most days",
                               "Load it into memory 2 minutes early, so answers start right away.", S::suggested}}));
    // The title names the first three categories in alphabetical order and counts the rest. With
    // four learned that leaves Logs as the "1 more".
    EXPECT_EQ(fresh.routines(RoutineSection::disk),
              (QList<Routine>{{"disk:weekly", RoutineSection::disk,
                               "You clean Adobe media cache, App caches, Developer caches and 1 more yourself",
                               "Clean them every week. Everything goes to the Trash first.", S::suggested}}));
    EXPECT_EQ(fresh.routines(RoutineSection::network),
              (QList<Routine>{{"network:uploads", RoutineSection::network, "It knows how much your apps usually upload",
                               "Tell you when an app suddenly uploads far more than it usually does.", S::suggested}}));

    // Either call stores the decision at once under the routine's id and logs one line. Turning
    // off a routine that was never accepted declines it in the same way as stopping one that was
    // on.
    fresh.accept(QStringLiteral("boost:blender"));
    fresh.turnOff(QStringLiteral("vram:llama3:8b"));
    EXPECT_EQ(fresh.routines(RoutineSection::boost).value(0).state, S::on);
    EXPECT_TRUE(fresh.routines(RoutineSection::vram).isEmpty()) << "a declined routine is left out";
    EXPECT_EQ(f.saved().decisions, (QMap<QString, bool>{{"boost:blender", true}, {"vram:llama3:8b", false}}));
    EXPECT_EQ(f.log, (std::vector<LogLine>{
                         {"checkmark.circle", "Routine on – Autopilot does it from now on", Routines::LogKind::info},
                         {"xmark.circle", "Routine turned off", Routines::LogKind::info}}));
    fresh.turnOff(QStringLiteral("boost:blender"));
    EXPECT_TRUE(fresh.routines(RoutineSection::boost).isEmpty()) << "a stopped routine is left out";

    // One learned category reads "it"; no app in the traffic history, no upload routine.
    f.store.cleans = {{"logs", {earlier, earlier}}};
    f.defaults.setData(QStringLiteral("routines"), f.store.encoded());
    f.uploads.keys.clear();
    Routines one(&f.defaults, f.clock, RoutineServices{f.ollama.get(), &f.uploads, &f.notices});
    EXPECT_EQ(one.routines(RoutineSection::disk).value(0).title, "You clean Logs yourself");
    EXPECT_EQ(one.routines(RoutineSection::disk).value(0).detail, "Clean it every week. Everything goes to the Trash first.");
    EXPECT_TRUE(one.routines(RoutineSection::network).isEmpty());
}

// Each routine here has what it needs to act: the clock is in the boost window, logs were cleaned
// twice, and rsync is far over its usual amount. The stored false must stop them, and it stops the
// upload check before the figures are even asked for.
TEST(Routines, ADeclinedRoutineNeverRuns) {
    RoutinesFixture f;
    f.store.boostDays.insert("blender", f.habit(9));
    f.store.decisions.insert("boost:blender", false);
    f.store.cleans.insert("logs", {utc(2026, 3, 3, 8), utc(2026, 3, 4, 8)});
    f.store.decisions.insert("disk:weekly", false);
    f.store.decisions.insert("network:uploads", false);
    f.uploads.set(QStringLiteral("proc:rsync"), 2'000'000'000, {1, 1, 1, 1, 1, 1});
    f.clock.set(utc(2026, 3, 10, 9, 0));
    Routines& r = f.make();
    r.tick(f.hub);
    EXPECT_TRUE(f.log.empty());
    EXPECT_TRUE(f.hub.cleanups.empty());
    EXPECT_TRUE(f.uploads.asked.empty());
    EXPECT_FALSE(r.isBoostWindow(QStringLiteral("Blender")));
}
