/*
 * Checks how the GPU memory limit, the model budget and the fit verdict follow from the memory
 * size, the wired limit and the chip. Each row gets a new model, so no setting carries over.
 */
#include "support/AppModelFixture.h"
#include "models/ModelFit.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace tavimo;

// A positive wired limit wins: 20480 / 1024 = 20 GB. Missing, 0 and -1 fall back to a share of
// memory, 0.67 up to 36 GB here and 0.75 at 64.
TEST(AppModelModelFit, GPUMemoryLimitFromTheWiredLimitOrTheMemory) {
    const struct {
        double ramGB;
        std::optional<std::int32_t> wiredMB;
        double expected;
    } cases[] = {
        {32, std::nullopt, 32 * 0.67}, {36, 0, 36 * 0.67}, {64, std::nullopt, 48}, {64, 20480, 20}, {16, -1, 16 * 0.67},
    };
    for (const auto& c : cases) {
        test::AppModelFixture f;
        auto model = f.make();
        HardwareInfo hw = model->hardware();
        hw.ramGB = c.ramGB;
        model->setHardware(hw);
        model->setGpuWiredLimitMB(c.wiredMB);
        EXPECT_DOUBLE_EQ(model->gpuMemoryLimitGB(), c.expected) << c.ramGB << " " << c.wiredMB.value_or(-9);
    }
}

// A budget of 20 GB does not take 19.5 fully, while the plain memory budget of 11.2 is met by
// exactly 11.2. NaN must end as too big.
TEST(AppModelModelFit, BudgetAndVerdictOnAppleSiliconAndElsewhere) {
    const struct {
        bool appleSilicon;
        double ramGB;
        std::optional<std::int32_t> wiredMB;
        double budget;
        std::vector<std::pair<double, ModelFit>> verdicts;
    } cases[] = {
        {true, 32, 20480, 20,
         {{19, ModelFit::fullyOnGPU}, {19.5, ModelFit::partlyOnCPU}, {27.2, ModelFit::partlyOnCPU}, {28, ModelFit::tooBig}}},
        {false, 16, std::nullopt, 16 * 0.7,
         {{11.2, ModelFit::fitsInRAM}, {11.3, ModelFit::tooBig}, {std::nan(""), ModelFit::tooBig}}},
    };
    for (const auto& c : cases) {
        test::AppModelFixture f;
        auto model = f.make();
        HardwareInfo hw = model->hardware();
        hw.isAppleSilicon = c.appleSilicon;
        hw.ramGB = c.ramGB;
        model->setHardware(hw);
        model->setGpuWiredLimitMB(c.wiredMB);
        EXPECT_DOUBLE_EQ(model->modelBudgetGB(), c.budget);
        for (const auto& [need, fit] : c.verdicts) EXPECT_EQ(model->modelFit(need), fit) << need;
    }
}
