/*
 * These tests check the shared-memory card in two layers: the plain text and rule functions,
 * called with literal values, then the presenter, driven through a hub built on fakes. In the
 * presenter tests, data flows from hub or Ollama client to card, and commands flow back from card
 * to fakes, where recorded calls are compared. Checks that follow a command directly see the state
 * while work is pending; the waits let it finish before the final state is read. The expected
 * strings contain rounded figures, so a change to a factor or rounding rule shows up as a changed
 * sentence.
 */
#include "app/ModelHub.h"
#include "ui/models/SharedMemoryCardPresenter.h"
#include "ui/models/SharedMemoryCardText.h"

#include <gtest/gtest.h>

using namespace tavimo;
using namespace tavimo::shared_memory_card;

namespace {
// This is the binary gigabyte, so 3 * kGB / 2 prints as exactly 1.5 GB and a limit of 12288 MB is
// exactly 12 GB.
constexpr std::uint64_t kGB = 1ull << 30;
}

TEST(SharedMemoryCardText, RaiseTargetPerMemorySize) {
    struct Case { std::uint64_t gb; const char* label; };
    // Each expected target equals the larger of three quarters of the RAM and the RAM less 8 GB.
    // At 32 GB both give 24; at 36 GB the second gives 28 where three quarters would give 27.
    for (const Case& c : std::vector<Case>{{8, "Raise to 6 GB"}, {16, "Raise to 12 GB"}, {32, "Raise to 24 GB"},
                                           {36, "Raise to 28 GB"}, {64, "Raise to 56 GB"}, {128, "Raise to 120 GB"}})
        EXPECT_EQ(raiseLabel(c.gb * kGB), c.label) << c.gb << " GB";
}

TEST(SharedMemoryCardText, Rows) {
    // The size arrives as a fraction and is shown whole: 15.6 becomes 16. The flag picks the whole
    // explanation, not just a word in it.
    EXPECT_EQ(explanation(true, 15.6), "The GPU shares the Mac's 16 GB of RAM, so free RAM is your VRAM. Autopilot keeps "
                                       "as much of it as possible for the AI and runs the model on the GPU.");
    EXPECT_EQ(explanation(false, 8.5), "The built-in graphics share the Mac's 9 GB of RAM. AI models run on the CPU and "
                                       "live in RAM, so free RAM and CPU time are what count.")
        << "halves away from zero";
    EXPECT_EQ(cpuRowText(4), "AI runs on the CPU here. Boost gives it all 4 cores and top priority.");

    struct Limit { std::optional<std::int32_t> mb; bool raised; };
    // Only a positive limit counts as raised; an absent value, zero and a negative number all mean
    // the default. The -99 below is just what a failure prints for the absent value.
    for (const Limit& c : std::vector<Limit>{{std::nullopt, false}, {0, false}, {-3, false}, {1, true}, {24576, true}})
        EXPECT_EQ(gpuLimitRaised(c.mb), c.raised) << c.mb.value_or(-99);
    // 16 * 0.67 is 10.72, shown as 11. The flag alone adds "(raised)"; the function does not work
    // it out from the number.
    EXPECT_EQ(gpuLimitText(16 * 0.67, false), "The GPU can use up to 11 GB of RAM");
    EXPECT_EQ(gpuLimitText(24, true), "The GPU can use up to 24 GB of RAM (raised)");

    // Free memory keeps one decimal, even at zero, while the model size is rounded whole: 16 *
    // 0.67 * 0.85 is 9.112, shown as 9.
    EXPECT_EQ(memoryText(0, 16 * 0.67 * 0.85), "0.0 GB of RAM free now – models up to about 9 GB run well on this Mac.");
    EXPECT_EQ(memoryText(6 * kGB + kGB / 5, 9.6), "6.2 GB of RAM free now – models up to about 10 GB run well on this Mac.");

    EXPECT_EQ(hogSizeText(3 * kGB / 2), "1.5 GB");
    EXPECT_EQ(quitHelp("Photoshop"), "Asks Photoshop to quit – it can ask you to save.");
}

TEST(SharedMemoryCardText, TuningAndModelRow) {
    const OllamaSettings tuning = sharedMemoryTuning();
    EXPECT_EQ(tuning, (OllamaSettings{OllamaSettings::KeepAlive::hour, true, true, true, 0}));

    struct Tuned { bool flash, cache; OllamaSettings::KeepAlive keep; int context; bool tuned; };
    // Flash attention and the smaller cache decide the answer. The first two rows differ from the
    // recommended keep-alive, and the first also has its own context length, yet both count as
    // tuned. The third matches on keep-alive and context but lacks the cache setting, so it does
    // not.
    for (const Tuned& c : std::vector<Tuned>{{true, true, OllamaSettings::KeepAlive::normal, 8192, true},
                                             {true, true, OllamaSettings::KeepAlive::always, 0, true},
                                             {true, false, OllamaSettings::KeepAlive::hour, 0, false},
                                             {false, false, OllamaSettings::KeepAlive::hour, 0, false}}) {
        OllamaSettings s;
        s.flashAttention = c.flash;
        s.smallerCache = c.cache;
        s.keepAlive = c.keep;
        s.contextLength = c.context;
        EXPECT_EQ(tuned(s), c.tuned) << c.flash << c.cache;
    }
    EXPECT_EQ(tuneButtonTitle(true), "Tuning…");
    EXPECT_EQ(tuneButtonTitle(false), "Tune Ollama");
    // The arguments are "tuning in progress" and "server running". The button needs a running
    // server and no tuning already under way.
    EXPECT_FALSE(tuneButtonEnabled(false, false)) << "installed but not running";
    EXPECT_FALSE(tuneButtonEnabled(true, true));
    EXPECT_TRUE(tuneButtonEnabled(false, true));

    struct Row { bool loaded, preloading, lastUsed, running; ModelRow row; };
    // The rows fix the precedence: loaded beats preloading, which beats preloadable. The last two
    // show that preloading is offered only with both a last-used model and a running server.
    for (const Row& c : std::vector<Row>{{true, true, true, true, ModelRow::loaded},
                                         {false, true, false, true, ModelRow::preloading},
                                         {false, false, true, true, ModelRow::preloadable},
                                         {false, false, true, false, ModelRow::none},
                                         {false, false, false, true, ModelRow::none}})
        EXPECT_EQ(modelRow(c.loaded, c.preloading, c.lastUsed, c.running), c.row);
    EXPECT_EQ(preloadingText(std::nullopt), "Preloading the model into memory…");
    EXPECT_EQ(preloadingText(QStringLiteral("qwen2.5:7b")), "Preloading qwen2.5:7b into memory…");
    EXPECT_EQ(notLoadedText("qwen2.5:7b"), "qwen2.5:7b isn't loaded.");
    // 99 of 100 bytes in GPU memory still reads as "all on the GPU", so a tiny shortfall is
    // tolerated. With 50 of 100 the sentence gives the share instead.
    OllamaModel m{"qwen2.5:7b", 100, 99, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(loadedText(m), "qwen2.5:7b is in memory, all on the GPU – answers start right away.");
    m.vramBytes = 50;
    EXPECT_EQ(loadedText(m), "qwen2.5:7b is in memory, 50% on the GPU – answers start right away.");
}

namespace {

// The base builds the model and the Ollama client before the card is bound to them, and the card
// is destroyed before the base. The card's pointers therefore stay valid for its whole life.
struct CardFixture : test::ModelHub {
    SharedMemoryCardPresenter card;
    CardFixture() : test::ModelHub(false) {
        card.setModel(model.get());
        card.setOllama(ollama.get());
    }
};

} // namespace

TEST(SharedMemoryCardPresenter, FiguresFromTheHub) {
    CardFixture f;
    f.setHardware(16, true);
    SystemSnapshot s = SystemSnapshot::empty(16 * kGB);
    // 16 GB in total less 10 GB used gives the 6.0 GB free expected below.
    s.memoryUsedBytes = 10 * kGB;
    f.hub().setSystem(s);
    EXPECT_TRUE(f.card.shownInPanel()) << "Apple silicon with no GPU listed shares the memory";
    EXPECT_EQ(f.card.gpuLimitText(), "The GPU can use up to 11 GB of RAM");
    EXPECT_EQ(f.card.raiseLabel(), "Raise to 12 GB");
    EXPECT_FALSE(f.card.gpuLimitRaised());
    // The default limit of 10.72 GB times 0.85 is 9.1, shown as 9. Raising the limit to 12 GB
    // makes it 10.2, shown as 10, while the free figure stays put.
    EXPECT_EQ(f.card.memoryText(), "6.0 GB of RAM free now – models up to about 9 GB run well on this Mac.");
    f.hub().setGpuWiredLimitMB(12288);
    EXPECT_EQ(f.card.gpuLimitText(), "The GPU can use up to 12 GB of RAM (raised)");
    EXPECT_EQ(f.card.memoryText(), "6.0 GB of RAM free now – models up to about 10 GB run well on this Mac.");

    // The snapshot is left alone, so free memory still reads 6.0 GB although the hardware now has
    // 32 GB. The model size follows the hardware: 32 * 0.6 is 19.2, shown as 19.
    f.setHardware(32, false);
    EXPECT_FALSE(f.card.appleSilicon());
    EXPECT_EQ(f.card.memoryText(), "6.0 GB of RAM free now – models up to about 19 GB run well on this Mac.")
        << "on Intel 0.6 of the RAM";

    f.hub().setIdleMemoryHogs({{41, "Photoshop", 3 * kGB / 2}, {42, "Mail", kGB / 2}});
    const QVariantList rows = f.card.idleRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toMap().value("name"), "Photoshop");
    EXPECT_EQ(rows[0].toMap().value("size"), "1.5 GB");
    EXPECT_EQ(rows[1].toMap().value("size"), "0.5 GB");
}

TEST(SharedMemoryCardPresenter, QuitNeedsAConfirmationOnOneRowAtATime) {
    CardFixture f;
    f.apps.run(41);
    f.apps.run(42);
    f.hub().setIdleMemoryHogs({{41, "Photoshop", 2 * kGB}, {42, "Mail", kGB}});
    // Reads the rows afresh on every call and returns the pids awaiting confirmation, so each
    // check sees the card's current state.
    auto confirming = [&] {
        QList<int> pids;
        for (const QVariant& row : f.card.idleRows())
            if (row.toMap().value("confirming").toBool()) pids << row.toMap().value("pid").toInt();
        return pids;
    };
    f.card.askQuit(41);
    f.card.askQuit(42);
    EXPECT_EQ(confirming(), QList<int>{42}) << "only the second row";
    f.card.cancelQuit();
    EXPECT_TRUE(confirming().isEmpty());
    EXPECT_TRUE(f.apps.quitRequests.empty());

    // The request still reaches the app and is recorded; only the outcome differs, and it is
    // reported through the hub's message.
    f.apps.refusesQuit.insert(41);
    f.card.askQuit(41);
    f.card.quitNow(41);
    EXPECT_EQ(f.apps.quitRequests, std::vector<std::int32_t>{41});
    EXPECT_TRUE(confirming().isEmpty()) << "cleared also when the app refuses";
    EXPECT_EQ(f.hub().messageText(), "The app didn't quit. It may be waiting for you to save something.");
}

TEST(SharedMemoryCardPresenter, CommandsReachTheClientAndTheHub) {
    CardFixture f;
    f.setHardware(16, true);
    f.readSettings();
    EXPECT_FALSE(f.card.tuned());
    EXPECT_TRUE(f.card.tuneEnabled());
    // Tuning finishes later, so the title and the disabled button must be checked before
    // waitApplied() lets it complete.
    f.card.tune();
    EXPECT_EQ(f.card.tuneTitle(), "Tuning…");
    EXPECT_FALSE(f.card.tuneEnabled());
    f.waitApplied();
    EXPECT_EQ(f.ollamaControl.restarts, 1);
    EXPECT_EQ(f.ollama->appliedSettings(), sharedMemoryTuning()) << "read back from the server's environment";
    EXPECT_TRUE(f.card.tuned());

    // The model seen last, not loaded now: Preload asks the server to load it.
    f.load({{"qwen2.5:7b", 5 * qint64(kGB), 5 * qint64(kGB)}});
    EXPECT_EQ(f.card.modelRow(), int(ModelRow::loaded));
    EXPECT_EQ(f.card.modelText(), "qwen2.5:7b is in memory, all on the GPU – answers start right away.");
    // The list is now empty, but the card still names the model from the previous load, which is
    // what makes it preloadable.
    f.load({});
    EXPECT_EQ(f.card.modelRow(), int(ModelRow::preloadable));
    EXPECT_EQ(f.card.modelText(), "qwen2.5:7b isn't loaded.");
    // The answer has to be in place before preload() sends its request.
    f.ollamaServer.answer("/api/generate", test::FakeOllamaServer::Answer{200, R"({"done":true})", 200});
    f.card.preload();
    EXPECT_EQ(f.card.modelRow(), int(ModelRow::preloading));
    EXPECT_EQ(f.card.modelText(), "Preloading qwen2.5:7b into memory…");
    ASSERT_TRUE(test::waitUntil([&] { return !f.ollama->isPreloading(); }));
    const QJsonObject body = f.ollamaServer.requestsTo("/api/generate").last().json();
    EXPECT_EQ(body.value("model").toString(), "qwen2.5:7b");

    // The raise goes through the hub's one password prompt.
    f.card.raiseGPUMemory();
    // The count is asserted first because the next line indexes the list. The 12288 is the 12 GB
    // target for 16 GB of RAM, in megabytes.
    ASSERT_EQ(f.runner.adminCalls.size(), 1u);
    EXPECT_EQ(f.runner.adminCalls[0], QStringList{"/usr/sbin/sysctl iogpu.wired_limit_mb=12288"});

    // A server that stops answering: tuning cannot run and Preload is not offered.
    f.serverDown();
    EXPECT_FALSE(f.card.tuneEnabled());
    EXPECT_EQ(f.card.modelRow(), int(ModelRow::none));
    EXPECT_TRUE(f.card.ollamaShown()) << "still installed";
}

TEST(SharedMemoryCardPresenter, RaiseWhereThePlatformHasNoLimit) {
    // This hub is built with the opposite flag from CardFixture's, and the card gets no Ollama
    // client. The refusal must come before any admin call, with its reason in the hub's message.
    test::ModelHub f(true);
    SharedMemoryCardPresenter card;
    card.setModel(f.model.get());
    card.raiseGPUMemory();
    EXPECT_TRUE(f.runner.adminCalls.empty()) << "no prompt";
    EXPECT_EQ(f.hub().messageText(), "Couldn't give the GPU more memory: This system has no GPU memory limit to change.");
}
