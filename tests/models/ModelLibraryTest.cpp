/*
 * Checks how model files are found on disk, what their names tell about parameter count and
 * quantization, and whether a model of a given size fits a machine's memory. The name and fit
 * checks run from tables of cases. The scan checks fill a made-up home folder before each test and
 * let the library read it. The refresh check also puts a scripted HTTP server behind an Ollama
 * client, and counts the requests that a refresh causes.
 */
#include "models/ModelFit.h"
#include "models/ModelLibrary.h"

#include "OllamaTestSupport.h"
#include "sampling/HardwareInfo.h"

#include <cmath>

using namespace tavimo;
using namespace tavimo::test;

namespace {

struct NameCase {
    const char* name;
    std::optional<double> params;
    // Empty when the name states none. Otherwise it is in upper case whatever the spelling in the
    // name, so f16 gives F16.
    std::optional<QString> quant;
};

class ModelFileName : public ::testing::TestWithParam<NameCase> {};

TEST_P(ModelFileName, ParametersAndQuantization) {
    const NameCase& c = GetParam();
    EXPECT_EQ(ModelLibrary::paramsFromName(c.name), c.params) << c.name;
    EXPECT_EQ(ModelLibrary::quantFromName(c.name), c.quant) << c.name;
}

// The count is a number directly followed by a lone b, so 3.1 in Llama-3.1-8B is passed over and
// 8B gives 8.0. In 7bit the b begins a longer word, and in v2.1.5b the number is the tail of a
// version, so neither yields a count. Where a name holds two quantizations the last wins:
// Q4_K_M-Q8_0 gives Q8_0.
INSTANTIATE_TEST_SUITE_P(Names, ModelFileName, ::testing::Values(
    NameCase{"Llama-3.1-8B-Instruct-Q4_K_M", 8.0, "Q4_K_M"},
    NameCase{"tinyllama-1.1b-chat-v1.0.Q2_K", 1.1, "Q2_K"},
    NameCase{"gemma-2-27b-it-IQ4_XS", 27.0, "IQ4_XS"},
    NameCase{"Llama-3.2-1B-Instruct-f16", 1.0, "F16"},
    NameCase{"phi-2-bf16", std::nullopt, "BF16"},
    NameCase{"Qwen2.5-Coder-32B-Instruct-Q4_K_M-Q8_0", 32.0, "Q8_0"},
    NameCase{"whisper-7bit-q4_0", std::nullopt, "Q4_0"},
    NameCase{"model-0.5B-F32", 0.5, "F32"},
    NameCase{"model-v2.1.5b", std::nullopt, std::nullopt},
    NameCase{"nomic-embed-text", std::nullopt, std::nullopt}));

class ModelLibraryScan : public ::testing::Test {
protected:
    // Three of these eight files are models the scan must report. The other five are there to be
    // skipped: two projectors, with mmproj in lower and in upper case, a file with another
    // extension, a model inside a hidden folder, and a model that is itself hidden.
    void SetUp() override {
        // The 1234 bytes let the test tell a size read from disk from a default of zero; the other
        // files are empty because only their names matter.
        temp.write("home/.lmstudio/models/lmstudio-community/Meta-Llama-3.1-8B-Instruct-GGUF/"
                   "Meta-Llama-3.1-8B-Instruct-Q4_K_M.gguf", QByteArray(1234, 'x'));
        temp.write("home/.lmstudio/models/lmstudio-community/Meta-Llama-3.1-8B-Instruct-GGUF/mmproj-model-f16.gguf", "");
        temp.write("home/.lmstudio/models/bartowski/Qwen2.5-7B-Instruct-GGUF/Qwen2.5-7B-Instruct-Q8_0.GGUF", "");
        temp.write("home/.lmstudio/models/bartowski/Qwen2.5-7B-Instruct-GGUF/README.md", "");
        temp.write("home/.lmstudio/models/bartowski/llava-v1.6-MMPROJ-13B.gguf", "");
        temp.write("home/.lmstudio/models/.trash/Old-3B-Q4_0.gguf", "");
        temp.write("home/.lmstudio/models/bartowski/.Partial-3B-Q4_0.gguf", "");
        temp.write("home/.cache/lm-studio/models/TheBloke/mistral-7b-instruct-v0.2.Q5_K_M.gguf", "");
    }
    TempDir temp;
};

TEST_F(ModelLibraryScan, FindsModelFilesInBothFoldersAndSkipsProjectorsHiddenAndOtherFiles) {
    const QList<LocalModel> found = ModelLibrary::scan(temp.file("home"));
    QStringList names;
    for (const LocalModel& m : found) names << m.name;
    EXPECT_EQ(names.size(), 3) << names.join(", ").toStdString();
    // A missing name yields a default LocalModel, so the expectations on it fail with a message
    // and the test goes on.
    const auto byName = [&](const QString& n) {
        for (const LocalModel& m : found)
            if (m.name == n) return m;
        return LocalModel{};
    };
    const LocalModel llama = byName("Meta-Llama-3.1-8B-Instruct-Q4_K_M");
    EXPECT_EQ(llama.fileBytes, 1234);
    EXPECT_EQ(llama.paramsB, 8.0);
    EXPECT_EQ(llama.quant, QString("Q4_K_M"));
    EXPECT_EQ(llama.source, "LM Studio");
    // The id is the source and the name joined by a colon.
    EXPECT_EQ(llama.id(), "LM Studio:Meta-Llama-3.1-8B-Instruct-Q4_K_M");
    EXPECT_EQ(byName("Qwen2.5-7B-Instruct-Q8_0").quant, QString("Q8_0")) << "an upper-case extension passes";
    const LocalModel mistral = byName("mistral-7b-instruct-v0.2.Q5_K_M");
    EXPECT_EQ(mistral.paramsB, 7.0);
    EXPECT_EQ(mistral.quant, QString("Q5_K_M"));
    EXPECT_EQ(names.last(), "mistral-7b-instruct-v0.2.Q5_K_M") << "the second folder comes after the first";
}

TEST_F(ModelLibraryScan, NoFoldersNoModels) {
    EXPECT_TRUE(ModelLibrary::scan(temp.file("nobody")).isEmpty());
}

TEST_F(ModelLibraryScan, RefreshPublishesTheScanAndAsksARunningOllamaOnce) {
    FakeOllamaServer http;
    http.answer("/api/ps", 200, R"({"models":[]})");
    http.answer("/api/tags", 200, R"({"models":[]})");
    Defaults defaults(temp.file("defaults.ini"));
    FakeOllamaServerControl control;
    Ollama ollama(test::ollamaTestConfig(http), &defaults, &control);
    // The client fetches the installed list by itself once it sees the server running. Waiting for
    // that request here fixes the count at one, so that the refresh has to bring it to exactly
    // two.
    ASSERT_TRUE(waitUntil([&] { return ollama.isRunning() && http.countTo("/api/tags") == 1; }));

    ModelLibrary library(temp.file("home"), &ollama);
    library.refresh();
    // The call returns before the scan is done; the result is there only after the wait below has
    // seen the scan end.
    EXPECT_TRUE(library.isScanning());
    library.refresh();
    ASSERT_TRUE(waitUntil([&] { return !library.isScanning(); }));
    EXPECT_EQ(library.lmStudio().size(), 3);
    ASSERT_TRUE(waitUntil([&] { return http.countTo("/api/tags") == 2; }));
    // The condition never holds, so this waits out its whole time-out and gives a surplus request
    // the time to arrive. The result is of no interest.
    waitUntil([] { return false; }, 20);
    EXPECT_EQ(http.countTo("/api/tags"), 2) << "the second refresh during the scan asked nothing";
}

// Case makes no difference: q2_k gives 3.0. No name, an empty name and names the table doesn't
// know, such as IQ3_XXS and MXFP4, all take 4.85, the same value as Q4_0.
TEST(BitsPerWeight, ByQuantizationName) {
    const QList<std::pair<std::optional<QString>, double>> cases{
        {std::nullopt, 4.85}, {"q2_k", 3.0}, {"Q3_K_S", 3.9}, {"Q4_0", 4.85}, {"IQ4_XS", 4.85},
        {"q5_k_m", 5.7}, {"Q6_K", 6.6}, {"Q8_0", 8.5}, {"F16", 16}, {"BF16", 16}, {"F32", 32},
        {"IQ3_XXS", 4.85}, {"MXFP4", 4.85}, {"", 4.85}};
    for (const auto& [quant, bits] : cases) EXPECT_DOUBLE_EQ(bitsPerWeight(quant), bits) << quant.value_or("none").toStdString();
}

HardwareInfo machine(bool appleSilicon, double ramGB) {
    HardwareInfo h;
    h.isAppleSilicon = appleSilicon;
    h.ramGB = ramGB;
    return h;
}

struct FitCase {
    bool appleSilicon;
    double ramGB;
    // Counts only on Apple silicon. Elsewhere it is ignored: with 16 GB of RAM and 40 here, a need
    // of 20 is still too big.
    double gpuGB;
    double need;
    ModelFit fit;
};

class ModelFitVerdict : public ::testing::TestWithParam<FitCase> {};

TEST_P(ModelFitVerdict, AtTheBudgetsEdges) {
    const FitCase& c = GetParam();
    EXPECT_EQ(modelFit(c.need, machine(c.appleSilicon, c.ramGB), c.gpuGB), c.fit) << c.need;
}

INSTANTIATE_TEST_SUITE_P(Edges, ModelFitVerdict, ::testing::Values(
    FitCase{true, 32, 20, 19.0, ModelFit::fullyOnGPU},
    FitCase{true, 32, 20, 19.0001, ModelFit::partlyOnCPU},
    FitCase{true, 32, 20, 19.5, ModelFit::partlyOnCPU},
    FitCase{true, 32, 20, 27.2, ModelFit::partlyOnCPU},
    FitCase{true, 32, 20, 27.21, ModelFit::tooBig},
    FitCase{true, 32, 20, 28, ModelFit::tooBig},
    FitCase{true, 32, 20, 0, ModelFit::fullyOnGPU},
    FitCase{true, 32, 20, std::nan(""), ModelFit::tooBig},
    FitCase{false, 16, 0, 11.2, ModelFit::fitsInRAM},
    FitCase{false, 16, 0, 11.3, ModelFit::tooBig},
    FitCase{false, 16, 40, 20, ModelFit::tooBig},
    FitCase{false, 16, 0, std::nan(""), ModelFit::tooBig}));

TEST(ModelBudget, GPUBudgetOnAppleSiliconElseSevenTenthsOfRAM) {
    EXPECT_DOUBLE_EQ(modelBudgetGB(machine(true, 32), 21.44), 21.44);
    // 0.7 × 16 = 11.2; the GPU figure of 12 plays no part.
    EXPECT_DOUBLE_EQ(modelBudgetGB(machine(false, 16), 12), 11.2);
}

} // namespace
