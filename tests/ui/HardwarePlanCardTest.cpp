/*
 * Tests the hardware plan in two layers. The first feeds hand-built Machine and HardwareInfo
 * values to plain functions and checks the wording, icons, order and open or done state of what
 * comes back. The second puts the card's presenter over a test hub, changes the hub's values and
 * reads the card again, then follows its fix buttons to the admin commands they run. Both layers
 * expect the same sentences, so a change of wording has to be made in both.
 */
#include "app/ModelHub.h"
#include "sampling/GPUInfo.h"
#include "support/QtPrinters.h"
#include "sampling/HardwareInfo.h"
#include "ui/models/HardwarePlanCardPresenter.h"
#include "ui/models/HardwarePlanText.h"

#include <gtest/gtest.h>

using namespace tavimo;
using namespace tavimo::hardware_plan;

namespace {

constexpr std::uint64_t kGiB = 1ull << 30;

// Leaving vram out means a GPU without memory of its own, which the graphics line shows as
// "(shares RAM)".
GPUInfo gpu(const QString& name, std::optional<std::uint64_t> vram = {}) {
    GPUInfo g;
    g.name = name;
    g.totalBytes = vram;
    return g;
}

// Apple silicon with 16 GB at the default GPU share, Ollama absent, no performance
// cores reported, on mains power, Autopilot on and background work paused.
Machine appleSilicon(double ramGB = 16) {
    Machine m;
    m.appleSilicon = true;
    m.ramGB = ramGB;
    m.physicalCores = 8;
    m.physicalMemoryBytes = std::uint64_t(ramGB * double(kGiB));
    m.gpus = {gpu("Apple M2")};
    // The default GPU share is taken as 67% of the RAM: 16 GB gives 10.72, which the plan's text
    // rounds to 11.
    m.gpuMemoryLimitGB = ramGB * 0.67;
    m.pauseHelpers = true;
    m.autopilotOn = true;
    m.profileExplanations = {"Profile line one.", "Profile line two."};
    return m;
}

// An Intel Mac with a Radeon of its own beside the built-in graphics.
Machine intelWithVRAM() {
    Machine m;
    m.ramGB = 32;
    m.physicalCores = 6;
    m.physicalMemoryBytes = 32 * kGiB;
    m.gpus = {gpu("Intel UHD Graphics 630"), gpu("Radeon Pro 560X", 4 * kGiB)};
    // Set by hand beside the GPU list, since nothing in Machine derives it here; it has to agree
    // with the Radeon's 4 GB above.
    m.hasDedicatedVRAM = true;
    m.gpuMemoryLimitGB = 32 * 0.67;
    m.pauseHelpers = true;
    m.autopilotOn = true;
    return m;
}

// Keeps the plan's order, so comparing the result checks both which items there are and how they
// are sorted. The plan mixes open and done items, and each call picks out one kind.
QStringList icons(const std::vector<PlanItem>& items, bool open) {
    QStringList list;
    for (const PlanItem& i : items)
        if (i.isOpen() == open) list << i.icon;
    return list;
}

// Returns the first match, which matters for icons used more than once, such as the profile lines'
// slider; null when no item has the icon. The pointer leads into the list passed in.
const PlanItem* find(const std::vector<PlanItem>& items, const QString& icon) {
    for (const PlanItem& i : items)
        if (i.icon == icon) return &i;
    return nullptr;
}

} // namespace

TEST(HardwarePlanText, NeedsLadder) {
    // Memory needed by a Q4 model of the given billions of parameters. It grows more slowly than
    // the size: 1B needs 1.31 GB, but 120B needs 70.89, about 0.59 for each billion.
    struct Case { double params, need; };
    for (const Case& c : std::vector<Case>{{1, 1.31}, {3, 2.57}, {4, 3.19}, {7, 5.01}, {8, 5.62}, {12, 8.01},
                                           {14, 9.20}, {22, 13.94}, {27, 16.88}, {32, 19.82}, {70, 41.96},
                                           {120, 70.89}})
        EXPECT_NEAR(q4NeedGB(c.params), c.need, 0.005) << c.params;
    // The table is rounded to two decimals. The two ends are pinned more tightly because the
    // budgets in the next test fall within a few thousandths of them.
    EXPECT_NEAR(q4NeedGB(1), 1.308202, 1e-6);
    EXPECT_NEAR(q4NeedGB(120), 70.892495, 1e-6);
}

TEST(HardwarePlanText, LargestModel) {
    // The answer is the largest size whose need fits the budget. On 16 GB the GPU budget is 16 *
    // 0.67 * 0.85 = 9.11, enough for 12B (8.01) but not for 14B (9.20); the CPU budget of 16 * 0.6
    // = 9.6 does fit 14B. The pairs 1.30 and 1.309, and 70.89 and 70.90, lie on either side of a
    // need (1.3082 and 70.8925), and 500 shows that the list ends at 120B.
    struct Case { double budget; bool apple; const char* text; };
    for (const Case& c : std::vector<Case>{{16 * 0.67 * 0.85, true, "Up to ~12B (Q4) on the GPU"},
                                           {12 * 0.85, true, "Up to ~14B (Q4) on the GPU"},  // limit raised to 12 GB
                                           {16 * 0.6, false, "Up to ~14B (Q4) on the CPU"},
                                           {1.30, true, "Only tiny models (under 1B)"},
                                           {0, false, "Only tiny models (under 1B)"},
                                           {1.309, true, "Up to ~1B (Q4) on the GPU"},
                                           {70.89, true, "Up to ~70B (Q4) on the GPU"},
                                           {70.90, true, "Up to ~120B (Q4) on the GPU"},
                                           {500, false, "Up to ~120B (Q4) on the CPU"}})
        EXPECT_EQ(largestModel(c.budget, c.apple), c.text) << c.budget;
}

TEST(HardwarePlanText, Summary) {
    HardwareInfo apple;
    apple.isAppleSilicon = true;
    apple.cpuName = "Apple M1 Pro";
    apple.physicalCores = 10;
    apple.performanceCores = 8;
    apple.ramGB = 16;
    EXPECT_EQ(processorText(apple), "Apple M1 Pro · 10 cores (8 fast)");
    // Zero means the fast cores aren't known, so the brackets go away rather than saying "0 fast".
    apple.performanceCores = 0;
    EXPECT_EQ(processorText(apple), "Apple M1 Pro · 10 cores");
    HardwareInfo intel;
    intel.cpuName = "Intel Core i7-8700B @ 3.20GHz";
    intel.physicalCores = 6;
    intel.performanceCores = 4;
    // Not a whole number on purpose: the memory line rounds 31.6 to 32.
    intel.ramGB = 31.6;
    EXPECT_EQ(processorText(intel), "Intel Core i7-8700B · 6 cores") << "fast cores only on Apple silicon";
    EXPECT_EQ(memoryText(intel.ramGB), "32 GB");

    EXPECT_EQ(graphicsText({}), "Reading…");
    EXPECT_EQ(graphicsText(intelWithVRAM().gpus), "Intel UHD Graphics 630 (shares RAM), Radeon Pro 560X (4 GB VRAM)");
    EXPECT_EQ(headerText(true), "Has VRAM");
    EXPECT_EQ(headerText(false), "Shares RAM");

    // Compares only which lines there are and their order; the values are checked one by one
    // below.
    auto labels = [](const std::vector<Line>& lines) {
        QStringList list;
        for (const Line& l : lines) list << l.label;
        return list;
    };
    const QStringList four{"Processor", "Memory", "Graphics", "AI models"};
    EXPECT_EQ(labels(summary(apple, {}, false, "x", false)), four) << "a native build";
    // The last argument says the app runs translated. It adds the "App" line on Apple silicon
    // alone, so an Intel machine keeps its four lines even with it set.
    EXPECT_EQ(labels(summary(intel, {}, false, "x", true)), four);
    EXPECT_EQ(labels(summary(intel, {}, true, "x", false)), (QStringList{"Processor", "Memory", "AI models"}))
        << "read, and no GPU found: no line rather than \"Reading…\" for ever";
    EXPECT_EQ(summary(intel, intelWithVRAM().gpus, true, "x", false)[2].value,
              "Intel UHD Graphics 630 (shares RAM), Radeon Pro 560X (4 GB VRAM)");
    const std::vector<Line> translated = summary(apple, {}, false, "Up to ~12B (Q4) on the GPU", true);
    EXPECT_EQ(labels(translated), four + QStringList{"App"});
    EXPECT_EQ(translated[3].value, "Up to ~12B (Q4) on the GPU");
    EXPECT_EQ(translated[4].value, "Running through Rosetta – rebuild for full speed");
}

TEST(HardwarePlanText, AppleSiliconRaiseOpenUntilTheLimitIsRaised) {
    const std::vector<PlanItem> plan = planItems(appleSilicon());
    // The plan is one list with open and done items mixed: the raise stands second, between "cpu"
    // and "memorychip", which is why the texts below are read at 0, 2, 3 and 4.
    EXPECT_EQ(icons(plan, true), QStringList{"square.stack.3d.up"}) << "the raise is the only open item";
    EXPECT_EQ(icons(plan, false),
              (QStringList{"cpu", "memorychip", "leaf", "slider.horizontal.3", "slider.horizontal.3"}));
    EXPECT_EQ(plan[0].text, "AI runs on the GPU, which may use 11 of 16 GB memory.");
    EXPECT_EQ(plan[1], (PlanItem{"square.stack.3d.up", "Raising the GPU share to 12 GB fits bigger models.", false,
                                 "Raise to 12 GB", Fix::raiseGPUMemory}));
    EXPECT_EQ(plan[2].text, "Unused models are unloaded when memory is needed.");
    EXPECT_EQ(plan[3].text, "Background work pauses while something heavy runs.");
    EXPECT_EQ(plan[4].text, "Profile line one.");
    EXPECT_EQ(doneGroupLabel(5), "Done automatically · 5");

    Machine raised = appleSilicon();
    // The limit is in MB, 12 * 1024 = 12288, which is exactly the target for 16 GB. The raise is
    // then reached, and its open item gives way to a done one in the same place.
    raised.gpuWiredLimitMB = 12288;
    raised.gpuMemoryLimitGB = 12;
    const std::vector<PlanItem> after = planItems(raised);
    EXPECT_TRUE(icons(after, true).isEmpty()) << "only done items";
    EXPECT_EQ(icons(after, false), (QStringList{"cpu", "checkmark.circle", "memorychip", "leaf", "slider.horizontal.3",
                                                "slider.horizontal.3"}));
    EXPECT_EQ(after[1].text, "The GPU's share is raised to 12 GB.");

    Machine zero = appleSilicon();
    zero.gpuWiredLimitMB = 0;
    EXPECT_NE(find(planItems(zero), "square.stack.3d.up"), nullptr) << "0 is the system's default";
}

TEST(HardwarePlanText, RaiseTargets) {
    struct Case { double gb; const char* text; const char* button; };
    // The targets aren't one fixed share of the RAM: they leave 2, 4, 8 and 8 GB outside the GPU's
    // share, so 16 GB gives three quarters and 64 GB gives seven eighths.
    for (const Case& c : std::vector<Case>{
             {8, "Raising the GPU share to 6 GB fits bigger models.", "Raise to 6 GB"},
             {16, "Raising the GPU share to 12 GB fits bigger models.", "Raise to 12 GB"},
             {36, "Raising the GPU share to 28 GB fits bigger models.", "Raise to 28 GB"},
             {64, "Raising the GPU share to 56 GB fits bigger models.", "Raise to 56 GB"}}) {
        // The list outlives the pointer into it.
        const std::vector<PlanItem> items = planItems(appleSilicon(c.gb));
        const PlanItem* raise = find(items, "square.stack.3d.up");
        ASSERT_NE(raise, nullptr) << c.gb;
        EXPECT_EQ(raise->text, c.text);
        EXPECT_EQ(raise->button, c.button);
    }
}

TEST(HardwarePlanText, MoreAppleSiliconItems) {
    // Each setting below changes one part of the plan: Ollama adds the wand, known performance
    // cores add the speedometer, and the battery adds its own item. With background pausing off,
    // the leaf moves from done to open.
    Machine m = appleSilicon();
    m.ollamaPresent = true;
    m.performanceCores = 8;
    m.onBattery = true;
    m.autopilotOn = false;
    m.pauseHelpers = false;
    const std::vector<PlanItem> plan = planItems(m);
    EXPECT_EQ(icons(plan, true), (QStringList{"square.stack.3d.up", "leaf", "pause.circle"}));
    EXPECT_EQ(icons(plan, false), (QStringList{"cpu", "wand.and.stars", "memorychip", "speedometer",
                                               "slider.horizontal.3", "slider.horizontal.3", "battery.75percent"}));
    EXPECT_EQ(find(plan, "wand.and.stars")->text, "Ollama: chat length tuned to stay on the GPU; last model preloaded.");
    EXPECT_EQ(find(plan, "speedometer")->text, "Boosted apps get the 8 performance cores.");
    EXPECT_EQ(find(plan, "battery.75percent")->text, "On battery: gentler boosts to save power.");
    EXPECT_EQ(find(plan, "pause.circle")->text, "Autopilot is off – turn it on in Boost settings.");
    // An open item needn't have a button: this one only tells the user where to turn Autopilot on.
    EXPECT_FALSE(find(plan, "pause.circle")->hasButton());
}

TEST(HardwarePlanText, GraphicsSwitchWarning) {
    // A forced value is one of 0 (built-in) or 1 (discrete) on a Mac without switchable graphics.
    // Mode 2, an unread mode, or a Mac that can switch gives no warning, whatever the processor.
    struct Case { std::optional<int> mode; bool switchable; bool apple; std::optional<QString> forced; };
    for (const Case& c : std::vector<Case>{{0, false, true, "built-in only"},
                                           {1, false, false, "discrete only"},
                                           {1, false, true, "discrete only"},
                                           {2, false, true, std::nullopt},
                                           {std::nullopt, false, false, std::nullopt},
                                           {1, true, false, std::nullopt},
                                           {0, true, false, std::nullopt}}) {
        Machine m = c.apple ? appleSilicon() : intelWithVRAM();
        m.gpuSwitchMode = c.mode;
        m.hasGPUSwitch = c.switchable;
        const std::vector<PlanItem> plan = planItems(m);
        const PlanItem* warning = find(plan, "exclamationmark.triangle");
        // Has to stop the test on a mismatch: past this point a warning that was found guarantees
        // that c.forced holds the text read below.
        ASSERT_EQ(warning != nullptr, c.forced.has_value()) << c.mode.value_or(-1) << c.switchable;
        if (!warning) continue;
        EXPECT_EQ(&plan.front(), warning) << "first";
        EXPECT_EQ(warning->text, "Graphics switching is forced to " + *c.forced +
                                     " on a Mac that can't really switch graphics chips. That can leave the screen "
                                     "black after the screen saver or when the display sleeps.");
        EXPECT_EQ(warning->button, "Set back to Automatic");
        EXPECT_EQ(warning->fix, Fix::graphicsAutomatic);
        EXPECT_TRUE(warning->isOpen());
    }
}

TEST(HardwarePlanText, IntelMachines) {
    // Only the fields that matter are set. With no profile explanations there are no slider items,
    // and with no dedicated VRAM the first text says that graphics share the RAM.
    Machine shared;
    shared.ramGB = 16;
    shared.physicalCores = 4;
    shared.gpus = {gpu("Intel Iris Plus Graphics")};
    shared.pauseHelpers = true;
    shared.autopilotOn = true;
    shared.ollamaPresent = true;
    std::vector<PlanItem> plan = planItems(shared);
    EXPECT_TRUE(icons(plan, true).isEmpty()) << "no raise where the processor is not Apple's";
    EXPECT_EQ(icons(plan, false), (QStringList{"cpu", "memorychip", "wand.and.stars", "leaf"}));
    EXPECT_EQ(plan[0].text, "No VRAM – graphics share the RAM. AI runs on all 4 CPU cores.");
    EXPECT_EQ(plan[2].text, "Ollama is tuned for the CPU.");

    // A GPU of its own but no switchable graphics: no switch items.
    plan = planItems(intelWithVRAM());
    EXPECT_EQ(icons(plan, false), (QStringList{"rectangle.3.group", "cpu", "leaf"}));
    EXPECT_EQ(plan[0].text, "Video, 3D and games use the Radeon Pro 560X (4 GB VRAM).");
    EXPECT_EQ(plan[1].text, "AI runs on all 6 CPU cores (Intel Macs can't use AMD graphics for AI).");

    // Switchable graphics: forced discrete, or the system's choice with and without Discrete GPU.
    Machine m = intelWithVRAM();
    m.hasGPUSwitch = true;
    m.gpuSwitchMode = 1;
    plan = planItems(m);
    EXPECT_EQ(plan[1], (PlanItem{"checkmark.circle", "Always uses the Radeon Pro 560X.", true, {}, Fix::none}));
    // With switchable graphics, an unread mode, 2 and even 0 all count as the system's choice;
    // only 1 gives the "Always uses" item. The Discrete GPU setting then decides between an open
    // hint and a done item under the same icon.
    for (const std::optional<int> mode : {std::optional<int>(), std::optional<int>(2), std::optional<int>(0)}) {
        m.gpuSwitchMode = mode;
        m.discreteGPU = false;
        plan = planItems(m);
        EXPECT_EQ(plan[1], (PlanItem{"bolt.horizontal",
                                     "macOS picks the graphics chip. Turn on Discrete GPU in Boost settings to force "
                                     "the Radeon Pro 560X.",
                                     false, {}, Fix::none}));
        EXPECT_TRUE(plan[1].isOpen()) << "open, without a button";
        m.discreteGPU = true;
        plan = planItems(m);
        EXPECT_EQ(plan[1], (PlanItem{"bolt.horizontal", "Boosts switch to the Radeon Pro 560X, then back.", true, {},
                                     Fix::none}));
        EXPECT_FALSE(plan[1].isOpen());
    }
}

TEST(HardwarePlanText, DoneGroupLabel) {
    EXPECT_EQ(doneGroupLabel(0), std::nullopt) << "no done items, no group";
    EXPECT_EQ(doneGroupLabel(1), "Done automatically · 1");
}

namespace {

// The card is a member of the derived struct, so it is destroyed before the hub and the Ollama
// client it was given, which belong to the base.
struct PlanFixture : test::ModelHub {
    HardwarePlanCardPresenter card;
    PlanFixture() {
        card.setModel(model.get());
        card.setOllama(ollama.get());
        // Fixed to no switchable graphics, because the forced-graphics warning depends on it: with
        // a switch, mode 1 would give no warning and the button test would lose its first item.
        card.setHasGPUSwitch(false);
    }
    QStringList texts(const QVariantList& items) const {
        QStringList list;
        for (const QVariant& i : items) list << i.toMap().value("text").toString();
        return list;
    }
};

} // namespace

TEST(HardwarePlanCardPresenter, ReadsTheHub) {
    PlanFixture f;
    HardwareInfo hw;
    hw.isAppleSilicon = true;
    hw.cpuName = "Apple M2";
    hw.physicalCores = 8;
    hw.performanceCores = 4;
    hw.ramGB = 16;
    f.hub().setHardware(hw);
    f.hub().setGpus({});
    // An empty GPU list reads as "Reading…" until the hub says it has sampled, and after that the
    // line is left out.
    f.hub().setGpusSampled(false); // before the first GPU sample
    f.hub().setAutoBoostEnabled(true);
    EXPECT_EQ(f.card.header(), "Shares RAM");
    QStringList values;
    for (const QVariant& l : f.card.summaryLines()) values << l.toMap().value("value").toString();
    EXPECT_EQ(values, (QStringList{"Apple M2 · 8 cores (4 fast)", "16 GB", "Reading…", "Up to ~12B (Q4) on the GPU"}));
    f.hub().setGpusSampled(true);
    values.clear();
    for (const QVariant& l : f.card.summaryLines()) values << l.toMap().value("value").toString();
    EXPECT_EQ(values, (QStringList{"Apple M2 · 8 cores (4 fast)", "16 GB", "Up to ~12B (Q4) on the GPU"}))
        << "sampled and empty";
    EXPECT_EQ(f.card.summaryHelp(), f.hub().macProfile().summary());
    EXPECT_EQ(f.texts(f.card.openItems()), QStringList{"Raising the GPU share to 12 GB fits bigger models."});
    EXPECT_EQ(f.card.openItems()[0].toMap().value("button"), "Raise to 12 GB");
    EXPECT_TRUE(f.texts(f.card.doneItems()).contains("Boosted apps get the 4 performance cores."));
    EXPECT_TRUE(f.texts(f.card.doneItems()).contains("Ollama: chat length tuned to stay on the GPU; last model preloaded."))
        << "the server answers";
    for (const QString& line : f.hub().effectiveProfile().explanations())
        EXPECT_TRUE(f.texts(f.card.doneItems()).contains(line)) << line.toStdString();
    // Built from the list's own length, so the count in the label can't drift from the items
    // shown.
    EXPECT_EQ(f.card.doneLabel(), QStringLiteral("Done automatically · %1").arg(f.card.doneItems().size()));

    // The limit read back raised: the raise becomes a done item and the largest model grows.
    f.hub().setGpuWiredLimitMB(12288);
    // The card was never told to refresh: its getters answer from the hub's present values. At 12
    // GB the budget becomes 12 * 0.85 = 10.2, which now fits 14B (9.20).
    EXPECT_TRUE(f.card.openItems().isEmpty());
    EXPECT_TRUE(f.texts(f.card.doneItems()).contains("The GPU's share is raised to 12 GB."));
    EXPECT_EQ(f.card.largestModel(), "Up to ~14B (Q4) on the GPU");

    // An Intel machine with a Radeon of its own.
    hw.isAppleSilicon = false;
    hw.cpuName = "Intel Core i7-8700B @ 3.20GHz";
    hw.physicalCores = 6;
    f.hub().setHardware(hw);
    f.hub().setGpus(intelWithVRAM().gpus);
    EXPECT_EQ(f.card.header(), "Has VRAM");
    EXPECT_EQ(f.card.largestModel(), "Up to ~14B (Q4) on the CPU");
    EXPECT_TRUE(f.texts(f.card.doneItems()).contains("Video, 3D and games use the Radeon Pro 560X (4 GB VRAM)."));
}

TEST(HardwarePlanCardPresenter, FixButtonsRunTheHubsCommands) {
    PlanFixture f;
    f.setHardware(16, true);
    f.hub().setGpuSwitchMode(1);
    // Taken once, before any fix runs, so both buttons' values come from the same list. The
    // graphics warning comes first and the raise second.
    const QVariantList open = f.card.openItems();
    ASSERT_EQ(open.size(), 2);
    EXPECT_EQ(open[0].toMap().value("button"), "Set back to Automatic");
    // The view passes the fix as a plain number, so the test takes the same way from the item's
    // map back to the presenter.
    f.card.fix(open[0].toMap().value("fix").toInt());
    ASSERT_EQ(f.runner.adminCalls.size(), 1u);
    EXPECT_EQ(f.runner.adminCalls[0], QStringList{"/usr/bin/pmset -a gpuswitch 2"});
    f.card.fix(open[1].toMap().value("fix").toInt());
    ASSERT_EQ(f.runner.adminCalls.size(), 2u);
    // The command takes MB, so the button's 12 GB becomes 12 * 1024 = 12288.
    EXPECT_EQ(f.runner.adminCalls[1], QStringList{"/usr/sbin/sysctl iogpu.wired_limit_mb=12288"});
    // Items without a button carry Fix::none; passing it must run nothing, so the count stays at
    // two.
    f.card.fix(int(Fix::none));
    EXPECT_EQ(f.runner.adminCalls.size(), 2u);
}
