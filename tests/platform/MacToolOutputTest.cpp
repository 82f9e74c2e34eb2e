/*
 * Checks what is read from the output of two macOS tools: graphics model names from
 * system_profiler, and the battery and graphics switch from pmset. Sample output goes either
 * straight to a parser or through a fake command runner, so the tests do not need the real tools.
 * Output that cannot be used gives an empty list, false or no value, not an error.
 */
#include "platform/macos/Pmset.h"
#include "platform/macos/SystemProfiler.h"
#include "support/FakeCommandRunner.h"

#include <gtest/gtest.h>

using namespace tavimo;

TEST(SystemProfilerTest, DisplayModelNames) {
    struct Case {
        const char* what;
        const char* output;
        QStringList names;
    };
    // Damage is judged at two levels. An entry without a model, or with one that is not text, is
    // skipped and the others still count. An item that is no object at all makes the whole list
    // worthless, so "x" is not returned although it comes first.
    const Case cases[] = {
        {"two GPUs, one without a model",
         R"({"SPDisplaysDataType":[{"_name":"kHW_IntelUHDGraphics630Item","sppci_model":"Intel UHD Graphics 630"},)"
         R"({"_name":"odd"},{"sppci_model":"AMD Radeon Pro 5500M","spdisplays_vram":"4 GB"}]})",
         {"Intel UHD Graphics 630", "AMD Radeon Pro 5500M"}},
        {"Apple silicon", R"({"SPDisplaysDataType":[{"sppci_model":"Apple M2 Pro","sppci_cores":"19"}]})", {"Apple M2 Pro"}},
        {"a model that is not text", R"({"SPDisplaysDataType":[{"sppci_model":5},{"sppci_model":"GPU"}]})", {"GPU"}},
        {"not JSON", "system_profiler: command not found", {}},
        {"no SPDisplaysDataType", R"({"SPHardwareDataType":[{"sppci_model":"x"}]})", {}},
        {"not a list", R"({"SPDisplaysDataType":{"sppci_model":"x"}})", {}},
        {"a list holding a non-object", R"({"SPDisplaysDataType":[{"sppci_model":"x"},"y"]})", {}},
        {"top level is a list", R"([{"SPDisplaysDataType":[]}])", {}},
        {"empty", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(systemprofiler::displayModelNames(QString::fromUtf8(c.output)), c.names) << c.what;
}

TEST(SystemProfilerTest, RunsTheToolAndIgnoresItsStatus) {
    test::FakeCommandRunner runner;
    // The status is 1 but the JSON is whole, and the name must still come back.
    runner.defaultResult = {1, R"({"SPDisplaysDataType":[{"sppci_model":"Radeon"}]})"};
    EXPECT_EQ(systemprofiler::probeDisplayModelNames(runner), QStringList{"Radeon"});
    ASSERT_EQ(runner.calls.size(), 1u);
    EXPECT_EQ(runner.calls[0].path, "/usr/sbin/system_profiler");
    EXPECT_EQ(runner.calls[0].arguments, (QStringList{"SPDisplaysDataType", "-json"}));
}

TEST(PmsetTest, InternalBattery) {
    EXPECT_TRUE(pmset::hasInternalBattery("Now drawing from 'Battery Power'\n -InternalBattery-0 (id=4653155)\t87%; discharging;"));
    // Naming a power source is not enough: without an InternalBattery entry the answer is false.
    EXPECT_FALSE(pmset::hasInternalBattery("Now drawing from 'AC Power'\n"));
    EXPECT_FALSE(pmset::hasInternalBattery(""));
}

TEST(PmsetTest, GraphicsSwitch) {
    struct Case {
        const char* output;
        std::optional<int> expected;
    };
    // The value must be a number, and a line without one does not end the search: "auto" is passed
    // over and the next line gives 1. 0 is a real setting, so a missing one has to be
    // std::nullopt.
    const Case cases[] = {
        {"System-wide power settings:\nCurrently in use:\n standby              1\n gpuswitch            2\n", 2},
        {" gpuswitch 0\n", 0},
        {"Currently in use:\n hibernatemode 3\n", std::nullopt},
        {" gpuswitch auto\n gpuswitch 1\n", 1},
        {" gpuswitch\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        // A new runner for each case keeps the call count at 1.
        test::FakeCommandRunner runner;
        runner.defaultResult = {0, QString::fromUtf8(c.output)};
        EXPECT_EQ(pmset::readGPUSwitch(runner), c.expected) << c.output;
        ASSERT_EQ(runner.calls.size(), 1u);
        EXPECT_EQ(runner.calls[0].path, "/usr/bin/pmset");
        EXPECT_EQ(runner.calls[0].arguments, QStringList{"-g"});
    }
    test::FakeCommandRunner failing;
    // A failed run with no output reads the same as a setting that is not listed.
    failing.defaultResult = {-1, {}};
    EXPECT_EQ(pmset::readGPUSwitch(failing), std::nullopt);
}
