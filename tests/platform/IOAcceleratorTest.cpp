/*
 * Checks how the property tables of graphics accelerators become GPU cards, and how the user
 * clients under them become processes with GPU time. The entries are built in memory by
 * accelerator() and userClient(). card() brings together the memory rules, the utilization keys
 * and the model name, so the latter two are tested both on their own and through the card it
 * gives. client() needs a creator text that parseClientCreator accepts and then adds up the usage.
 * The larger tests are tables of cases whose `what` is printed when a case fails.
 */
#include "platform/macos/IOAccelerator.h"

#include <gtest/gtest.h>

using namespace tavimo;
using namespace tavimo::iokit;

namespace {

// Takes a QVariant rather than text so that cases can also give the model as raw bytes or as a
// number.
QVariantMap model(QVariant name) { return {{QStringLiteral("model"), name}}; }

// An accelerator with the given PerformanceStatistics and further properties.
Accelerator accelerator(std::uint64_t id, QVariantMap statistics, QVariantMap properties = {},
                        std::vector<QVariantMap> ancestors = {}) {
    // Replaces a PerformanceStatistics entry already among the properties. A case that needs
    // statistics of the wrong kind therefore builds its Accelerator by hand.
    properties.insert(QStringLiteral("PerformanceStatistics"), statistics);
    return Accelerator{id, properties, std::move(ancestors)};
}

// A user client made by `creator` with the given accumulated GPU times.
AcceleratorClient userClient(QVariant creator, std::initializer_list<quint64> gpuTimes, std::uint64_t acceleratorID = 0) {
    // Each time gets a table of its own, so {100, 50} makes a list of two tables; an empty list of
    // times leaves an empty usage list, not a missing one.
    QVariantList usage;
    for (quint64 t : gpuTimes) usage << QVariantMap{{QStringLiteral("accumulatedGPUTime"), t}};
    return AcceleratorClient{acceleratorID, std::move(creator), usage};
}

} // namespace

TEST(IOAcceleratorTest, AppleSiliconSharesMemory) {
    // The used bytes must be the 3 GiB of system memory (3 << 30 = 3221225472) and not the 5 of
    // vramUsedBytes, and shared memory has no total.
    const auto gpu = card(accelerator(
        7, {{"In use system memory", quint64(3) << 30}, {"Device Utilization %", 12}, {"vramUsedBytes", 5}},
        model(QStringLiteral("Apple M2 Max"))));
    ASSERT_TRUE(gpu.has_value());
    EXPECT_EQ(*gpu, (GPUCard{7, "Apple M2 Max", quint64(3) << 30, std::nullopt, 12}));
}

TEST(IOAcceleratorTest, MemoryRules) {
    struct Case {
        const char* what;
        Accelerator entry;
        std::optional<std::uint64_t> used, total;
    };
    // Own memory needs a total: used plus free (100 + 900 = 1000), or else VRAM,totalMB from the
    // entry or an ancestor, turned into bytes by a shift of 20 (4096 MB = 4294967296). Without a
    // total, or on Intel, the memory counts as shared: used then comes only from the in-use system
    // memory keys, in either spelling, and the total stays none. That is why a lone vramUsedBytes
    // of 100 gives no used value.
    const Case cases[] = {
        {"used plus free", accelerator(1, {{"vramUsedBytes", 100}, {"vramFreeBytes", 900}}, model("AMD Radeon Pro 5500M")),
         100, 1000},
        {"in-use video memory when vramUsedBytes is absent",
         accelerator(1, {{"inUseVidMemoryBytes", 200}, {"vramFreeBytes", 800}}, model("AMD Radeon")), 200, 1000},
        {"total from a parent's VRAM,totalMB",
         accelerator(1, {{"vramUsedBytes", 100}}, model("AMD Radeon"), {{}, {{"VRAM,totalMB", 4096}}}), 100, 4096ull << 20},
        {"VRAM,totalMB alone keeps used none",
         accelerator(1, {}, {{"model", "NVIDIA GeForce"}, {"VRAM,totalMB", 2048}}), std::nullopt, 2048ull << 20},
        {"no total at all reads as shared memory",
         accelerator(1, {{"vramUsedBytes", 100}, {"inUseSystemMemory", 300}}, model("AMD Radeon")), 300, std::nullopt},
        {"shared without in-use keys", accelerator(1, {{"vramUsedBytes", 100}}, model("AMD Radeon")), std::nullopt,
         std::nullopt},
        {"Intel shares whatever it reports",
         accelerator(1, {{"vramUsedBytes", 1}, {"vramFreeBytes", 2}, {"In use system memory", 50}},
                     model("Intel Iris Plus Graphics")),
         50, std::nullopt},
        {"VRAM,totalMB as text is no total",
         accelerator(1, {{"vramUsedBytes", 100}}, {{"model", "AMD"}, {"VRAM,totalMB", "4096"}}), std::nullopt,
         std::nullopt},
        {"statistics of another kind count as empty",
         Accelerator{1, QVariantMap{{"PerformanceStatistics", QVariantList{1, 2}}, {"model", "AMD"}}, {}}, std::nullopt,
         std::nullopt},
    };
    for (const Case& c : cases) {
        const auto gpu = card(c.entry);
        ASSERT_TRUE(gpu.has_value()) << c.what;
        // Both sides are optionals, so a none that turned into 0 would fail here.
        EXPECT_EQ(gpu->usedBytes, c.used) << c.what;
        EXPECT_EQ(gpu->totalBytes, c.total) << c.what;
    }
    // Properties that are none give no card, whereas an empty table still gives one, as the
    // "nowhere" case of ModelName relies on.
    EXPECT_EQ(card(Accelerator{6, std::nullopt, {}}), std::nullopt) << "unreadable properties";
}

TEST(IOAcceleratorTest, UtilizationKeyOrder) {
    // The values number the keys by rank, so the result tells which key was taken.
    const QVariantMap all{{"Renderer Utilization %", 3}, {"GPU Activity(%)", 2}, {"Device Utilization %", 1}};
    EXPECT_EQ(acceleratorUtilization(all), 1);
    EXPECT_EQ(acceleratorUtilization({{"Renderer Utilization %", 3}, {"GPU Activity(%)", 2}}), 2);
    EXPECT_EQ(acceleratorUtilization({{"Renderer Utilization %", 3}}), 3);
    // A value that is no number does not end the search; the next key is tried.
    EXPECT_EQ(acceleratorUtilization({{"Device Utilization %", "busy"}, {"Renderer Utilization %", 3}}), 3);
    EXPECT_EQ(acceleratorUtilization({{"Device Utilization %", 130}}), 130) << "not capped";
    EXPECT_EQ(acceleratorUtilization({}), std::nullopt);
    // The card is read without a check because readable properties are enough for one, even with
    // no model.
    EXPECT_EQ(card(accelerator(1, {{"GPU Activity(%)", 70}}))->busyPercent, 70);
}

TEST(IOAcceleratorTest, ModelName) {
    struct Case {
        const char* what;
        Accelerator entry;
        std::optional<QString> expected;
    };
    // The byte arrays with NULs carry their length ("Radeon Pro" is 10 bytes plus 3 NULs, so 13),
    // since without it the constructor would stop at the first NUL and the cut would go untested.
    // Ancestors are listed nearest first: the empty table is passed over, and "Parent GPU" wins
    // over "Grandparent".
    const Case cases[] = {
        {"text as is", {1, model("AMD Radeon Pro 560X"), {}}, "AMD Radeon Pro 560X"},
        {"data with trailing NULs", {1, model(QByteArray("Radeon Pro\0\0\0", 13)), {}}, "Radeon Pro"},
        {"data cut at the first NUL", {1, model(QByteArray("GPU\0junk", 8)), {}}, "GPU"},
        {"invalid UTF-8 replaced", {1, model(QByteArray("GP\xffU")), {}}, QStringLiteral("GP\uFFFDU")},
        {"only NULs", {1, model(QByteArray("\0\0", 2)), {}}, std::nullopt},
        {"from a parent", {1, QVariantMap{}, {{}, model("Parent GPU"), model("Grandparent")}}, "Parent GPU"},
        {"a number is no name", {1, model(42), {}}, std::nullopt},
        {"nowhere", {1, QVariantMap{}, {{}, {}}}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(modelName(c.entry), c.expected) << c.what;
        EXPECT_EQ(card(c.entry)->name, c.expected) << c.what;
    }
}

TEST(IOAcceleratorTest, ParseClientCreator) {
    struct Case {
        QString text;
        std::optional<ClientCreator> expected;
    };
    using CC = ClientCreator;
    // The name is all that follows the first comma, trimmed, so "a, b" keeps its own comma; with
    // nothing there it becomes "Process" and the id. A sign before the id is accepted, but letters
    // in it, no digits at all or a number beyond 32 bits refuse the whole text. The "pid " prefix
    // must match in case.
    const Case cases[] = {
        {"pid 123, WindowServer", CC{123, "WindowServer"}},
        {"pid  77 ,  Safari Web Content ", CC{77, "Safari Web Content"}},
        {"pid 88", CC{88, "Process 88"}},
        {"pid 88,", CC{88, "Process 88"}},
        {"pid +5, a, b", CC{5, "a, b"}},
        {"pid -2, neg", CC{-2, "neg"}},
        {"pid abc, name", std::nullopt},
        {"pid 12a, name", std::nullopt},
        {"pid 99999999999, big", std::nullopt},
        {"pid , name", std::nullopt},
        {"pid ", std::nullopt},
        {"PID 5, name", std::nullopt},
        {"task 5, name", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseClientCreator(c.text), c.expected) << c.text.toStdString();
}

TEST(IOAcceleratorTest, ClientTimes) {
    struct Case {
        const char* what;
        AcceleratorClient entry;
        std::optional<GPUClient> expected;
    };
    // Without a readable creator there is no client, even with 999 of GPU time. Bad usage is
    // milder: the client stays, with time 0. One element that is no table voids the whole list, so
    // the 5 beside the 7 is not counted.
    const Case cases[] = {
        {"times summed", userClient(QStringLiteral("pid 10, First"), {100, 50}, 1), GPUClient{1, 10, "First", 150}},
        {"no usage", userClient(QStringLiteral("pid 20, Other"), {}, 1), GPUClient{1, 20, "Other", 0}},
        {"creator does not parse", userClient(QStringLiteral("garbage"), {999}, 1), std::nullopt},
        {"creator is no text", userClient(QVariant(12), {999}, 1), std::nullopt},
        {"usage holds a non-table",
         AcceleratorClient{2, QStringLiteral("pid 30, Odd"), QVariantList{QVariantMap{{"accumulatedGPUTime", 5}}, 7}},
         GPUClient{2, 30, "Odd", 0}},
        {"usage is no list", AcceleratorClient{2, QStringLiteral("pid 31, Flat"), QVariantMap{{"accumulatedGPUTime", 5}}},
         GPUClient{2, 31, "Flat", 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(client(c.entry), c.expected) << c.what;
}
