#include "app/GPUMemory.h"

#include "app/ModelHub.h"

#include <gtest/gtest.h>

using namespace tavimo;
using namespace tavimo::test;

namespace {
constexpr std::uint64_t kGpuGB = 1ull << 30;
}

TEST(GPUMemory, DerivedValues) {
    // An absent, zero or negative wired limit counts as unset, and a share of the RAM is used
    // instead: 36 GB gives 24.12 (67 %), 48 GB gives 36 (75 %). A set limit is in MB and wins
    // whatever the RAM is, so 20480 gives 20 GB on both 36 and 128 GB machines.
    struct Limit { std::optional<std::int32_t> wired; double ram; double gb; };
    for (const Limit& c : std::vector<Limit>{{std::nullopt, 36, 24.12}, {0, 36, 24.12}, {std::nullopt, 48, 36.0},
                                             {20480, 36, 20.0}, {20480, 128, 20.0}, {-5, 16, 16 * 0.67}})
        EXPECT_DOUBLE_EQ(GPUMemory::limitGB(c.wired, c.ram), c.gb) << c.ram << " GB";

    // The 17.0 expected here is 85 % of the 20 GB limit, while the Intel machine's 19.2 is 60 % of
    // its 32 GB of RAM.
    HardwareInfo appleSilicon;
    appleSilicon.isAppleSilicon = true;
    appleSilicon.ramGB = 64;
    EXPECT_DOUBLE_EQ(GPUMemory::usableModelMemoryGB(20.0, appleSilicon), 17.0);
    HardwareInfo intel;
    intel.ramGB = 32;
    EXPECT_DOUBLE_EQ(GPUMemory::usableModelMemoryGB(20.0, intel), 19.2);

    SystemSnapshot s = SystemSnapshot::empty(16 * kGpuGB);
    s.memoryUsedBytes = 10 * kGpuGB;
    EXPECT_EQ(GPUMemory::freeBytes(s), 6 * kGpuGB);
    // The byte counts are unsigned, so a plain 16 GB - 17 GB would come out as a huge free amount
    // instead of 0.
    s.memoryUsedBytes = 17 * kGpuGB;
    EXPECT_EQ(GPUMemory::freeBytes(s), 0u) << "used above the total never wraps around";

    // A GPU that reports no memory total of its own counts as sharing the machine's. The flag
    // passed as second argument decides only when the list is empty: with `own` listed, the answer
    // stays false although the flag is true.
    GPUInfo shared;
    GPUInfo own;
    own.totalBytes = 8 * kGpuGB;
    EXPECT_FALSE(GPUMemory::usesSharedMemory({}, false));
    EXPECT_TRUE(GPUMemory::usesSharedMemory({}, true));
    EXPECT_TRUE(GPUMemory::usesSharedMemory({shared}, false));
    EXPECT_FALSE(GPUMemory::usesSharedMemory({own}, true));
    EXPECT_TRUE(GPUMemory::hasDedicatedVRAM({shared, own}));
    EXPECT_FALSE(GPUMemory::hasDedicatedVRAM({}));
}

TEST(GPUMemory, RaisedLimits) {
    // The part left to the rest of the system grows with the machine, then stays at 8 GB: 8 GB
    // leaves 2, 16 leaves 4, and 36, 64 and 128 each leave 8. For 36 GB that is 28 * 1024 = 28672
    // MB.
    struct Case { std::uint64_t gb; std::int64_t mb; };
    for (const Case& c : std::vector<Case>{{8, 6144}, {16, 12288}, {36, 28672}, {64, 57344}, {128, 122880}})
        EXPECT_EQ(GPUMemory::raisedLimitMB(c.gb * kGpuGB), c.mb) << c.gb << " GB";
}

TEST(GPUMemory, GPUAppsAreRegularAppsOnceEachByName) {
    ModelHub h;
    // Only 10 and 13 may come through. Finder, the app whose second field is false, the program's
    // own process and the sampled pid 14, which has no running app, each stand for one reason to
    // be left out.
    h.apps.running[10] = RunningApp{10, true, QStringLiteral("org.blender.Blender"), QStringLiteral("blender")};
    h.apps.running[11] = RunningApp{11, true, QStringLiteral("com.apple.finder"), QStringLiteral("Finder")};
    h.apps.running[12] = RunningApp{12, false, std::nullopt, QStringLiteral("Agent")};
    h.apps.running[13] = RunningApp{13, true, std::nullopt, std::nullopt};
    h.apps.running[h.processes.own] = RunningApp{h.processes.own, true, std::nullopt, QStringLiteral("Tavimo")};
    // Pid 10 is sampled twice, and the later 9.0 must neither replace the 40.0 nor be added to it.
    // The expected order also differs from the sample order: Arnold comes before blender although
    // it is sampled later and has no share.
    h.hub().setGpuClients({{10, "blender", 40.0},
                           {11, "Finder", 2.0},
                           {12, "agent", 1.0},
                           {13, "Arnold", std::nullopt},
                           {10, "blender-render", 9.0},
                           {14, "no app", 3.0},
                           {h.processes.own, "tavimo", 1.0}});
    const std::vector<GPUApp> apps = h.hub().gpuApps();
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0], (GPUApp{13, "Arnold", std::nullopt})) << "the sample's name when the app gives none";
    EXPECT_EQ(apps[1], (GPUApp{10, "blender", 40.0})) << "once, with its first sample's share, ignoring case";
}

TEST(GPUMemory, RaiseSetsTheLimitForTheMachinesMemoryAndLogs) {
    ModelHub h;
    h.hardware.memory = 36 * kGpuGB;
    // Set beforehand to what the command would have produced, because the runner does not change
    // it; the model can get 28672 only by reading it.
    h.gpuSettings.limitMB = 28672;
    h.hub().setMessage(QStringLiteral("earlier"));
    h.hub().raiseGPUMemoryLimit();
    ASSERT_EQ(h.runner.adminCalls.size(), 1u);
    EXPECT_EQ(h.runner.adminCalls[0], QStringList{"/usr/sbin/sysctl iogpu.wired_limit_mb=28672"});
    EXPECT_FALSE(h.hub().message());
    EXPECT_EQ(h.hub().gpuWiredLimitMB(), 28672) << "read back";
    EXPECT_EQ(h.logTexts(), QStringList{"The GPU can now use up to 28 GB of the Mac's memory"});
    EXPECT_EQ(h.hub().activity().front().kind, ActivityEvent::Kind::boost);
    EXPECT_EQ(h.ollamaServer.countTo(QStringLiteral("/api/generate")), 0) << "nothing loaded, nothing reloaded";
}

TEST(GPUMemory, RaiseReloadsTheLoadedModel) {
    ModelHub h;
    // The model takes 5 GB with only 4 GB of it on the GPU, so a higher limit can help it. Compare
    // the test above, where nothing is loaded and no request may go out.
    h.load({{"llama3:8b", 5 * qint64(kGpuGB), 4 * qint64(kGpuGB)}});
    h.hub().raiseGPUMemoryLimit();
    // The log lists the newest line first, so the limit was reported before the reload began.
    EXPECT_EQ(h.logTexts(), (QStringList{"Reloading llama3:8b so more of it runs on the GPU",
                                         "The GPU can now use up to 12 GB of the Mac's memory"}));
    // The request reaches the server after raiseGPUMemoryLimit() has returned, so the test has to
    // wait for it before reading its body.
    ASSERT_TRUE(waitUntil([&] { return h.ollamaServer.countTo(QStringLiteral("/api/generate")) >= 1; }));
    const QJsonObject body = h.ollamaServer.requestsTo(QStringLiteral("/api/generate")).first().json();
    EXPECT_EQ(body.value("model").toString(), "llama3:8b");
    // Ollama unloads a model when keep_alive is 0. The -1 default matters: toInt() without it
    // turns a missing field into 0, and the check would pass on a request that never asked for the
    // unload.
    EXPECT_EQ(body.value("keep_alive").toInt(-1), 0);
}

TEST(GPUMemory, CommandOutcomes) {
    struct Case {
        const char* what;
        bool linux;
        // The answer queued for the admin prompt. Without one the runner reports success, or, in
        // the Linux rows, is never asked.
        std::optional<AdminOutcome> outcome;
        std::function<void(AppModel&)> command;
        QStringList line;  // empty: no prompt
        // The message starts as "earlier", so nullopt means the command cleared it, as it does on
        // success and on a cancelled prompt.
        std::optional<QString> message;
        // Whether the limit is read again afterwards. Setting the limit and switching graphics do
        // so even after a failure or a cancelled prompt; a raise that did not succeed leaves the
        // old value.
        bool readBack;
    };
    const auto raise = [](AppModel& m) { m.raiseGPUMemoryLimit(); };
    const auto limit = [](AppModel& m) { m.setGPUMemoryLimit(0); };
    const auto graphics = [](AppModel& m) { m.setGPUSwitch(2); };
    const QStringList raiseLine{"/usr/sbin/sysctl iogpu.wired_limit_mb=12288"};
    const QStringList limitLine{"/usr/sbin/sysctl iogpu.wired_limit_mb=0"};
    const QStringList switchLine{"/usr/bin/pmset -a gpuswitch 2"};
    const std::vector<Case> cases = {
        {"raise cancelled", false, AdminOutcome::cancelled(), raise, raiseLine, std::nullopt, false},
        {"raise failed", false, AdminOutcome::failed(QStringLiteral("sysctl: unknown oid")), raise, raiseLine,
         QStringLiteral("Couldn't give the GPU more memory: sysctl: unknown oid"), false},
        {"limit set", false, std::nullopt, limit, limitLine, std::nullopt, true},
        {"limit cancelled", false, AdminOutcome::cancelled(), limit, limitLine, std::nullopt, true},
        {"limit failed", false, AdminOutcome::failed(QStringLiteral("denied")), limit, limitLine,
         QStringLiteral("Couldn't change the GPU memory limit: denied"), true},
        {"switch set", false, std::nullopt, graphics, switchLine, std::nullopt, true},
        {"switch failed", false, AdminOutcome::failed(QStringLiteral("denied")), graphics, switchLine,
         QStringLiteral("Couldn't change graphics: denied"), true},
        // A step that failed with the text a dismissed prompt gives is still a failure.
        {"raise failed saying Cancelled.", false, AdminOutcome::failed(QStringLiteral("Cancelled.")), raise, raiseLine,
         QStringLiteral("Couldn't give the GPU more memory: Cancelled."), false},
        {"limit failed saying Cancelled.", false, AdminOutcome::failed(QStringLiteral("Cancelled.")), limit,
         limitLine, QStringLiteral("Couldn't change the GPU memory limit: Cancelled."), true},
        {"switch failed saying Cancelled.", false, AdminOutcome::failed(QStringLiteral("Cancelled.")), graphics,
         switchLine, QStringLiteral("Couldn't change graphics: Cancelled."), true},
        {"switch cancelled", false, AdminOutcome::cancelled(), graphics, switchLine, std::nullopt, true},
        {"raise without a limit", true, std::nullopt, raise, {},
         QStringLiteral("Couldn't give the GPU more memory: This system has no GPU memory limit to change."), false},
        {"limit without a limit", true, std::nullopt, limit, {},
         QStringLiteral("Couldn't change the GPU memory limit: This system has no GPU memory limit to change."), true},
        {"switch without a switch", true, std::nullopt, graphics, {},
         QStringLiteral("Couldn't change graphics: This system has no graphics switch."), true},
    };
    for (const Case& c : cases) {
        ModelHub h(c.linux);
        h.hub().setMessage(QStringLiteral("earlier"));
        if (c.outcome) h.runner.adminResults.push_back(*c.outcome);
        // Changed only after the hub is built, and equal to no limit these commands ask for, so
        // finding 777 in the model proves a fresh read.
        h.gpuSettings.limitMB = 777;
        c.command(h.hub());
        if (c.line.isEmpty()) EXPECT_TRUE(h.runner.adminCalls.empty()) << c.what;
        else EXPECT_EQ(h.runner.adminCalls, std::vector<QStringList>{c.line}) << c.what;
        EXPECT_EQ(h.hub().message(), c.message) << c.what;
        EXPECT_EQ(h.hub().gpuWiredLimitMB() == 777, c.readBack) << c.what;
        // Even the successful rows log nothing here: of these commands, only a successful raise
        // writes to the activity log, as the tests above show.
        EXPECT_TRUE(h.hub().activity().empty()) << c.what;
    }
}

TEST(GPUMemory, QuitApp) {
    ModelHub h;
    h.hub().setMessage(QStringLiteral("earlier"));
    // Pid 50 is not among the running apps, so no quit request goes out and the earlier message
    // stays.
    h.hub().quitApp(50);
    EXPECT_TRUE(h.apps.quitRequests.empty()) << "an ended process: nothing";
    EXPECT_EQ(h.hub().message(), "earlier");

    h.apps.running[51] = RunningApp{51, true, std::nullopt, QStringLiteral("Krita")};
    h.hub().quitApp(51);
    EXPECT_EQ(h.apps.quitRequests, std::vector<std::int32_t>{51});
    EXPECT_EQ(h.hub().message(), "earlier") << "accepted: the message keeps its value";

    // Pid 51 has a name and 52 has none, which covers both wordings of the refusal: the app's own
    // name, or "The app" in its place.
    h.apps.refusesQuit = {51, 52};
    h.hub().quitApp(51);
    EXPECT_EQ(h.hub().message(), "Krita didn't quit. It may be waiting for you to save something.");
    h.apps.running[52] = RunningApp{52, true, std::nullopt, std::nullopt};
    h.hub().quitApp(52);
    EXPECT_EQ(h.hub().message(), "The app didn't quit. It may be waiting for you to save something.");
}
