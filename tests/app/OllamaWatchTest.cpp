/*
 * Runs the two halves of OllamaWatch by hand: watch(), which logs changes of target, loaded model
 * and heat, and tune(), which adjusts a default server, preloads the last model and lists idle
 * memory hogs. The tests change the hub's fields or the fake server's answers, call one of the
 * two, and read the activity log, which has the newest line first. The log, the stored defaults
 * and the clock are shared between calls, so the order of steps within a test matters. What
 * happens once per user depends on a stored flag, and what happens once per server run depends on
 * the server going away and coming back.
 */
#include "app/OllamaWatch.h"

#include "app/ModelHub.h"
#include "models/Ollama.h"

#include <gtest/gtest.h>

using namespace tavimo;
using namespace tavimo::test;

namespace {

constexpr qint64 kOllamaGB = qint64(1) << 30;

// The watch and tuning steps run by hand over the hub's fields and the fake server.
struct OllamaWatchHub : ModelHub {
    // The base class is built before this member, so the hub, server client, defaults and clock
    // passed here already exist.
    OllamaWatch watch{hub(), *ollama, defaults, clock};

    void setThermal(ThermalReading::State state) {
        // Changes a copy of the snapshot and puts it back, so the other readings, such as memory,
        // stay as they were.
        SystemSnapshot s = hub().system();
        s.thermal.state = state;
        hub().setSystem(s);
    }
    // `freeGB` of 32 GB free.
    void setFree(double freeGB) {
        SystemSnapshot s = hub().system();
        s.memoryTotalBytes = 32 * kOllamaGB;
        // The hub holds used memory, not free: 8 GB free is stored as 24 of 32 GB used.
        s.memoryUsedBytes = std::uint64_t((32 - freeGB) * kOllamaGB);
        hub().setSystem(s);
    }
    // The clock moves first because tune() spaces its runs by it. Tests pass 5 when they expect
    // another run.
    void tuneAfter(double seconds) {
        clock.advance(seconds);
        watch.tune();
    }
    // A server tuned before, with these models installed, that ran "m" and has
    // nothing loaded now, its settings read; `freeGB` of memory free.
    void tunedServerThatRan(const QList<std::tuple<QString, qint64, QString, QString>>& installed, double freeGB) {
        // With the flag already stored, the one-time tuning stays out of the way and the log shows
        // just what the preload step did.
        defaults.setValue(QStringLiteral("ollamaAutoTuned"), true);
        install(installed);
        usedBefore(QStringLiteral("m"));
        readSettings();
        setFree(freeGB);
    }
    // The server ran `name` before and has nothing loaded now.
    void usedBefore(const QString& name) {
        // Loading and then unloading leaves `name` as the last model used, with no model in memory
        // to block a preload.
        load({{name, 6 * kOllamaGB, 6 * kOllamaGB}});
        load({});
    }
};

} // namespace

TEST(OllamaWatch, GPUShareText) {
    struct Case { qint64 size; qint64 vram; const char* text; };
    // The edges are 98.5%, which already reads as all, against 98.4%, which shows 98%, and 0.4%,
    // which reads as the CPU. A size of 0 must not be divided by, and a GPU part above the size or
    // below zero still gives one of the two end texts.
    for (const Case& c : std::vector<Case>{{10'000, 9'850, "all on the GPU"}, {10'000, 9'840, "98% on the GPU"},
                                           {10'000, 40, "on the CPU"}, {0, 0, "on the CPU"},
                                           {10'000, 20'000, "all on the GPU"}, {10'000, -5, "on the CPU"},
                                           {10'000, 5'000, "50% on the GPU"}}) {
        OllamaModel m;
        m.sizeBytes = c.size;
        m.vramBytes = c.vram;
        EXPECT_EQ(gpuShareText(m), c.text) << c.size << " " << c.vram;
    }
}

TEST(OllamaWatch, AnnouncesTheTargetOncePerChange) {
    OllamaWatchHub h;
    h.hub().setProcesses({{300, QStringLiteral("LM Studio"), 5, 1}, {301, QStringLiteral("cc1plus"), 5, 1}});
    h.hub().setAiTargetPID(300);
    h.watch.watch();
    h.watch.watch();
    // Losing the target logs nothing and doesn't forget it either, so 300 coming back adds no
    // second line. Only the move to 301 does.
    h.hub().setAiTargetPID(std::nullopt);
    h.watch.watch();
    h.hub().setAiTargetPID(300);
    h.watch.watch();
    h.hub().setAiTargetPID(301);
    h.watch.watch();
    EXPECT_EQ(h.logTexts(), (QStringList{"Watching cc1plus (Busy app)", "Watching LM Studio (AI app)"}));
}

TEST(OllamaWatch, OneLinePerModelChange) {
    OllamaWatchHub h;
    h.load({{"a", 5 * kOllamaGB + kOllamaGB / 2, 5 * kOllamaGB + kOllamaGB / 2}});
    h.watch.watch();
    h.watch.watch();
    // b replaces a between two calls, which gives one line for the load and none for a going away.
    // Half of its 2 GB is on the GPU, hence 50%.
    h.load({{"b", 2 * kOllamaGB, kOllamaGB}});
    h.watch.watch();
    h.load({});
    h.watch.watch();
    h.watch.watch();
    EXPECT_EQ(h.logTexts(), (QStringList{"Ollama unloaded b and freed its memory", "Ollama loaded b (2.0 GB, 50% on the GPU)",
                                         "Ollama loaded a (5.5 GB, all on the GPU)"}));
}

TEST(OllamaWatch, ThrottlingOncePerEpisode) {
    OllamaWatchHub h;
    using S = ThermalReading::State;
    // The first three states are one episode, even though it worsens to critical. Cooling to fair
    // and nominal ends it, so the last serious counts as a second.
    for (const S state : {S::serious, S::serious, S::critical, S::fair, S::nominal, S::serious}) {
        h.setThermal(state);
        h.watch.watch();
    }
    EXPECT_EQ(h.logTexts().count("macOS is slowing the Mac down to cool it"), 2);
    EXPECT_EQ(h.hub().activity().front().kind, ActivityEvent::Kind::warn);
}

TEST(OllamaWatch, TunesADefaultServerOncePerUser) {
    OllamaWatchHub h;
    h.readSettings();
    h.watch.tune();
    // The flag is stored by now, before the test has waited for the new settings to be applied.
    EXPECT_TRUE(h.defaults.boolValue(QStringLiteral("ollamaAutoTuned"), false));
    EXPECT_EQ(h.logTexts(), QStringList{"Tuned Ollama for speed: flash attention, smaller working memory, one model "
                                        "at a time, kept loaded for an hour"});
    h.waitApplied();
    OllamaSettings tuned;
    tuned.keepAlive = OllamaSettings::KeepAlive::hour;
    tuned.flashAttention = tuned.smallerCache = tuned.oneModelAtATime = true;
    EXPECT_EQ(h.ollama->appliedSettings(), tuned);

    // The user puts the defaults back: no second tuning.
    h.ollama->setSettings(OllamaSettings{});
    h.ollama->applySettings();
    h.waitApplied();
    h.tuneAfter(5);
    EXPECT_EQ(h.logTexts().size(), 1);
}

TEST(OllamaWatch, NoTuningWhileAutopilotIsOffOrSomethingIsLoaded) {
    OllamaWatchHub h;
    h.readSettings();
    // Autopilot blocks the first run and the loaded model the later ones. The flag must stay
    // absent each time, or the single tuning per user would be used up without having happened.
    h.hub().setAutoBoostEnabled(false);
    h.watch.tune();
    h.hub().setAutoBoostEnabled(true);
    h.load({{"a", kOllamaGB, kOllamaGB}});
    h.tuneAfter(4.9);
    EXPECT_FALSE(h.defaults.contains(QStringLiteral("ollamaAutoTuned")));
    h.tuneAfter(0.1);  // 5 s after the last run, but a model is loaded
    EXPECT_FALSE(h.defaults.contains(QStringLiteral("ollamaAutoTuned")));
}

TEST(OllamaWatch, PreloadsTheLastModelWhenMemoryAllows) {
    struct Case { double freeGB; bool preloads; };
    // The model takes 6 GB, yet 7 GB free isn't enough while 8 GB is: some memory has to be left
    // over beside it.
    for (const Case& c : std::vector<Case>{{8, true}, {7, false}}) {
        OllamaWatchHub h;
        h.tunedServerThatRan({{"m", 6 * kOllamaGB, "8B", "Q4_K_M"}}, c.freeGB);
        h.watch.tune();
        h.tuneAfter(5);
        h.tuneAfter(5);
        if (c.preloads) {
            EXPECT_EQ(h.logTexts(), QStringList{"Preloading m into memory so the first answer starts right away"});
            ASSERT_TRUE(waitUntil([&] { return h.ollamaServer.countTo(QStringLiteral("/api/generate")) == 1; }));
        } else {
            EXPECT_EQ(h.logTexts(), QStringList{QString::asprintf(
                                        "Didn't preload m: it needs 6.0 GB and %.1f GB of memory is free", c.freeGB)})
                << "once for this server run";
            EXPECT_EQ(h.ollamaServer.countTo(QStringLiteral("/api/generate")), 0);
        }
    }
}

TEST(OllamaWatch, PreloadDecidedOncePerServerRun) {
    OllamaWatchHub h;
    // The last model used is m, but the server lists only "other".
    h.tunedServerThatRan({{"other", 6 * kOllamaGB, "", ""}}, 30);
    h.watch.tune();
    EXPECT_TRUE(h.logTexts().isEmpty()) << "a model missing from the installed list: no preload, no line";

    h.install({{"m", 6 * kOllamaGB, "", ""}});
    h.tuneAfter(5);
    EXPECT_TRUE(h.logTexts().isEmpty()) << "decided for this run";

    // The server goes away and then answers again with nothing loaded, which counts as a new run.
    // The preload is decided afresh, and this time m is installed.
    h.serverDown();
    h.tuneAfter(5);
    h.ollamaServer.answer(QStringLiteral("/api/ps"), 200, R"({"models":[]})");
    h.poll();
    h.tuneAfter(5);
    EXPECT_EQ(h.logTexts(), QStringList{"Preloading m into memory so the first answer starts right away"});
}

TEST(OllamaWatch, AFailedPreloadIsLogged) {
    OllamaWatchHub h;
    h.tunedServerThatRan({{"m", 6 * kOllamaGB, "", ""}}, 30);
    h.ollamaServer.answer(QStringLiteral("/api/generate"), 500, "");
    h.watch.tune();
    // The failure arrives later than tune() returns. The two lines are the start of the preload
    // and, newest first, its failure.
    ASSERT_TRUE(waitUntil([&] { return h.logTexts().size() == 2; }));
    EXPECT_EQ(h.logTexts().first(), "Couldn't preload m");
    EXPECT_EQ(h.hub().activity().front().kind, ActivityEvent::Kind::warn);
}

TEST(OllamaWatch, IdleHogsOnlyWhereTheGPUSharesTheMemory) {
    OllamaWatchHub h;
    h.apps.running[10] = RunningApp{10, true, std::nullopt, QStringLiteral("Mail")};
    // The app holds 500 MiB while its process entry below shows no CPU use.
    h.processes.add(10, "/x/Mail").info->residentBytes = 500ull << 20;
    h.hub().setProcesses({{10, QStringLiteral("Mail"), 0, 1}});
    h.hub().setGpus({});
    h.setHardware(16, true);
    h.watch.tune();
    ASSERT_EQ(h.hub().idleMemoryHogs().size(), 1u);
    EXPECT_EQ(h.hub().idleMemoryHogs()[0].name, "Mail");

    // A card with 8 GB of its own must make the next run empty the list, not merely stop adding to
    // it.
    GPUInfo own;
    own.totalBytes = 8ull << 30;
    h.hub().setGpus({own});
    h.tuneAfter(5);
    EXPECT_TRUE(h.hub().idleMemoryHogs().empty());
}
