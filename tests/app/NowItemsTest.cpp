/*
 * Checks the status lines that nowItems() builds from the hub's current state, each with an id, an
 * icon and a text. A test first brings the hub into a state, either by starting a boost over
 * processes registered with run() or by setting fields directly, and then compares ids, texts and
 * order. The boost and heat tests work on a BoostHub, while the Ollama test needs a ModelHub for
 * its server. Time moves only through tickAfter(), so countdown texts come out exact.
 */
#include "app/BoostHub.h"
#include "app/ModelHub.h"

#include <gtest/gtest.h>

using namespace tavimo;
using namespace tavimo::test;

namespace {

QStringList ids(const std::vector<NowItem>& items) {
    QStringList out;
    for (const NowItem& i : items) out << i.id;
    return out;
}

// The result points into the given vector. A call on the temporary from nowItems() is therefore
// good only within the same full expression, as in the EXPECT_EQ lines below.
const NowItem* find(const std::vector<NowItem>& items, const QString& id) {
    for (const NowItem& i : items)
        if (i.id == id) return &i;
    return nullptr;
}

} // namespace

TEST(NowItems, NothingGoingOnGivesNoLines) {
    BoostHub h;
    EXPECT_TRUE(h.hub().nowItems().empty());
}

TEST(NowItems, ManualBoostCountingDownThenWhatTheBoostDoes) {
    BoostHub h;
    h.hub().setAutopilot(false);
    h.run(100, "Render", 0.5, true);
    h.run(200, "Compiler", 20);
    h.tickAfter(1);
    h.hub().chooseTarget(100);
    h.hub().startFullBoost(h.hub().aiOptions(), AIWorkload::cpu);
    h.tickAfter(1);  // nothing heavy from here
    // The countdown has run for 47 s since the previous tick, and 120 - 47 gives the 73 s in the
    // text.
    h.tickAfter(47);
    const std::vector<NowItem> items = h.hub().nowItems();
    EXPECT_EQ(ids(items), (QStringList{"boost", "idleoff", "priority", "held", "awake"}));
    EXPECT_EQ(items[0], (NowItem{"boost", "bolt.fill", "Full boost on for Render"}));
    EXPECT_EQ(items[1], (NowItem{"idleoff", "timer", "Nothing heavy running – Boost turns off in 73 s"}));
    EXPECT_EQ(items[2], (NowItem{"priority", "arrow.up.circle", "Render gets the CPU first"}));
    EXPECT_EQ(items[3], (NowItem{"held", "tortoise", "Holding back Compiler"}));
    EXPECT_EQ(items[4], (NowItem{"awake", "moon.zzz", "Keeping the Mac awake"}));

    // A boost whose target has no sample names it the app.
    BoostHub g;
    g.hub().setAiActive(true);
    EXPECT_EQ(g.hub().nowItems(), (std::vector<NowItem>{{"boost", "bolt.fill", "Full boost on for the app"}}));
}

TEST(NowItems, HeldNamesAreLiveDistinctAndSorted) {
    BoostHub h;
    h.hub().setAutopilot(false);
    h.run(100, "Render", 50, true);
    // "beta" runs twice but is named once, and case doesn't affect the order: Alpha, beta, delta,
    // Gamma, zeta. The first three are named and the other two become "2 more".
    const QStringList others{"zeta", "Alpha", "beta", "Gamma", "delta", "beta"};
    for (int i = 0; i < others.size(); ++i) h.run(200 + i, others[i], 10 + i);
    h.tickAfter(1);
    h.hub().chooseTarget(100);
    h.hub().startFullBoost(h.hub().aiOptions(), AIWorkload::cpu);
    EXPECT_EQ(find(h.hub().nowItems(), "held")->text, "Holding back Alpha, beta, delta and 2 more");
    // Pid 201 is the second entry, Alpha. Four names remain, so Gamma moves into the first three
    // and only zeta is left to count.
    h.quit(201);  // Alpha quit since
    h.tickAfter(1);
    EXPECT_EQ(find(h.hub().nowItems(), "held")->text, "Holding back beta, delta, Gamma and 1 more");
}

TEST(NowItems, AwayModeHidesTheBoostLines) {
    BoostHub h;
    h.hub().setAiActive(true);
    h.hub().setAwayMode(true);
    // Written straight into the model, so the line can be tested without holding back three apps.
    AppModelAccess::awayHeldCount(h.hub()) = 3;
    const std::vector<NowItem> items = h.hub().nowItems();
    EXPECT_EQ(ids(items), (QStringList{"away", "awayheld"}));
    EXPECT_EQ(items.front().text, "Away mode: the app gets about 90% of the Mac");
    EXPECT_EQ(items.back(), (NowItem{"awayheld", "tortoise", "3 other apps in background mode"}));
}

TEST(NowItems, AutopilotBottleneckAndHeat) {
    BoostHub h;
    h.run(100, "Render", 50, true);
    h.tickAfter(1);
    h.hub().setAiTargetPID(100);
    h.hub().setAutoBoostPID(100);
    AppModelAccess::autoBoostName(h.hub()) = "Render";
    h.hub().setBottleneck(Bottleneck::disk);
    h.hub().setHeatGuardActive(true);
    // The fraction is cut off, not rounded: 42.9 shows as 42%.
    h.hub().setHeatCapPercent(42.9);
    EXPECT_EQ(h.hub().nowItems(),
              (std::vector<NowItem>{
                  {"auto", "bolt.fill", "Boosting Render – it's working hard"},
                  {"limit", "internaldrive",
                   "Limited by the disk: pausing file indexing and software updates so the disk is free for the app"},
                  {"heat", "thermometer.sun.fill", "Cooling down: holding Render to 42%"},
              }));
}

TEST(NowItems, OllamaPreloadingAndRunning) {
    ModelHub h;
    h.ollama->preload(QStringLiteral("llama3"));
    // No events are served between preload() and this check, so the preload still counts as
    // running.
    EXPECT_EQ(h.hub().nowItems(),
              (std::vector<NowItem>{{"preload", "tray.and.arrow.down", "Preloading the model into memory"}}));
    EXPECT_TRUE(waitUntil([&] { return !h.ollama->isPreloading(); }));
    h.load({{"llama3:8b", 1000, 500}});
    EXPECT_EQ(h.hub().nowItems(),
              (std::vector<NowItem>{{"ollama", "brain.head.profile", "Ollama: llama3:8b running 50% on the GPU"}}));
}
