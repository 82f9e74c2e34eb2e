/*
 * Feeds hand-built hardware descriptions to MacProfile::detect and checks the generation it picks,
 * the texts it builds and the timing and heat limits that follow. The real machine is not asked:
 * hw() makes the description, and whether it is a laptop is passed beside it. The tables put a
 * label or the input into the failure message, since many cases share one assertion. The remaining
 * tests use a default or edited profile to pin the wording and the raw generation numbers apart
 * from detection.
 */
#include "sampling/MacProfile.h"

#include <gtest/gtest.h>

using namespace tavimo;
using Generation = MacProfile::Generation;

namespace {

// Fields not named here keep the defaults of HardwareInfo, so a case differs from its neighbours
// only in what it passes. The disk defaults to not spinning because a spinning one lowers the
// generation.
HardwareInfo hw(bool apple, QString name, double ramGB, int cores, bool spinning = false) {
    HardwareInfo h;
    h.isAppleSilicon = apple;
    h.cpuName = std::move(name);
    h.ramGB = ramGB;
    h.physicalCores = cores;
    h.hasSpinningDisk = spinning;
    return h;
}

} // namespace

TEST(MacProfileTest, AppleM1ProLaptop) {
    const MacProfile p = MacProfile::detect(hw(true, "Apple M1 Pro", 16, 10), true);
    EXPECT_EQ(p.generation, Generation::modern);
    EXPECT_EQ(p.chipLabel, "Apple M1 Pro");
    EXPECT_EQ(p.reasons, (QStringList{"Apple M1 Pro", "10 cores", "laptop"}));
    // A fifth of the 10 cores.
    EXPECT_EQ(p.busyCores, 2.0);
    EXPECT_EQ(p.busySeconds, 5);
    EXPECT_EQ(p.quietSeconds, 30);
    EXPECT_EQ(p.heatLimitC, 100);
    EXPECT_EQ(p.heatSteps, (QList<double>{75, 60, 45}));
    EXPECT_FALSE(p.slowSampling);
    EXPECT_EQ(p.summary(), "Apple Silicon Mac – Apple M1 Pro, 10 cores, laptop");
}

// The chip sets a starting generation, and little memory or a spinning disk lowers it. Each thing
// that lowered it also appears in the reasons, between the chip and the core count, so the order
// of the list matters too.
TEST(MacProfileTest, Generations) {
    struct Case {
        const char* what;
        HardwareInfo hardware;
        bool laptop;
        Generation generation;
        QString chipLabel;
        QStringList reasons;
    };
    // Intel generations come from the model number: four digits give the first one (8700 is 8th),
    // five give the first two (10910 is 10th). 1035G1 has four digits before its letter, so it
    // counts as 1st and lands in vintage. Names without such a number keep their text up to the
    // clock speed, as the Xeon does. 7.6 GB lowers the M2 and is shown rounded as 8 GB. With 8 GB
    // and a spinning disk the i7-8700 goes from older to vintage, the lowest there is.
    const Case cases[] = {
        {"M3 lowered by 8 GB", hw(true, "Apple M3", 8, 8), false, Generation::modern, "Apple M3",
         {"Apple M3", "8 GB of memory", "8 cores", "desktop"}},
        {"M3 with enough memory", hw(true, "Apple M3 Max", 64, 16), false, Generation::latest, "Apple M3 Max",
         {"Apple M3 Max", "16 cores", "desktop"}},
        {"M10 compares as a number", hw(true, "Apple M10", 32, 12), false, Generation::latest, "Apple M10",
         {"Apple M10", "12 cores", "desktop"}},
        {"M1 lowered by 8 GB", hw(true, "Apple M1", 8, 8), true, Generation::older, "Apple M1",
         {"Apple M1", "8 GB of memory", "8 cores", "laptop"}},
        {"empty Apple name", hw(true, "", 16, 8), false, Generation::modern, "Apple Silicon",
         {"Apple Silicon", "8 cores", "desktop"}},
        {"i7-8700", hw(false, "Intel Core i7-8700 @ 3.20GHz", 16, 6), false, Generation::older, "Intel 8th gen",
         {"Intel 8th gen", "6 cores", "desktop"}},
        {"i9 five digits", hw(false, "Intel Core i9-10910 @ 3.60GHz", 32, 10), false, Generation::older, "Intel 10th gen",
         {"Intel 10th gen", "10 cores", "desktop"}},
        {"i5-4570", hw(false, "Intel Core i5-4570 @ 3.20GHz", 16, 4), false, Generation::vintage, "Intel 4th gen",
         {"Intel 4th gen", "4 cores", "desktop"}},
        {"i5-1035G1 counts one digit", hw(false, "Intel Core i5-1035G1 @ 1.00GHz", 16, 4), true, Generation::vintage,
         "Intel 1st gen", {"Intel 1st gen", "4 cores", "laptop"}},
        {"Core 2", hw(false, "Intel Core 2 Duo T9600 @ 2.80GHz", 16, 2), true, Generation::vintage, "Intel Core 2 Duo T9600",
         {"Intel Core 2 Duo T9600", "2 cores", "laptop"}},
        {"Core2", hw(false, "Intel Core2 Duo", 16, 2), false, Generation::vintage, "Intel Core2 Duo",
         {"Intel Core2 Duo", "2 cores", "desktop"}},
        {"Xeon", hw(false, "Intel Xeon W-2140B @ 3.20GHz", 32, 8), false, Generation::older, "Intel Xeon W-2140B",
         {"Intel Xeon W-2140B", "8 cores", "desktop"}},
        {"empty Intel name", hw(false, "", 16, 8), false, Generation::older, "Intel Mac",
         {"Intel Mac", "8 cores", "desktop"}},
        {"spinning disk and 8 GB", hw(false, "Intel Core i7-8700 @ 3.20GHz", 8, 6, true), true, Generation::vintage,
         "Intel 8th gen", {"Intel 8th gen", "8 GB of memory", "a spinning hard disk", "6 cores", "laptop"}},
        {"0 cores reported", hw(true, "Apple M2", 16, 0), false, Generation::modern, "Apple M2",
         {"Apple M2", "1 cores", "desktop"}},
        {"memory rounds in its reason", hw(true, "Apple M2", 7.6, 8), false, Generation::older, "Apple M2",
         {"Apple M2", "8 GB of memory", "8 cores", "desktop"}},
    };
    for (const Case& c : cases) {
        const MacProfile p = MacProfile::detect(c.hardware, c.laptop);
        EXPECT_EQ(p.generation, c.generation) << c.what;
        EXPECT_EQ(p.chipLabel, c.chipLabel) << c.what;
        EXPECT_EQ(p.reasons, c.reasons) << c.what;
        // This compares with the profile's own tables, so it proves only that detect uses the
        // right row. The numbers are pinned elsewhere: 5 and 30 for modern, 4 and 40 for older, 3
        // and 45 for vintage.
        EXPECT_EQ(p.busySeconds, MacProfile::busySecondsFor(c.generation)) << c.what;
        EXPECT_EQ(p.quietSeconds, MacProfile::quietSecondsFor(c.generation)) << c.what;
    }
}

// With 8 GB the M1 falls from modern to older. The summary's opening words and the seconds follow
// the lowered generation, while the heat limit and steps follow the kind of chip and stay as on
// the 16 GB laptop.
TEST(MacProfileTest, DemotedAppleSiliconKeepsItsHeatValues) {
    const MacProfile p = MacProfile::detect(hw(true, "Apple M1", 8, 8), true);
    EXPECT_TRUE(p.summary().startsWith("Recent Intel Mac – "));
    EXPECT_EQ(p.heatLimitC, 100);
    EXPECT_EQ(p.heatSteps, (QList<double>{75, 60, 45}));
    EXPECT_EQ(p.busySeconds, 4);
    EXPECT_EQ(p.quietSeconds, 40);
}

// Apple chips get 100 °C, Intel desktops 90 and Intel laptops 85. For Intel the steps also depend
// on the generation: a vintage laptop is held lower (50, 35, 25) than an older one, while a
// vintage desktop gets the same steps as the older laptop.
TEST(MacProfileTest, HeatByKindAndForm) {
    struct Case {
        const char* what;
        HardwareInfo hardware;
        bool laptop;
        double limit;
        QList<double> steps;
    };
    const Case cases[] = {
        {"Intel laptop, vintage", hw(false, "Intel Core i5-4570", 16, 4), true, 85, {50, 35, 25}},
        {"Intel laptop, older", hw(false, "Intel Core i7-8700", 16, 6), true, 85, {60, 45, 30}},
        {"Intel desktop, vintage", hw(false, "Intel Core i5-4570", 16, 4), false, 90, {60, 45, 30}},
        {"Apple desktop", hw(true, "Apple M2", 16, 8), false, 100, {75, 60, 45}},
    };
    for (const Case& c : cases) {
        const MacProfile p = MacProfile::detect(c.hardware, c.laptop);
        EXPECT_EQ(p.heatLimitC, c.limit) << c.what;
        EXPECT_EQ(p.heatSteps, c.steps) << c.what;
    }
}

TEST(MacProfileTest, BusyCoresAndSlowSampling) {
    struct Case {
        int cores;
        double busyCores;
        bool slow;
    };
    // Busy cores are a fifth of the cores, kept between 1 and 4: 4 cores would give 0.8 and are
    // raised to 1, 24 would give 4.8 and are cut to 4. Sampling is slow at four cores or fewer. A
    // count of 0 is treated as one core, which makes it slow as well.
    const Case cases[] = {{4, 1.0, true}, {5, 1.0, false}, {6, 1.2, false}, {10, 2.0, false},
                          {20, 4.0, false}, {24, 4.0, false}, {0, 1.0, true}};
    for (const Case& c : cases) {
        const MacProfile p = MacProfile::detect(hw(true, "Apple M2", 16, c.cores), false);
        // Compared with a tolerance, as a fifth of 6 need not come out as exactly the double
        // nearest 1.2.
        EXPECT_DOUBLE_EQ(p.busyCores, c.busyCores) << c.cores;
        EXPECT_EQ(p.slowSampling, c.slow) << c.cores;
        EXPECT_EQ(p.cores, std::max(c.cores, 1));
    }
    // Eight cores are too many to slow the sampling by themselves, so here the generation alone
    // must do it.
    EXPECT_TRUE(MacProfile::detect(hw(false, "Intel Core i5-4570", 16, 8), false).slowSampling) << "vintage";
}

TEST(MacProfileTest, Ordinals) {
    // 11, 12, 13, 111 and 112 take "th" although they end in 1, 2 or 3, so the last two digits
    // must be looked at before the last one. 21 and 101 show that other numbers ending in 1 still
    // take "st".
    const std::pair<int, const char*> cases[] = {{1, "1st"},   {2, "2nd"},   {3, "3rd"},   {4, "4th"},   {10, "10th"},
                                                 {11, "11th"}, {12, "12th"}, {13, "13th"}, {21, "21st"}, {22, "22nd"},
                                                 {23, "23rd"}, {111, "111th"}, {112, "112th"}, {101, "101st"}};
    for (auto [n, text] : cases) EXPECT_EQ(MacProfile::ordinal(n), text) << n;
    // The same endings seen through a chip label, with both four-digit and five-digit model
    // numbers.
    const std::pair<const char*, const char*> names[] = {{"Intel Core i7-2600", "Intel 2nd gen"},
                                                         {"Intel Core i7-3770", "Intel 3rd gen"},
                                                         {"Intel Core i7-11700", "Intel 11th gen"},
                                                         {"Intel Core i9-12900", "Intel 12th gen"},
                                                         {"Intel Core i9-13900", "Intel 13th gen"}};
    for (auto [name, label] : names) EXPECT_EQ(MacProfile::detect(hw(false, name, 16, 8), false).chipLabel, label) << name;
}

TEST(MacProfileTest, Explanations) {
    const MacProfile defaults;
    EXPECT_EQ(defaults.explanations(),
              (QStringList{"Boosts an app once it keeps 1.5 cores busy for 5 seconds, and lets go after 30 quiet seconds.",
                           "Heat guard steps in at 90 °C and holds the app to 60%, then 45%, then 30% until it cools."}));

    // A fifth of 4 cores is raised to 1, which also tests the singular "1 core". The third line
    // appears because this profile samples slowly; the default profile above has only two lines.
    MacProfile p = MacProfile::detect(hw(false, "Intel Core i5-4570", 16, 4), true);
    EXPECT_EQ(p.explanations(),
              (QStringList{"Boosts an app once it keeps 1 core busy for 3 seconds, and lets go after 45 quiet seconds.",
                           "Heat guard steps in at 85 °C and holds the app to 50%, then 35%, then 25% until it cools.",
                           "Checks every 2 seconds instead of every second while nothing is boosted, so Tavimo itself "
                           "costs this Mac less."}));

    // The texts are built from the fields at the time of the call, so editing a detected profile
    // is enough to reach odd values. Busy cores keep their decimal, while degrees and percentages
    // are cut to whole numbers. With a single step there is no "then" part.
    p.busyCores = 1.2;
    p.heatLimitC = 99.9;
    p.heatSteps = {75.8};
    const QStringList lines = p.explanations();
    EXPECT_TRUE(lines[0].startsWith("Boosts an app once it keeps 1.2 cores busy")) << lines[0].toStdString();
    EXPECT_EQ(lines[1], "Heat guard steps in at 99 °C and holds the app to 75% until it cools.") << "truncated";
}

TEST(MacProfileTest, DefaultsAndGenerationRaws) {
    const MacProfile p;
    EXPECT_EQ(p.generation, Generation::modern);
    EXPECT_TRUE(p.chipLabel.isEmpty());
    EXPECT_EQ(p.cores, 8);
    // A default of its own, not a fifth of the 8 default cores, which would be 1.6.
    EXPECT_EQ(p.busyCores, 1.5);
    EXPECT_EQ(p.heatSteps, (QList<double>{60, 45, 30}));
    EXPECT_EQ(MacProfile::generationFromRaw(0), Generation::vintage);
    EXPECT_EQ(MacProfile::generationFromRaw(3), Generation::latest);
    // Numbers outside 0 to 3 give no generation; they are not moved to the nearest valid one.
    EXPECT_EQ(MacProfile::generationFromRaw(4), std::nullopt);
    EXPECT_EQ(MacProfile::generationFromRaw(-1), std::nullopt);
    // Generations compare by age, the oldest being the smallest.
    EXPECT_LT(Generation::vintage, Generation::latest);
    EXPECT_EQ(MacProfile::summaryLabel(Generation::latest), "Latest Apple Silicon Mac");
    EXPECT_EQ(MacProfile::summaryLabel(Generation::vintage), "Older Mac");
}
