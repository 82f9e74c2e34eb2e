#include "sampling/GPUInfo.h"
#include "support/FakeCommandRunner.h"
#include "support/FakeGPURegistry.h"

#include <gtest/gtest.h>

using namespace tavimo;
using test::FakeGPURegistry;

namespace {

QVariantMap model(QVariant name) { return {{QStringLiteral("model"), name}}; }

std::vector<std::uint64_t> ids(const std::vector<GPUInfo>& gpus) {
    std::vector<std::uint64_t> out;
    for (const auto& g : gpus) out.push_back(g.id);
    return out;
}

} // namespace

TEST(GPUInfoTest, AppleSiliconSharesMemory) {
    FakeGPURegistry reg;
    reg.entries = {FakeGPURegistry::accelerator(
        7, {{"In use system memory", quint64(3) << 30}, {"Device Utilization %", 12}, {"vramUsedBytes", 5}},
        model(QStringLiteral("Apple M2 Max")))};
    const auto gpus = GPUInfo::probeAll(reg);
    ASSERT_EQ(gpus.size(), 1u);
    EXPECT_EQ(gpus[0].id, 7u);
    EXPECT_EQ(gpus[0].name, "Apple M2 Max");
    EXPECT_EQ(gpus[0].totalBytes, std::nullopt);
    EXPECT_FALSE(gpus[0].hasOwnMemory());
    EXPECT_EQ(gpus[0].usedBytes, quint64(3) << 30);
    EXPECT_EQ(gpus[0].utilization, 12);
}

TEST(GPUInfoTest, MemoryRules) {
    struct Case {
        const char* what;
        Accelerator entry;
        std::optional<std::uint64_t> used, total;
    };
    const Case cases[] = {
        {"used plus free", FakeGPURegistry::accelerator(1, {{"vramUsedBytes", 100}, {"vramFreeBytes", 900}}, model("AMD Radeon Pro 5500M")),
         100, 1000},
        {"in-use video memory when vramUsedBytes is absent",
         FakeGPURegistry::accelerator(1, {{"inUseVidMemoryBytes", 200}, {"vramFreeBytes", 800}}, model("AMD Radeon")), 200, 1000},
        {"total from a parent's VRAM,totalMB", FakeGPURegistry::accelerator(1, {{"vramUsedBytes", 100}}, model("AMD Radeon"),
                                                                              {{}, {{"VRAM,totalMB", 4096}}}),
         100, 4096ull << 20},
        {"VRAM,totalMB alone keeps used none", FakeGPURegistry::accelerator(1, {}, {{"model", "NVIDIA GeForce"}, {"VRAM,totalMB", 2048}}),
         std::nullopt, 2048ull << 20},
        {"no total at all reads as shared memory",
         FakeGPURegistry::accelerator(1, {{"vramUsedBytes", 100}, {"inUseSystemMemory", 300}}, model("AMD Radeon")), 300, std::nullopt},
        {"shared without in-use keys", FakeGPURegistry::accelerator(1, {{"vramUsedBytes", 100}}, model("AMD Radeon")), std::nullopt,
         std::nullopt},
        {"Intel shares whatever it reports", FakeGPURegistry::accelerator(1, {{"vramUsedBytes", 1}, {"vramFreeBytes", 2}, {"In use system memory", 50}},
                                                                          model("Intel Iris Plus Graphics")),
         50, std::nullopt},
        {"VRAM,totalMB as text is no total", FakeGPURegistry::accelerator(1, {{"vramUsedBytes", 100}}, {{"model", "AMD"}, {"VRAM,totalMB", "4096"}}),
         std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        FakeGPURegistry reg;
        reg.entries = {c.entry};
        const auto gpus = GPUInfo::probeAll(reg);
        ASSERT_EQ(gpus.size(), 1u) << c.what;
        EXPECT_EQ(gpus[0].usedBytes, c.used) << c.what;
        EXPECT_EQ(gpus[0].totalBytes, c.total) << c.what;
    }
}

TEST(GPUInfoTest, SortedByOwnMemoryKeepingRegistryOrder) {
    FakeGPURegistry reg;
    reg.entries = {
        FakeGPURegistry::accelerator(1, {}, model("Intel UHD Graphics 630")),
        FakeGPURegistry::accelerator(2, {{"vramUsedBytes", 1}, {"vramFreeBytes", 3}}, model("AMD small")),
        FakeGPURegistry::accelerator(3, {}, model("Apple M1")),
        FakeGPURegistry::accelerator(4, {{"vramUsedBytes", 2}, {"vramFreeBytes", 6}}, model("AMD big")),
        FakeGPURegistry::accelerator(5, {{"vramUsedBytes", 3}, {"vramFreeBytes", 1}}, model("AMD small too")),
        Accelerator{6, std::nullopt, {}},
    };
    EXPECT_EQ(ids(GPUInfo::probeAll(reg)), (std::vector<std::uint64_t>{4, 2, 5, 1, 3}));
}

TEST(GPUInfoTest, StatisticsOfAnotherKindCountAsEmpty) {
    FakeGPURegistry reg;
    reg.entries = {Accelerator{1, QVariantMap{{"PerformanceStatistics", QVariantList{1, 2}}, {"model", "AMD"}}, {}}};
    const auto gpus = GPUInfo::probeAll(reg);
    ASSERT_EQ(gpus.size(), 1u);
    EXPECT_EQ(gpus[0].usedBytes, std::nullopt);
    EXPECT_EQ(gpus[0].utilization, std::nullopt);
}

TEST(GPUInfoTest, ListingFailsGivesNoGPUs) {
    FakeGPURegistry reg;
    reg.entries.reset();
    EXPECT_TRUE(GPUInfo::probeAll(reg).empty());
}

TEST(GPUInfoTest, UtilizationKeyOrder) {
    const QVariantMap all{{"Renderer Utilization %", 3}, {"GPU Activity(%)", 2}, {"Device Utilization %", 1}};
    EXPECT_EQ(acceleratorUtilization(all), 1);
    EXPECT_EQ(acceleratorUtilization({{"Renderer Utilization %", 3}, {"GPU Activity(%)", 2}}), 2);
    EXPECT_EQ(acceleratorUtilization({{"Renderer Utilization %", 3}}), 3);
    EXPECT_EQ(acceleratorUtilization({{"Device Utilization %", "busy"}, {"Renderer Utilization %", 3}}), 3);
    EXPECT_EQ(acceleratorUtilization({}), std::nullopt);
}

TEST(GPUInfoTest, ModelName) {
    struct Case {
        const char* what;
        Accelerator entry;
        std::optional<QString> expected;
    };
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
    for (const Case& c : cases) EXPECT_EQ(GPUInfo::modelName(c.entry), c.expected) << c.what;

    FakeGPURegistry reg;
    reg.entries = {FakeGPURegistry::accelerator(1, {})};
    EXPECT_EQ(GPUInfo::probeAll(reg).at(0).name, "Graphics");
}

TEST(GPUInfoTest, GraphicsSwitchFromPmset) {
    struct Case {
        const char* output;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {"System-wide power settings:\nCurrently in use:\n standby              1\n gpuswitch            2\n", 2},
        {" gpuswitch 0\n", 0},
        {"Currently in use:\n hibernatemode 3\n", std::nullopt},
        {" gpuswitch auto\n gpuswitch 1\n", 1},
        {" gpuswitch\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        test::FakeCommandRunner runner;
        runner.defaultResult = {0, QString::fromUtf8(c.output)};
        EXPECT_EQ(currentGPUSwitch(), c.expected) << c.output;
        ASSERT_EQ(runner.calls.size(), 1u);
        EXPECT_EQ(runner.calls[0].path, "/usr/bin/pmset");
        EXPECT_EQ(runner.calls[0].arguments, QStringList{"-g"});
    }
    test::FakeCommandRunner failing;
    failing.defaultResult = {-1, {}};
    EXPECT_EQ(currentGPUSwitch(), std::nullopt);
}
