/*
 * Runs the memory watch by hand and checks the warning it puts on the hub, its wording, its
 * offered action and its log line. A test first shapes the hub's state through loaded models, swap
 * and pressure, or the target process, then calls check. Time moves just when a test advances the
 * fake clock, which matters for swap growth and for how long a warning is held. The last test asks
 * the hub itself for idle apps that take much memory and does not run the watch.
 */
#include "app/MemoryWatch.h"

#include "app/ModelHub.h"

#include <gtest/gtest.h>

using namespace tavimo;
using namespace tavimo::test;

namespace {

// Binary units, as in the texts under test: 14 * GB is shown as "14.0 GB".
constexpr qint64 GB = qint64(1) << 30;
constexpr qint64 MB = qint64(1) << 20;

// A 16 GB machine whose memory watch the test runs by hand.
struct MemoryWatchHub : ModelHub {
    // The base is built before this member, so the hub and the Ollama client exist when the watch
    // takes its pointers, and it is destroyed before them.
    MemoryWatch watch{hub(), MemoryWatch::Services{ollama.get(), &apps, &processes}, clock};

    MemoryWatchHub() { setHardware(16, true); }
    void setSystem(std::uint64_t swap, int pressure = 1) {
        // The snapshot is copied and written back whole, so the fields not set here keep their
        // values.
        SystemSnapshot s = hub().system();
        s.swapUsedBytes = swap;
        s.memoryPressure = pressure;
        hub().setSystem(s);
    }
    // A busy target (4 of 8 cores) or a quiet one.
    void target(const QString& name, bool busy = true) {
        // Replaces the whole process list. The share is of all 8 cores, so 50% stands for 4 busy
        // cores.
        hub().setProcesses({{300, name, busy ? 50.0 : 0.0, 1}});
        hub().setAiTargetPID(300);
    }
    void checkAfter(double seconds) {
        // The clock moves first, so the check sees the new time.
        clock.advance(seconds);
        watch.check();
    }
    // No warning gives a null string, which compares equal to an empty one; the tables below rely
    // on this.
    QString title() const { return model->memoryWarning() ? model->memoryWarning()->title : QString(); }
};

} // namespace

TEST(MemoryWatch, ModelTooBigForTheMachineNeedsNoBusyApp) {
    MemoryWatchHub h;
    // Fully in GPU memory, so the warning comes from the size against 16 GB and not from a part
    // left on the CPU. No target is set either.
    h.load({{"qwen:14b", 14 * GB, 14 * GB}});
    h.watch.check();
    ASSERT_TRUE(h.hub().memoryWarning());
    EXPECT_EQ(h.hub().memoryWarning()->title, "qwen:14b is too big for this Mac");
    EXPECT_EQ(h.hub().memoryWarning()->detail,
              "It needs 14.0 GB but the Mac has 16 GB of memory, so part of it runs from the disk – 5 to 10 times "
              "slower. Pick a model under 10 GB: a Q4 version or one with fewer parameters (for example 8B instead "
              "of 14B).");
    EXPECT_FALSE(h.hub().memoryWarning()->action);
    EXPECT_EQ(h.logTexts().first(), "qwen:14b is too big for this Mac");
    EXPECT_EQ(h.hub().activity().front().kind, ActivityEvent::Kind::warn);
}

TEST(MemoryWatch, SwapGrowthAndPressureMakeABusyAppCritical) {
    struct Case {
        const char* what;
        qint64 rise;
        int pressure;
        bool busy;
        bool warns;
    };
    // Growth has to exceed 300 MB, since exactly 300 does not warn, and pressure counts from 4,
    // not 2. Even then the app must be busy.
    const std::vector<Case> cases = {
        {"409.6 MB in 30 s", qint64(0.4 * GB), 1, true, true},
        {"exactly 300 MB", 300 * MB, 1, true, false},
        {"pressure at the warning level", 0, 2, true, false},
        {"critical pressure", 0, 4, true, true},
        {"critical pressure, app idle", 0, 4, false, false},
        {"swap released", -qint64(0.5 * GB), 1, true, false},
    };
    for (const Case& c : cases) {
        // A new hub for each case, as a warning still held from the case before would hide a
        // missing one.
        MemoryWatchHub h;
        h.target(QStringLiteral("cc1plus"), c.busy);
        h.setSystem(GB);
        // The first check records 1 GB as the starting point; without it the second would have
        // nothing to measure growth against.
        h.watch.check();
        // The sum is made in signed numbers, so the released case gives 1 - 0.5 = 0.5 GB before
        // the cast instead of wrapping.
        h.setSystem(std::uint64_t(GB + c.rise), c.pressure);
        h.checkAfter(25);
        EXPECT_EQ(h.hub().memoryWarning().has_value(), c.warns) << c.what;
    }
}

TEST(MemoryWatch, SwapWordingFollowsTheAppKind) {
    MemoryWatchHub h;
    h.target(QStringLiteral("cc1plus"));
    // Critical pressure makes the first check warn, with no growth needed; the 1.4 GB just feeds
    // the text.
    h.setSystem(std::uint64_t(1.4 * GB), 4);
    h.watch.check();
    EXPECT_EQ(h.title(), "cc1plus needs more memory than is free");
    EXPECT_EQ(h.hub().memoryWarning()->detail,
              "The Mac is using the disk as memory (1.4 GB so far), which slows everything down. Quit apps you "
              "don't need, or use lighter project settings such as proxy media.");

    h.target(QStringLiteral("LM Studio"));
    // A different title replaces the old one after 1 s; the 20 s hold does not delay it.
    h.checkAfter(1);
    EXPECT_EQ(h.title(), "The model is too big for the memory");
    EXPECT_EQ(h.hub().memoryWarning()->detail,
              "The Mac is using the disk as memory while LM Studio works (1.4 GB so far), which makes AI 5 to 10 "
              "times slower. Use a smaller model – under 10 GB, or a Q4 version – and quit apps you don't need.");
    EXPECT_EQ(h.logTexts().mid(0, 2),
              (QStringList{"The model is too big for the memory", "cc1plus needs more memory than is free"}));
}

TEST(MemoryWatch, ModelPartlyOnTheCPU) {
    struct Case {
        qint64 vram;
        std::optional<std::int32_t> wired;
        QString title;  // empty: no warning
        bool action;
    };
    const qint64 size = 10'000 * MB;
    // The share is judged before rounding: 9,900 of 10,000 MB is 99% and passes, while 9,860 is
    // 98.6%, warns, and is shown as 99%. A wired limit of 0 counts as not set, so more GPU memory
    // is still offered; with 12288 MB set it is not.
    const std::vector<Case> cases = {
        {9'900 * MB, std::nullopt, {}, false},
        {9'860 * MB, std::nullopt, "Only 99% of m fits on the GPU", true},
        {7'500 * MB, 0, "Only 75% of m fits on the GPU", true},
        {7'500 * MB, 12288, "Only 75% of m fits on the GPU", false},
        {0, std::nullopt, "m is running on the CPU only", true},
    };
    for (const Case& c : cases) {
        MemoryWatchHub h;
        h.load({{"m", size, c.vram}});
        h.hub().setGpuWiredLimitMB(c.wired);
        h.watch.check();
        EXPECT_EQ(h.title(), c.title) << c.vram;
        // The first case has no warning, and reading an empty optional would be undefined.
        if (!h.hub().memoryWarning()) continue;
        EXPECT_EQ(h.hub().memoryWarning()->offersMoreGPUMemory(), c.action) << c.vram;
    }

    MemoryWatchHub h;
    h.load({{"m", size, 0}});
    h.hub().setGpuWiredLimitMB(12288);
    h.watch.check();
    // 10,000 MB / 1024 is about 9.8 GB, and the limit of 12288 MB is 12 GB.
    EXPECT_EQ(h.hub().memoryWarning()->detail,
              "The rest runs on the CPU, which is much slower. The model is 9.8 GB and the GPU can use about 12 GB. "
              "Give the GPU more memory, or use a model under 10 GB.");

    MemoryWatchHub intel;
    // Overrides the Apple silicon hardware set by the constructor. The model has nothing on the
    // GPU, which would warn there.
    intel.setHardware(16, false);
    intel.load({{"m", size, 0}});
    intel.watch.check();
    EXPECT_FALSE(intel.hub().memoryWarning()) << "only where the GPU shares the memory";
}

TEST(MemoryWatch, AWarningHoldsFor20SecondsAndLogsOncePerTitle) {
    MemoryWatchHub h;
    h.load({{"m", 10'000 * MB, 5'000 * MB}});
    h.watch.check();
    // The cause is seen again at 1 s, which renews the hold but must not log the same title twice.
    h.checkAfter(1);
    EXPECT_EQ(h.logTexts(), QStringList{"Only 50% of m fits on the GPU"});
    h.load({{"m", 10'000 * MB, 9'950 * MB}});  // now fits
    // Last seen at 1 s, so at 20 s the warning is 19 s old and stays; at 21 s it goes.
    h.checkAfter(19);
    EXPECT_EQ(h.title(), "Only 50% of m fits on the GPU") << "19 s after it was last seen";
    h.checkAfter(1);
    EXPECT_FALSE(h.hub().memoryWarning()) << "gone 20 s after";

    // The share is part of the title, so going from 80% to 75% is a new title and logs again,
    // although the model is the same.
    h.load({{"m", 10'000 * MB, 8'000 * MB}});
    h.checkAfter(1);
    h.load({{"m", 10'000 * MB, 7'500 * MB}});
    h.checkAfter(1);
    EXPECT_EQ(h.logTexts().mid(0, 2), (QStringList{"Only 75% of m fits on the GPU", "Only 80% of m fits on the GPU"}));

    // Withdrawing skips the hold: with the cause gone, the title is empty 1 s later instead of
    // staying for 20 s.
    h.watch.withdraw();
    h.load({{"m", 10'000 * MB, 9'950 * MB}});
    h.checkAfter(1);
    EXPECT_EQ(h.title(), QString()) << "withdrawn once its cause is gone";
}

TEST(MemoryWatch, IdleMemoryHogs) {
    MemoryWatchHub h;
    struct App { AppModel::PID pid; QString name; double cpu; std::uint64_t bytes; };
    // Notes is out at 1.0% CPU while Mail at 0.9% counts as idle, and Slack is out at 399 MB.
    // Front, Finder and Boosted are left out as the front app, by bundle identifier and as the
    // boost target.
    const std::vector<App> apps = {
        {10, "Mail", 0.9, 500 * MB},   {11, "Notes", 1.0, 900 * MB},  {12, "Slack", 0.1, 399 * MB},
        {13, "Teams", 0.1, 2000 * MB}, {14, "Maps", 0.1, 600 * MB},   {15, "Zoom", 0.1, 700 * MB},
        {16, "Books", 0.1, 650 * MB},  {17, "Front", 0.1, 3000 * MB}, {18, "Finder", 0, 3000 * MB},
        {19, "Blender", 0, 3000 * MB}, {20, "Boosted", 0, 3000 * MB},
    };
    std::vector<ProcessSample> samples;
    for (const App& a : apps) {
        h.apps.running[a.pid] = RunningApp{a.pid, true, std::nullopt, a.name};
        h.apps.order.push_back(a.pid);
        h.processes.add(a.pid, "/x/" + a.name.toUtf8(), 0, 1);
        h.processes.entries.at(a.pid).info->residentBytes = a.bytes;
        samples.push_back({a.pid, a.name, a.cpu, 1});
    }
    h.apps.running[18].bundleIdentifier = QStringLiteral("com.apple.finder");
    h.apps.front = h.apps.running[17];
    // Mail's helper adds to its footprint; a helper with no readable footprint adds nothing.
    h.processes.add(30, "/x/helper", 0, 10);
    // Mail has 500 MB of its own and its child process 30 adds 100, which ties it with Maps at
    // 600.
    h.processes.entries.at(30).info->residentBytes = 100 * MB;
    samples.push_back({30, "Mail Helper", 0, 10});
    // This child of Maps is in the sample list but has no process entry, so it has no footprint to
    // add and Maps stays at 600.
    samples.push_back({31, "Maps Helper", 0, 14});
    h.hub().setProcesses(samples);
    h.hub().setAiTargetPID(20);

    QStringList found;
    for (const MemoryHog& hog : h.hub().findIdleMemoryHogs()) found << hog.name + " " + QString::number(hog.bytes / MB);
    // Largest first and at most four: Maps ties with Mail, comes later in the desktop's order and
    // drops out.
    EXPECT_EQ(found, (QStringList{"Teams 2000", "Zoom 700", "Books 650", "Mail 600"})) << "equal sizes keep the desktop's order";

    // The two stay in the order list but no longer run, so they must be skipped, which makes room
    // for Maps.
    h.apps.running.erase(13);
    h.apps.running.erase(15);
    found.clear();
    for (const MemoryHog& hog : h.hub().findIdleMemoryHogs()) found << hog.name + " " + QString::number(hog.bytes / MB);
    EXPECT_EQ(found, (QStringList{"Books 650", "Mail 600", "Maps 600"}));
}
