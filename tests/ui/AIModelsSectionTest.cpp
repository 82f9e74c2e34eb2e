/*
 * Checks the AI models section in two layers: functions that merge models, estimate memory and
 * word the labels, fed with plain values, and the presenter that applies them to live state. The
 * presenter tests share a fixture that ties one presenter to a model, an Ollama object and a
 * library over a temporary home directory. Models reach the rows by two routes, the server's list
 * and a scan of files on disk. The scan ends some time after it is started, so a test waits for it
 * before it reads rows that depend on it.
 */
#include "app/ModelHub.h"
#include "models/ModelFit.h"
#include "models/ModelLibrary.h"
#include "models/OllamaModel.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"
#include "ui/models/AIModelsSectionPresenter.h"
#include "ui/models/AIModelsSectionText.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace tavimo;
using namespace tavimo::ai_models_section;

namespace {

// The 64-bit type matters: sizes such as 40 * kGiB would overflow a 32-bit int.
constexpr qint64 kGiB = 1'073'741'824;

// Builds a model as if found on disk for LM Studio. Parameters and quantization stay unset unless
// given, which is how a case says they are unknown.
LocalModel file(const QString& name, qint64 bytes, std::optional<double> params = {},
                std::optional<QString> quant = {}) {
    return {name, QStringLiteral("LM Studio"), bytes, params, quant};
}

// An id joins the app and the name, as in "LM Studio:gemma-2b", so comparing ids checks the order
// and the source of each model at once.
QStringList ids(const QList<LocalModel>& models) {
    QStringList list;
    for (const LocalModel& m : models) list << m.id();
    return list;
}

OllamaSettings applied(int context, bool smallerCache) {
    OllamaSettings s;
    s.contextLength = context;
    s.smallerCache = smallerCache;
    return s;
}

} // namespace

// Sizes run 9, 4, 4, 2, 2, 0, 0 GiB. Each of the three ties pairs one server model with one file,
// and the server's model must come first, also at size zero. A model of unknown size therefore
// sinks to the end but is not dropped.
TEST(AIModelsSectionText, MergeSortsLargestFirstAndKeepsOllamaFirstOnATie) {
    const QList<LocalModel> all =
        allModels({"llama3.1:8b", "mystery", "qwen2.5:14b", "phi3"}, {{"llama3.1:8b", 4 * kGiB}, {"qwen2.5:14b", 9 * kGiB},
                                                                      {"phi3", 2 * kGiB}},
                  {{"llama3.1:8b", 8}}, {{"llama3.1:8b", "Q4_K_M"}},
                  {file("Mistral-7B-Q4_K_M", 4 * kGiB), file("gemma-2b", 2 * kGiB), file("empty", 0)});
    EXPECT_EQ(ids(all), (QStringList{"Ollama:qwen2.5:14b", "Ollama:llama3.1:8b", "LM Studio:Mistral-7B-Q4_K_M",
                                     "Ollama:phi3", "LM Studio:gemma-2b", "Ollama:mystery", "LM Studio:empty"}));
    // Index 1 is llama3.1:8b, the one model given parameters and quantization; index 5 is mystery,
    // which is in the name list but in none of the maps.
    EXPECT_EQ(all[1].paramsB, 8.0);
    EXPECT_EQ(all[1].quant, QStringLiteral("Q4_K_M"));
    EXPECT_EQ(all[5].fileBytes, 0) << "no size from the server";
    EXPECT_FALSE(all[5].paramsB.has_value());
    EXPECT_FALSE(all[5].quant.has_value());
}

TEST(AIModelsSectionText, MemoryNeedAndCaption) {
    const LocalModel llama{"llama3.1:8b", "Ollama", 4 * kGiB, 8.0, QStringLiteral("Q4_K_M")};
    struct Case {
        LocalModel model;
        OllamaSettings settings;
        double need;
        double context;
        const char* caption;
    };
    // The expected need is the file size in GiB, plus 0.6, plus a cache term of 0.125 * (P *
    // 0.125)^0.6 * context / 1024, with P in billions of parameters. For llama P * 0.125 is 1, so
    // 4096 tokens add 0.5 and give 4 + 0.6 + 0.5 = 5.1, and 8192 tokens add 1.0 and give 5.6. The
    // smaller cache halves the term to 0.25, giving 4.85. A context of zero or below falls back to
    // 4096.
    const std::vector<Case> cases{
        {llama, applied(0, false), 5.1, 4096, "Ollama · 8B · Q4_K_M · needs ~5.1 GB"},
        {llama, applied(-5, false), 5.1, 4096, "Ollama · 8B · Q4_K_M · needs ~5.1 GB"},
        {llama, applied(8192, false), 5.6, 8192, "Ollama · 8B · Q4_K_M · needs ~5.6 GB"},
        {llama, applied(0, true), 4.85, 4096, "Ollama · 8B · Q4_K_M · needs ~4.8 GB"},
        // Nothing known: P counts as 0.5 in the cache term.
        {{"mystery", "Ollama", 0, {}, {}}, applied(0, false),
         0.6 + 0.125 * std::pow(0.0625, 0.6) * 4, 4096, "Ollama · needs ~0.7 GB"},
        // The parameters worked out from the file size count but are not shown.
        {file("model", 5 * kGiB, {}, QStringLiteral("Q8_0")), applied(0, false),
         5 + 0.6 + 0.125 * std::pow(5.0 * kGiB * 8 / 8.5 / 1e9 * 0.125, 0.6) * 4, 4096,
         "LM Studio · Q8_0 · needs ~6.0 GB"},
        {file("qwen-0.5b", kGiB / 2, 0.5), applied(0, false), 0.5 + 0.6 + 0.125 * std::pow(0.0625, 0.6) * 4, 4096,
         "LM Studio · 0.5B · needs ~1.2 GB"},
        {file("Llama-70.6B", 40 * kGiB, 70.6), applied(0, false),
         40.6 + 0.125 * std::pow(70.6 * 0.125, 0.6) * 4, 4096, "LM Studio · 70.6B · needs ~42.4 GB"},
    };
    for (const Case& c : cases) {
        const Need need = memoryNeed(c.model, c.settings);
        // The formula uses pow and sums of fractions, so the need is compared with a tolerance;
        // the context is a whole number and must match exactly.
        EXPECT_NEAR(need.gb, c.need, 1e-9) << c.caption;
        EXPECT_EQ(need.context, c.context) << c.caption;
        EXPECT_EQ(caption(c.model, need.gb), c.caption);
    }
}

TEST(AIModelsSectionText, HeaderNoteAndEmptyTexts) {
    // The GPU line rounds the budget to whole gigabytes, 16 * 0.67 = 10.72 becoming 11. The CPU
    // line ignores the budget and shows the installed memory instead, so 10.72 does not appear in
    // it.
    EXPECT_EQ(budgetLine(true, 16 * 0.67, 16), "GPU can use 11 GB");
    EXPECT_EQ(budgetLine(true, 21.3, 32), "GPU can use 21 GB");
    EXPECT_EQ(budgetLine(false, 10.72, 16), "CPU · 16 GB RAM");

    EXPECT_EQ(tuningLabel(true), "Tuned by Autopilot");
    EXPECT_EQ(tuningLabel(false), "Autopilot off – nothing is tuned");
    EXPECT_EQ(tuningHelp(false, true), "Turn Autopilot on in Boost settings.");
    EXPECT_EQ(tuningHelp(true, true), "Ollama is tuned for speed, your last model is preloaded, the chat length keeps "
                                      "the model on the GPU, and unused models are unloaded when memory is needed.");
    EXPECT_EQ(tuningHelp(true, false), "Ollama is tuned for speed, your last model is preloaded, the chat length keeps "
                                       "the model in memory, and unused models are unloaded when memory is needed.");
    const std::optional<QString> action = QStringLiteral("Unloaded llama3.1:8b");
    EXPECT_EQ(lastActionLine(true, action), action);
    EXPECT_EQ(lastActionLine(false, action), std::nullopt) << "Autopilot off hides the last action";
    EXPECT_EQ(lastActionLine(true, std::nullopt), std::nullopt);

    EXPECT_EQ(emptyText(true), "No models found.");
    EXPECT_EQ(emptyText(false), "Open Ollama or LM Studio to see your models.");
}

// The cut is at six rows. At exactly six there is nothing to hide, so no button appears whichever
// way the flag is set; seven is the first total that gets one.
TEST(AIModelsSectionText, SixRowsUntilAllAreAskedFor) {
    struct Case { int total; bool showAll; int shown; std::optional<QString> button; };
    for (const Case& c : std::vector<Case>{{0, false, 0, std::nullopt},
                                           {6, false, 6, std::nullopt},
                                           {6, true, 6, std::nullopt},
                                           {7, false, 6, QStringLiteral("Show all 7")},
                                           {7, true, 7, QStringLiteral("Show fewer")},
                                           {12, false, 6, QStringLiteral("Show all 12")}}) {
        EXPECT_EQ(shownCount(c.total, c.showAll), c.shown) << c.total << c.showAll;
        EXPECT_EQ(showAllButton(c.total, c.showAll), c.button) << c.total << c.showAll;
    }
}

TEST(AIModelsSectionText, LoadedCaption) {
    // The share is vramBytes / sizeBytes, rounded to a whole percent: 5 / 8 is 62.5 % and shows
    // 63. More video memory than size is held at 100 %, and a size of zero gives 0 % rather than a
    // division by zero, even with 5 bytes in video memory.
    struct Case { qint64 size, vram; const char* text; };
    for (const Case& c : std::vector<Case>{{8 * kGiB, 5 * kGiB, "8.0 GB · 63% GPU"},  // 62.5 % rounds up
                                           {4 * kGiB, 4 * kGiB, "4.0 GB · 100% GPU"},
                                           {1000, 995, "0.0 GB · 100% GPU"},          // 99.5 %
                                           {2 * kGiB, 3 * kGiB, "2.0 GB · 100% GPU"},  // clamped
                                           {2 * kGiB, 0, "2.0 GB · 0% GPU"},
                                           {0, 0, "0.0 GB · 0% GPU"},
                                           {0, 5, "0.0 GB · 0% GPU"}}) {
        OllamaModel m;
        m.sizeBytes = c.size;
        m.vramBytes = c.vram;
        EXPECT_EQ(loadedCaption(m), c.text);
    }
    EXPECT_EQ(noneLoadedText(), "No model loaded – VRAM is free.");
}

TEST(AIModelsSectionText, BadgePerVerdict) {
    // The help text is compared by its beginning alone, so its later wording can change without
    // touching this table; the other three fields must match in full.
    struct Case { ModelFit fit; const char* text; const char* symbol; const char* colour; const char* helpStart; };
    for (const Case& c : std::vector<Case>{
             {ModelFit::fullyOnGPU, "Runs fully on GPU", "checkmark.circle.fill", "green", "The whole model fits"},
             {ModelFit::partlyOnCPU, "Partly on CPU", "circle.lefthalf.filled", "orange", "It fits in the Mac's memory"},
             {ModelFit::fitsInRAM, "Fits in RAM (CPU)", "cpu", "blue", "AI apps run on the CPU on Intel Macs"},
             {ModelFit::tooBig, "Too big", "xmark.octagon.fill", "red", "It needs more memory than the Mac"}}) {
        const Badge b = fitBadge(c.fit);
        EXPECT_EQ(b.text, c.text);
        EXPECT_EQ(b.symbol, c.symbol);
        EXPECT_EQ(b.colour, c.colour);
        EXPECT_TRUE(b.help.startsWith(c.helpStart)) << b.help.toStdString();
    }
}

namespace {

// The order of construction matters. The base class comes first, so ollama exists when library
// takes its pointer, and home must stay above library, which reads its path. The section is
// declared last and so destroyed first, before the objects whose pointers it was given.
struct SectionFixture : test::ModelHub {
    test::TempDir home;
    ModelLibrary library{home.path(), ollama.get()};
    AIModelsSectionPresenter section;
    SectionFixture() {
        section.setModel(model.get());
        section.setOllama(ollama.get());
        section.setLibrary(&library);
    }
    // Reads one field from each visible row, in order. A misspelt key gives empty strings instead
    // of an error, so a failure full of blanks points to the key.
    QStringList column(const char* key) const {
        QStringList list;
        for (const QVariant& row : section.rows()) list << row.toMap().value(key).toString();
        return list;
    }
};

} // namespace

TEST(AIModelsSectionPresenter, RowsFromTheServerAndTheFiles) {
    SectionFixture f;
    f.setHardware(16, true);
    EXPECT_EQ(f.section.emptyText(), "No models found.") << "the server answers";
    EXPECT_EQ(f.section.budgetLine(), "GPU can use 11 GB");

    // An LM Studio file beside the server's models; the file is found by the rescan.
    ASSERT_TRUE(QDir().mkpath(f.home.path() + "/.lmstudio/models/x"));
    // QFile does not create missing directories, hence the mkpath above. The file name carries
    // what the caption later shows: 70B and Q4_K_M.
    QFile gguf(f.home.path() + "/.lmstudio/models/x/Big-70B-Q4_K_M.gguf");
    ASSERT_TRUE(gguf.open(QIODevice::WriteOnly));
    ASSERT_TRUE(gguf.resize(2 * kGiB));  // sparse
    gguf.close();
    QList<std::tuple<QString, qint64, QString, QString>> installed;
    // Sizes climb in quarter GiB from m1 at 0.25 to m6 at 1.5, all below the file's 2 GiB. The
    // file therefore leads the list, and m1, the smallest of seven, is the row cut off.
    for (int i = 1; i <= 6; ++i) installed << std::tuple{QStringLiteral("m%1").arg(i), i * kGiB / 4, QString(), QString()};
    f.install(installed);
    f.section.appeared();
    EXPECT_TRUE(f.section.scanning());
    ASSERT_TRUE(test::waitUntil([&] { return !f.section.scanning(); }));

    EXPECT_EQ(f.column("id"), (QStringList{"LM Studio:Big-70B-Q4_K_M", "Ollama:m6", "Ollama:m5", "Ollama:m4", "Ollama:m3",
                                           "Ollama:m2"}))
        << "six of seven";
    EXPECT_EQ(f.section.showAllTitle(), "Show all 7");
    // 2 + 0.6 + 0.125 * (70 * 0.125)^0.6 * 4 is about 4.44, well within the 11 GB budget.
    EXPECT_EQ(f.column("caption").first(), "LM Studio · 70B · Q4_K_M · needs ~4.4 GB");
    EXPECT_EQ(f.column("badge").first(), "Runs fully on GPU");
    f.section.toggleShowAll();
    EXPECT_EQ(f.column("id").size(), 7);
    EXPECT_EQ(f.section.showAllTitle(), "Show fewer");
    EXPECT_EQ(f.section.emptyText(), "");

    // The verdicts follow the hub: a machine without Apple silicon runs them on the CPU.
    f.setHardware(4, false);
    // The same rows are judged again without a new scan. The file's need of about 4.4 GB exceeds
    // the 4 GB of memory, while m1, visible now that the list is expanded, needs under 1 GB.
    EXPECT_EQ(f.section.budgetLine(), "CPU · 4 GB RAM");
    EXPECT_EQ(f.column("badge").first(), "Too big");
    EXPECT_EQ(f.column("badge").last(), "Fits in RAM (CPU)");
}

TEST(AIModelsSectionPresenter, RowsStayEqualWhileNothingBehindThemChanges) {
    SectionFixture f;
    f.install({{"llama3.1:8b", 4 * kGiB, "8B", "Q4_K_M"}});
    // The lists compare by value, so each field of each row has to come out the same after the
    // tick, not just the number of rows.
    const QVariantList before = f.section.rows();
    f.hub().tick();
    EXPECT_EQ(f.section.rows(), before) << "a tick alone gives the view the same rows";
}

TEST(AIModelsSectionPresenter, AutopilotNoteAndLoadedModels) {
    SectionFixture f;
    // The action is set before Autopilot goes on and is not cleared when it goes off, so the empty
    // text below comes from the switch alone.
    f.hub().setAiModelAutoLastAction(QStringLiteral("Unloaded llama3.1:8b – it sat idle"));
    f.hub().setAutoBoostEnabled(true);
    EXPECT_EQ(f.section.tuningLabel(), "Tuned by Autopilot");
    EXPECT_EQ(f.section.lastAction(), "Unloaded llama3.1:8b – it sat idle");
    f.hub().setAutoBoostEnabled(false);
    EXPECT_EQ(f.section.tuningLabel(), "Autopilot off – nothing is tuned");
    EXPECT_EQ(f.section.tuningHelp(), "Turn Autopilot on in Boost settings.");
    EXPECT_EQ(f.section.lastAction(), "");

    EXPECT_TRUE(f.section.running());
    EXPECT_TRUE(f.section.loadedRows().isEmpty());
    // The second model has size zero, which takes the division guard in the caption through the
    // presenter as well.
    f.load({{"llama3.1:8b", 8 * kGiB, 5 * kGiB}, {"phi3", 0, 0}});
    const QVariantList loaded = f.section.loadedRows();
    ASSERT_EQ(loaded.size(), 2);
    EXPECT_EQ(loaded[0].toMap().value("caption"), "8.0 GB · 63% GPU");
    EXPECT_EQ(loaded[1].toMap().value("caption"), "0.0 GB · 0% GPU");

    f.serverDown();
    EXPECT_FALSE(f.section.running());
    EXPECT_TRUE(f.section.loadedRows().isEmpty());
    EXPECT_EQ(f.section.emptyText(), "Open Ollama or LM Studio to see your models.");
}

TEST(AIModelsSectionPresenter, ShowingRescansThenReadsTheServerSettings) {
    SectionFixture f;
    // Both counts are taken before the section appears, because setting up the fixture may already
    // have caused requests; the waits below look for an increase, not a fixed number. The lambda
    // releases the lock as it returns, before the presenter starts its work.
    const int reads = [&] { QMutexLocker l(&f.ollamaControl.mutex); return f.ollamaControl.reads; }();
    const int tags = f.ollamaServer.countTo(QStringLiteral("/api/tags"));
    f.section.appeared();
    EXPECT_TRUE(f.library.isScanning());
    ASSERT_TRUE(test::waitUntil([&] { return f.ollamaServer.countTo(QStringLiteral("/api/tags")) > tags; }))
        << "the running server lists its models again";
    ASSERT_TRUE(test::waitUntil([&] {
        QMutexLocker l(&f.ollamaControl.mutex);
        return f.ollamaControl.reads > reads;
    })) << "the settings in force are read back";
    // Waiting for the end of the scan also keeps the fixture from being torn down while it is
    // still running.
    ASSERT_TRUE(test::waitUntil([&] { return !f.library.isScanning(); }));
}
