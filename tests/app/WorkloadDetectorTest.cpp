/*
 * Feeds made-up CPU and GPU figures through a BoostHub and checks which workload it reports for
 * the current target. Each tick() takes the figures set just before it through run(), setCPU() or
 * the GPU fields, so a change counts only from the next tick. The detected workload comes from the
 * last ten ticks, while the choice comes from the learning store or from the user. Both hang on
 * the target, so the tests end or swap its process to see what is dropped and what stays.
 */
#include "app/BoostHub.h"
#include "boost/LearnedApp.h"

#include <gtest/gtest.h>

using namespace tavimo;
using namespace tavimo::test;

// 8 cores: one core is 12.5 % of the machine.
TEST(WorkloadDetector, TenTickWindow) {
    BoostHub h;
    h.run(60, QStringLiteral("ollama"), 12.5);
    h.hub().tick();
    ASSERT_EQ(h.hub().aiTargetPID(), 60);
    EXPECT_EQ(h.hub().detectedWorkload(), AIWorkload::cpu);
    h.setCPU(60, 0);
    // The busy tick and nine quiet ones together fill the window of ten, so the answer holds; the
    // tenth quiet tick pushes the busy one out.
    for (int quiet = 1; quiet <= 9; ++quiet) {
        h.hub().tick();
        EXPECT_EQ(h.hub().detectedWorkload(), AIWorkload::cpu) << quiet;
    }
    h.hub().tick();
    EXPECT_EQ(h.hub().detectedWorkload(), AIWorkload::unknown);
}

TEST(WorkloadDetector, ActivityPerTick) {
    struct Case {
        const char* what;
        double cpu;                     // % of the machine
        std::optional<GPUClientSample> client;
        std::optional<double> wholeGPU;
        AIWorkload expected;
    };
    // With a client whose share is unknown, the whole GPU's figure is used in its place; a known
    // share wins over it, as the 4.9 % row with a GPU at 90 % shows.
    const GPUClientSample unknownShare{60, QStringLiteral("ollama"), std::nullopt};
    const std::vector<Case> cases = {
        {"half a core", 6.25, std::nullopt, std::nullopt, AIWorkload::cpu},
        {"under half a core", 6.2, std::nullopt, std::nullopt, AIWorkload::unknown},
        {"own GPU share 5 %", 0, GPUClientSample{60, "ollama", 5}, std::nullopt, AIWorkload::gpu},
        {"own GPU share 4.9 %", 0, GPUClientSample{60, "ollama", 4.9}, 90, AIWorkload::unknown},
        {"unknown share, whole GPU 20 %", 0, unknownShare, 20, AIWorkload::gpu},
        {"unknown share, whole GPU 14 %", 0, unknownShare, 14, AIWorkload::unknown},
        {"GPU busy needs 1.5 cores for CPU", 12.5, unknownShare, 20, AIWorkload::gpu},
        {"GPU busy and 1.5 cores", 18.75, unknownShare, 20, AIWorkload::both},
        {"GPU quiet, one core", 12.5, unknownShare, 10, AIWorkload::cpu},
        {"no client: whole GPU ignored", 0, std::nullopt, 90, AIWorkload::unknown},
    };
    for (const Case& c : cases) {
        // A new hub for each row, or activity from the row before would still be in the ten-tick
        // window.
        BoostHub h;
        h.run(60, QStringLiteral("ollama"), c.cpu);
        if (c.client) h.hub().nextGPUClients = {*c.client};
        h.hub().wholeGPU = c.wholeGPU;
        h.hub().tick();
        EXPECT_EQ(h.hub().detectedWorkload(), c.expected) << c.what;
    }
}

TEST(WorkloadDetector, NoTargetIsUnknown) {
    BoostHub h;
    h.run(60, QStringLiteral("ollama"), 50);
    h.hub().tick();
    ASSERT_EQ(h.hub().detectedWorkload(), AIWorkload::cpu);
    // Losing the target clears the answer in one tick, without waiting for the window to run
    // empty.
    h.quit(60);
    h.hub().tick();
    EXPECT_FALSE(h.hub().aiTargetPID());
    EXPECT_EQ(h.hub().detectedWorkload(), AIWorkload::unknown);
}

// A target's remembered "Runs on" is taken without being recorded again; the next
// target with nothing remembered goes back to automatic; a hand choice is remembered.
TEST(WorkloadDetector, LearnedRunsOn) {
    BoostHub h;
    h.learning.rememberWorkload(QStringLiteral("ollama"), WorkloadChoice::gpu);
    const QDateTime rememberedAt = h.clock.now();
    // Moves the clock on so that a second recording would carry a later time than rememberedAt.
    h.clock.advance(60);

    h.run(60, QStringLiteral("ollama"), 1);
    h.hub().tick();
    EXPECT_EQ(h.hub().workloadChoice(), WorkloadChoice::gpu);
    EXPECT_EQ(h.learning.store().apps.value("ollama").lastUsed, rememberedAt) << "not recorded again";
    // At 1 % the target is under half a core, so the GPU answer can only come from the remembered
    // choice.
    EXPECT_EQ(h.hub().effectiveWorkload(), AIWorkload::gpu);

    h.quit(60);
    h.run(61, QStringLiteral("whisper"), 1);
    h.hub().tick();
    EXPECT_EQ(h.hub().workloadChoice(), WorkloadChoice::automatic);
    EXPECT_FALSE(h.learning.store().apps.contains("whisper")) << "nothing recorded for the new target";

    h.hub().setWorkloadChoice(WorkloadChoice::cpu);
    ASSERT_TRUE(h.learning.learnedPrefs(QStringLiteral("whisper")));
    EXPECT_EQ(h.learning.learnedPrefs(QStringLiteral("whisper"))->workload, QStringLiteral("CPU"));

    // A hand choice stays in force for a next target with nothing remembered.
    h.quit(61);
    // Unlike the remembered GPU choice above, which whisper did not inherit, this one was made by
    // hand.
    h.run(62, QStringLiteral("llamafile"), 1);
    h.hub().tick();
    EXPECT_EQ(h.hub().workloadChoice(), WorkloadChoice::cpu);
}

// The store is keyed by app name, so without a target the choice takes effect but has nothing to
// be stored under.
TEST(WorkloadDetector, ChoiceWithoutTargetIsNotRemembered) {
    BoostHub h;
    h.hub().setWorkloadChoice(WorkloadChoice::both);
    EXPECT_EQ(h.hub().workloadChoice(), WorkloadChoice::both);
    EXPECT_TRUE(h.learning.store().apps.isEmpty());
}
