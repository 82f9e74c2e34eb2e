/*
 * Checks that the model's tick and its cleanups feed the learning store and the routines, and that
 * what the routines do shows up in the hub's activity log. The fixture owns the clock, the stores
 * and the fake devices. Each test prepares a history there, often before make(), since that
 * already runs a first tick. After that it moves the clock, ticks, and reads the stores and the
 * newest log line.
 */
#include "support/AppModelFixture.h"

#include <gtest/gtest.h>

using namespace tavimo;
using namespace tavimo::test;

namespace {

QDateTime utc(int m, int d, int h, int min = 0, int s = 0) {
    return QDateTime(QDate(2026, m, d), QTime(h, min, s), QTimeZone::utc());
}

// The newest line of the hub's activity log.
std::pair<QString, ActivityEvent::Kind> newest(const AppModel& model) {
    // An empty log gives an empty text instead of reading the front of an empty list.
    if (model.activity().empty()) return {};
    return {model.activity().front().text, model.activity().front().kind};
}

} // namespace

TEST(RoutineActions, AutopilotsWorkloadIsNotedWhileItBoostsAnApp) {
    AppModelFixture f;
    // Blender, the target, keeps half of the GPU busy.
    f.processes.add(42, "/x/Blender");
    f.gpus.cardList = {GPUCard{3, "GPU", std::nullopt, std::nullopt, 50}};
    auto model = f.make();
    std::uint64_t engineNanos = 0;
    const auto gpuTick = [&] {
        // The counter grows by 0.5 s of GPU time for each second of clock time, which makes
        // Blender's share 50%.
        engineNanos += 500'000'000;
        f.gpus.clientList = std::vector<GPUClient>{{3, 42, "Blender", engineNanos}};
        f.clock.advance(1);
        model->tick();
    };
    // The counter is a running total, so it takes two readings to get a share from their
    // difference.
    gpuTick();
    gpuTick();
    ASSERT_EQ(model->detectedWorkload(), AIWorkload::gpu);
    EXPECT_TRUE(f.learning.store().apps.isEmpty()) << "nothing boosted";

    // The boost is set by hand, so that from here on the ticks have an app to note the workload
    // for.
    model->setAutoBoostPID(42);
    AppModelAccess::autoBoostName(*model) = QStringLiteral("Blender");
    gpuTick();
    gpuTick();
    // One sample for each of the two ticks since the boost was set, under the app's name in lower
    // case.
    EXPECT_EQ(f.learning.store().apps.value("blender").gpu, 2);
    EXPECT_FALSE(f.defaults.contains(QStringLiteral("macLearning"))) << "samples are kept in memory";

    // Restoring is what writes the samples to the defaults. Until then they would be lost with the
    // process.
    model->restoreAll();
    const std::optional<MacLearning::Store> saved = MacLearning::Store::decoded(*f.defaults.data(QStringLiteral("macLearning")));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->apps.value("blender").gpu, 2) << "saved at quit";
}

TEST(RoutineActions, RoutinesRunOnTheTickAndLogIntoTheHub) {
    AppModelFixture f;  // learning starts now, on 2 March
    for (int day : {9, 10, 11}) {
        f.clock.set(utc(3, day, 9, 10));
        f.routines.noteBoost(QStringLiteral("Blender"));
    }
    // The two 30 s steps below land on 9:00:00, with Autopilot off, and on 9:00:30, with it on
    // again. The notice for the 9 AM run can therefore come only from the second.
    f.clock.set(utc(3, 12, 8, 59, 30));
    f.routines.noteBoost(QStringLiteral("Blender"));
    auto model = f.make();  // its first tick: Autopilot is on, nothing accepted yet
    ASSERT_TRUE(model->activity().empty());

    f.routines.accept(QStringLiteral("boost:blender"));
    EXPECT_EQ(newest(*model), std::pair(QStringLiteral("Routine on – Autopilot does it from now on"), ActivityEvent::Kind::info));

    model->setAutoBoostEnabled(false);
    f.clock.advance(30);
    model->tick();
    // The one line is still the one from accepting the routine.
    EXPECT_EQ(model->activity().size(), 1u) << "nothing acts while Autopilot is off";

    model->setAutoBoostEnabled(true);
    f.clock.advance(30);
    model->tick();
    EXPECT_EQ(newest(*model).first, "Ready for Blender's usual 9 AM run – it's boosted the moment it starts");

    // Upload alerts are warnings.
    f.uploads.set(QStringLiteral("proc:rsync"), 2'000'000'000, {1, 1, 1, 0, 0, 0});
    f.routines.accept(QStringLiteral("network:uploads"));
    f.clock.advance(30);
    model->tick();
    EXPECT_EQ(newest(*model).second, ActivityEvent::Kind::warn);
    EXPECT_EQ(f.notices.posted.size(), 1u);
}

TEST(RoutineActions, WeeklyCleanupWaitsWhileTheHubIsBusy) {
    AppModelFixture f;
    f.routines.noteClean({QStringLiteral("logs")});
    f.routines.noteClean({QStringLiteral("logs")});
    // Eight days are more than the week between cleanups, so only the manual boost can hold this
    // one back.
    f.clock.advance(8 * 86'400);
    auto model = f.make();
    f.routines.accept(QStringLiteral("disk:weekly"));
    model->setAiActive(true);
    f.clock.advance(30);
    model->tick();
    EXPECT_FALSE(f.routines.store().lastAutoClean.has_value()) << "a manual boost runs";

    const QString log = f.dir.write(QStringLiteral("home/Library/Logs/app.log"), "x");
    // The file is on disk in the fixture's home and also has an entry in the fake file facts. Its
    // 2,000,000 bytes are the "2 MB" in the log line, counted in decimal units.
    f.cleanerFiles.entries[log] = FakeFileFacts::file(2'000'000);
    model->setAiActive(false);
    f.clock.advance(30);
    model->tick();
    EXPECT_EQ(f.routines.store().lastAutoClean, f.clock.now());
    EXPECT_EQ(f.trash.moved, QStringList{log}) << "the disk cleaner's weekly cleanup ran";
    EXPECT_EQ(newest(*model).first, QStringLiteral("Weekly cleanup: moved 2 MB of Logs to the Trash"));
}

TEST(RoutineActions, TheRoutinesHearEachCleanupByHandOnce) {
    AppModelFixture f;
    auto model = f.make();
    const QString log = f.dir.write(QStringLiteral("home/Library/Logs/app.log"), "x");
    f.cleanerFiles.entries[log] = FakeFileFacts::file(2'000'000);
    // The scan has to come first, since it finds the files that the selected category then cleans.
    f.cleaner.scan();
    f.cleaner.setSelected(QStringLiteral("logs"), true);
    f.cleaner.cleanSelected();
    ASSERT_EQ(f.routines.store().cleans.value(QStringLiteral("logs")).size(), 1);
    EXPECT_EQ(f.routines.store().cleans.value(QStringLiteral("logs")).front(), f.clock.now());
}
