/*
 * Runs the AI model automation on a fake clock against a test Ollama server, and checks when it
 * unloads an idle model and which chat length it picks. AutoHub owns the automation; the tests set
 * up models, processes or memory pressure, then move the clock and call manage(), where the
 * decisions fall. Results are read from the activity log, the requests the server received and the
 * applied settings. manage() measures idle and loaded time between its own runs, so a period
 * counts from the first run that saw it.
 */
#include "app/AIModelAutomation.h"

#include "app/ModelHub.h"
#include "models/Ollama.h"

#include <gtest/gtest.h>

using namespace tavimo;
using namespace tavimo::test;

namespace {

constexpr qint64 GB = qint64(1) << 30;

// The automation run by hand on an 8-core hub with Autopilot on; the server answers
// and its settings have been read.
struct AutoHub : ModelHub {
    std::unique_ptr<AIModelAutomation> automation = make();

    AutoHub() {
        readSettings();
        MacProfile profile = hub().macProfile();
        profile.busyCores = 2;
        hub().setMacProfile(profile);
    }
    // A second call gives a new automation over the same defaults, hub and clock. The tests use it
    // to play a relaunch: what was written to the defaults is still there.
    std::unique_ptr<AIModelAutomation> make() {
        return std::make_unique<AIModelAutomation>(hub(), *ollama, defaults, clock);
    }
    void runAfter(double seconds) {
        clock.advance(seconds);
        automation->manage();
    }
    void setPressure(int level) {
        SystemSnapshot s = hub().system();
        s.memoryPressure = level;
        hub().setSystem(s);
    }
    // An unload is a generate request with keep_alive 0. The fallback -1 keeps requests without a
    // number there from counting as one.
    int unloads() const {
        int n = 0;
        for (const auto& r : ollamaServer.requestsTo(QStringLiteral("/api/generate")))
            n += r.json().value("keep_alive").toInt(-1) == 0 ? 1 : 0;
        return n;
    }
    // The model `m` loaded for 3 minutes while the server was idle.
    void loadedForThreeMinutes() {
        // The first run sees the server idle before the model is there; 36 runs 5 s apart then
        // make the 180 s.
        automation->manage();
        load({{"m", qint64(4.5 * GB), qint64(4.5 * GB)}});
        for (int i = 0; i < 36; ++i) runAfter(5);
    }
};

} // namespace

// At cache factor 1 the step from 16384 to 32768 costs 2 GB (12.6 - 10.6), so halving the factor
// saves as much as halving the length.
TEST(AIModelAutomation, ChatLengthFormula) {
    EXPECT_NEAR(AIModelAutomation::needGB(8, 8, 32768, 1), 12.6, 1e-9);
    EXPECT_NEAR(AIModelAutomation::needGB(8, 8, 16384, 1), 10.6, 1e-9);
    EXPECT_NEAR(AIModelAutomation::needGB(8, 8, 32768, 0.5), 10.6, 1e-9);
    EXPECT_NEAR(AIModelAutomation::needGB(1, 0.1, 1024, 1), AIModelAutomation::needGB(1, 0.5, 1024, 1), 1e-12)
        << "fewer than half a billion parameters count as half a billion";

    struct Case { double budget; double cache; int length; };
    for (const Case& c : std::vector<Case>{{24 * 0.95, 1, 32768},
                                           {12 * 0.95, 1, 16384},
                                           {12 * 0.95, 0.5, 32768},
                                           {9.7, 1, 8192},
                                           {9.5, 1, 0},
                                           {8.5, 1, 0},
                                           {1000, 1, 32768}})
        EXPECT_EQ(AIModelAutomation::chatLength(8, 8, c.cache, c.budget), c.length) << c.budget << " " << c.cache;
}

TEST(AIModelAutomation, UnloadsAnIdleModelWhenMemoryIsTight) {
    AutoHub h;
    h.loadedForThreeMinutes();
    EXPECT_EQ(h.unloads(), 0) << "no busy app, no pressure";
    h.setPressure(2);
    h.runAfter(5);
    ASSERT_TRUE(waitUntil([&] { return h.unloads() == 1; }));
    EXPECT_EQ(h.logTexts(), QStringList{"Memory is tight – unloaded m (not in use), freeing 4.5 GB"});
    EXPECT_EQ(h.hub().aiModelAutoLastAction(), "Memory is tight – unloaded m (not in use), freeing 4.5 GB");
    EXPECT_EQ(h.hub().activity().front().kind, ActivityEvent::Kind::boost);
}

TEST(AIModelAutomation, UnloadsForABusyApp) {
    struct Case { const char* what; QString target; double cpu; std::optional<double> gpu; bool unloads; };
    // CPU is a share of all 8 cores: 25 % is the profile's 2 busy cores, 24 % is 1.92. The
    // server's 3.7 % is 0.296 cores, just under the 0.3 that counts as in use, so only its name
    // keeps its 50 % GPU load from passing for a busy app.
    const std::vector<Case> cases = {
        {"busy on 2 cores", "Final Cut Pro", 25, std::nullopt, true},
        {"busy on the GPU", "Final Cut Pro", 1, 30.0, true},
        {"below both", "Final Cut Pro", 24, 29.0, false},
        {"the server itself", "OLLAMA runner", 3.7, 50.0, false},
    };
    for (const Case& c : cases) {
        AutoHub h;
        h.loadedForThreeMinutes();
        h.hub().setProcesses({{300, c.target, c.cpu, 1}});
        h.hub().setAiTargetPID(300);
        if (c.gpu) h.hub().setGpuClients({{300, c.target, c.gpu}});
        h.runAfter(5);
        EXPECT_EQ(h.logTexts().size(), c.unloads ? 1 : 0) << c.what;
        if (c.unloads) {
            EXPECT_EQ(h.logTexts().first(), "Unloaded m (not in use) so Final Cut Pro gets its 4.5 GB of memory");
        }
    }
}

TEST(AIModelAutomation, NothingUnloadedWithinTheFirstMinute) {
    AutoHub h;
    h.setPressure(4);
    h.automation->manage();
    for (int i = 0; i < 12; ++i) h.runAfter(5);  // the server idle for a minute
    h.load({{"m", GB, GB}});
    for (int i = 0; i < 11; ++i) h.runAfter(5);  // seen loaded 50 s ago
    EXPECT_TRUE(h.logTexts().isEmpty()) << "a model loaded 50 s ago stays";
    // The first of the 11 runs saw the model and 10 more made 50 s; these 10 s complete the
    // minute.
    h.runAfter(10);
    EXPECT_EQ(h.logTexts().size(), 1);

    // A busy server (0.3 cores of 8 by its processes) counts as in use.
    AutoHub busy;
    busy.setPressure(4);
    busy.load({{"m", GB, GB}});
    busy.hub().setProcesses({{400, QStringLiteral("ollama"), 3.75, 1}});
    for (int i = 0; i < 30; ++i) busy.runAfter(5);
    EXPECT_TRUE(busy.logTexts().isEmpty());
}

TEST(AIModelAutomation, SetsTheLongestChatLengthThatFits) {
    AutoHub h;
    h.setHardware(24, true);  // budget 16.08 GB, 15.3 after the margin
    // 8 GB with 8B parameters needs 12.6 GB at 32768, within the 15.3.
    h.install({{"m", 8 * GB, "8B", "Q4_K_M"}});
    h.load({{"m", 8 * GB, 8 * GB}});
    h.load({});
    h.automation->manage();
    h.runAfter(25);
    EXPECT_TRUE(h.logTexts().isEmpty()) << "not before 30 s of a running, idle server";
    h.runAfter(5);
    EXPECT_EQ(h.logTexts(), QStringList{"Set Ollama's chat length to 32K – the longest that keeps m fully on the GPU"});
    // Model, chosen length and budget in whole GB. A new automation finds this mark and leaves the
    // user's length alone.
    EXPECT_EQ(h.defaults.value(QStringLiteral("autoContextDone")).toString(), "m|32768|16");
    h.waitApplied();
    EXPECT_EQ(h.ollama->appliedSettings().contextLength, 32768);

    // Relaunched with the same model and budget after the user reset the length: no change.
    OllamaSettings reset = h.ollama->appliedSettings();
    reset.contextLength = 0;
    h.ollama->setSettings(reset);
    h.ollama->applySettings();
    h.waitApplied();
    h.automation = h.make();
    h.automation->manage();
    h.runAfter(30);
    EXPECT_EQ(h.logTexts().size(), 1);
    EXPECT_EQ(h.ollama->appliedSettings().contextLength, 0);
}

TEST(AIModelAutomation, DefaultLengthWhenNothingFits) {
    AutoHub h;
    h.setHardware(16, false);  // budget 11.2 GB, 10.64 after the margin
    h.install({{"m", 10 * GB, "", "Q4_K_M"}});
    h.load({{"m", 10 * GB, 0}});
    h.load({});
    OllamaSettings applied;
    applied.contextLength = 8192;
    h.ollama->setSettings(applied);
    h.ollama->applySettings();
    h.waitApplied();
    h.automation->manage();
    h.runAfter(30);
    EXPECT_EQ(h.logTexts(), QStringList{"Set Ollama's chat length to the default (4K) so m stays in memory"});
    h.waitApplied();
    EXPECT_EQ(h.ollama->appliedSettings().contextLength, 0);
    // Without the mark, only the length already being at the default can keep the second
    // automation quiet.
    h.defaults.remove(QStringLiteral("autoContextDone"));
    h.automation = h.make();
    h.automation->manage();
    h.runAfter(30);
    EXPECT_EQ(h.logTexts().size(), 1) << "already at the default";
}

TEST(AIModelAutomation, AutopilotOffKeepsOnlyTheBookkeeping) {
    AutoHub h;
    h.hub().setAutoBoostEnabled(false);
    h.setPressure(4);
    h.automation->manage();
    h.load({{"m", GB, GB}});
    for (int i = 0; i < 30; ++i) h.runAfter(5);
    EXPECT_TRUE(h.logTexts().isEmpty());
    h.hub().setAutoBoostEnabled(true);
    // One run 5 s after switching on is enough; a count started only now would need a minute
    // first.
    h.runAfter(5);
    EXPECT_EQ(h.logTexts().size(), 1) << "the load time was kept meanwhile";
}
