/*
 * Checks the pure functions behind the boost tab: which sections show, and the fraction, warning,
 * centre text, detail line and tooltip of its gauges. Each takes plain values and returns a result
 * without a model or a window, so most tests are tables of inputs and expected answers. Much of
 * the weight lies on readings that are absent, on totals of zero and on values right at a warning
 * limit.
 */
#include "support/QtPrinters.h"
#include "ui/BoostTabText.h"

#include <gtest/gtest.h>

using namespace tavimo;
namespace bt = tavimo::boost_tab;

// Which sections of the scrolling part show, in Simple and Geek mode.
TEST(BoostTab, SectionVisibility) {
    using S = ThermalState;
    // Both structs are filled by position, so the order given below must match the fields.
    // Swapping two flags would still compile and quietly test something else.
    struct Case {
        const char* what;
        bt::SectionFacts facts;
        bt::Sections expected;
    };
    // Facts: geek, thermal, memory warning, forecast, runaways, shared GPU memory, Ollama installed, running, steps empty.
    // Sections: heat, memory, smart guard, shared memory, Ollama, settings, steps, tips.
    const Case cases[] = {
        {"Simple, cool, nothing to report", {false, S::nominal, false, false, false, true, true, true, false},
         {false, false, false, false, false, false, false, false}},
        {"Simple, hot", {false, S::serious, false, false, false, false, false, false, true},
         {true, false, false, false, false, false, false, false}},
        {"Simple, critical with a memory warning", {false, S::critical, true, false, false, false, false, false, true},
         {true, true, false, false, false, false, false, false}},
        {"Simple, warm is no warning", {false, S::fair, false, false, false, false, false, false, true},
         {false, false, false, false, false, false, false, false}},
        {"Simple shows the smart guard for a forecast", {false, S::nominal, false, true, false, false, false, false, true},
         {false, false, true, false, false, false, false, false}},
        {"Simple shows the smart guard for runaways", {false, S::nominal, false, false, true, false, false, false, true},
         {false, false, true, false, false, false, false, false}},
        {"Geek, before any boost, no Ollama, own VRAM", {true, S::nominal, false, false, false, false, false, false, true},
         {false, false, true, false, false, true, false, true}},
        {"Geek, shared memory, Ollama installed, steps written",
         {true, S::nominal, false, false, false, true, true, false, false},
         {false, false, true, true, true, true, true, true}},
        {"Geek, Ollama only running", {true, S::nominal, false, false, false, false, false, true, true},
         {false, false, true, false, true, true, false, true}},
        {"Geek, hot with a memory warning", {true, S::critical, true, true, true, true, true, true, false},
         {true, true, true, true, true, true, true, true}},
    };
    for (const Case& c : cases) EXPECT_EQ(bt::sections(c.facts), c.expected) << c.what;
}

// The detail line tries its sources in turn: used and total memory of the first GPU that has a
// total, then the target's share, then the bare fact that the target uses the GPU, and last a
// single space.
TEST(BoostTab, GPUDetailFollowsItsChain) {
    constexpr std::uint64_t gib = 1ull << 30;
    // Has a total but no figure for its use. That ends the search among the GPUs, so the line
    // moves on to the target and never shows the GeForce's 3.5 of 12 GB as if it were this card's.
    const GPUInfo ownNoUse{1, QStringLiteral("Radeon"), std::nullopt, 8 * gib, std::nullopt};
    const GPUInfo ownWithUse{2, QStringLiteral("GeForce"), 3 * gib + gib / 2, 12 * gib, 20.0};
    const GPUInfo shared{3, QStringLiteral("Intel"), std::nullopt, std::nullopt, 30.0};
    struct Case {
        const char* what;
        std::vector<GPUInfo> gpus;
        // First, whether the target is among the GPU's clients; second, its share if measured. The
        // GPU's own load, such as the 30 of the Intel one, is not used in the text: that case
        // shows the target's 7.4 as 7%.
        std::pair<bool, std::optional<double>> target;
        const char* expected;
    };
    const Case cases[] = {
        {"the first GPU with a total and its use", {shared, ownWithUse}, {true, 40.0}, "3.5/12 GB"},
        {"the first with a total has no use: the target's share, not the second GPU", {ownNoUse, ownWithUse},
         {true, 42.5}, "App 43%"},
        {"no GPU total, a share", {shared}, {true, 7.4}, "App 7%"},
        {"a target process among the clients without a share", {}, {true, std::nullopt}, "App uses it"},
        {"nothing known", {shared}, {false, std::nullopt}, " "},
    };
    for (const Case& c : cases) EXPECT_EQ(bt::gpuDetail(c.gpus, c.target), QString::fromUtf8(c.expected)) << c.what;
}

// The warning is a threshold, on from 2 upwards, while the tooltip's word is picked by the exact
// level. Swap is named only when there is some: 3 << 29 bytes is three times half a GB, so 1.5 GB.
TEST(BoostTab, MemoryGaugeWarnsFromPressureTwo) {
    struct Case {
        int pressure;
        std::uint64_t swap;
        bool warns;
        const char* tip;
    };
    const Case cases[] = {
        {1, 0, false, "Memory pressure: normal"},
        {2, 0, true, "Memory pressure: busy"},
        {4, 3ull << 29, true, "Memory pressure: critical, 1.5 GB in swap"},
        {3, 0, true, "Memory pressure: normal"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bt::memoryWarns(c.pressure), c.warns) << c.pressure;
        EXPECT_EQ(bt::memoryTooltip(c.pressure, c.swap), QString::fromUtf8(c.tip)) << c.pressure;
    }
    // A total of zero means the size is not known yet, and the gauge must stay empty instead of
    // dividing by it.
    EXPECT_EQ(bt::memoryFraction(100, 0), 0);
    EXPECT_DOUBLE_EQ(bt::memoryFraction(1, 4), 0.25);
    // The units differ: the used amount is in bytes, the total in whole GB.
    EXPECT_EQ(bt::memoryDetail(6ull << 30, 16), QStringLiteral("6/16 GB"));
}

TEST(BoostTab, DiskGaugeWithoutATotal) {
    EXPECT_EQ(bt::diskFraction(5'000, 0), 0);
    // The arguments are free and total, but the gauge shows the used part: 25 free of 100 fills it
    // to 0.75.
    EXPECT_DOUBLE_EQ(bt::diskFraction(25, 100), 0.75);
    // Both rates are in bytes per second and are added before rounding: 1.25 + 1 = 2.25, shown as
    // 2 MB/s.
    EXPECT_EQ(bt::diskDetail(1.25 * 1048576, 1048576), QStringLiteral("2 MB/s"));
    EXPECT_EQ(bt::diskTooltip(100ll << 30, false), QStringLiteral("100 GB free"));
    EXPECT_EQ(bt::diskTooltip(100ll << 30, true), QStringLiteral("100 GB free – spinning hard drive"));
}

TEST(BoostTab, TemperatureGauge) {
    using S = ThermalState;
    struct Case {
        const char* what;
        ThermalReading t;
        // True when the CPU has reached the limit, 90 included, or when the thermal state is
        // serious or worse. The second way keeps the warning working on a machine without a
        // temperature reading.
        bool warns;  // against a limit of 90 °C
        const char* detail;
        const char* center;
        const char* tip;
    };
    // Absent readings leave no gap: the centre falls back to a dash and the tooltip drops that
    // line, while the status line stays. Present ones are rounded, so 95.5 shows as 96 and 2400.4
    // as 2400. A fan speed takes the state word's place in the detail line, but the tooltip keeps
    // both.
    const Case cases[] = {
        {"at the limit", {90.0, std::nullopt, std::nullopt, S::nominal}, true, "Cool", "90°", "CPU 90 °C\nStatus: Cool"},
        {"a degree below", {89.0, std::nullopt, std::nullopt, S::fair}, false, "Warm", "89°", "CPU 89 °C\nStatus: Warm"},
        {"hot without a reading", {std::nullopt, std::nullopt, std::nullopt, S::serious}, true, "Hot – slowing down", "–",
         "Status: Hot – slowing down"},
        {"the fan replaces the state word", {95.5, 70.0, 2400.4, S::critical}, true, "2400 rpm", "96°",
         "CPU 96 °C\nGPU 70 °C\nFan 2400 rpm\nStatus: Very hot – slowing down"},
        {"cool without anything", {std::nullopt, std::nullopt, std::nullopt, S::nominal}, false, "Cool", "–", "Status: Cool"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bt::temperatureWarns(c.t, 90), c.warns) << c.what;
        EXPECT_EQ(bt::temperatureDetail(c.t), QString::fromUtf8(c.detail)) << c.what;
        EXPECT_EQ(bt::temperatureCenter(c.t), QString::fromUtf8(c.center)) << c.what;
        EXPECT_EQ(bt::temperatureTooltip(c.t), QString::fromUtf8(c.tip)) << c.what;
    }
}
