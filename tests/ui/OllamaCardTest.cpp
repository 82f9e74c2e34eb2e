/*
 * Checks the Ollama card twice over: first the plain functions that turn a model, its speeds and
 * its settings into text, then the presenter fed by a client that a fake server answers. In the
 * presenter tests a reply is set first and takes effect only when the test polls or starts a speed
 * test. Speed tests and restarts finish later, so the tests check the busy state and then wait.
 * Times come from a fixed moment or the fixture's clock, which lets a countdown run out without
 * waiting.
 */
#include "app/ModelHub.h"
#include "ui/models/OllamaCardPresenter.h"
#include "ui/models/OllamaCardText.h"

#include <gtest/gtest.h>

using namespace tavimo;
using namespace tavimo::ollama_card;

namespace {

// A binary gigabyte, held in 64 bits so that products such as 5 * kCardGB don't overflow.
constexpr qint64 kCardGB = 1'073'741'824;
const QDateTime kNow(QDate(2026, 3, 2), QTime(10, 0), QTimeZone::utc());

OllamaModel model(qint64 size, qint64 vram, std::optional<QString> quant = std::nullopt) {
    OllamaModel m;
    m.name = QStringLiteral("llama3.1:8b");
    m.sizeBytes = size;
    m.vramBytes = vram;
    m.quantization = std::move(quant);
    return m;
}

OllamaSpeed speed(const QString& name, double tps, bool boosted, int minute) {
    return OllamaSpeed{name, tps, std::nullopt, boosted, kNow.addSecs(60 * minute)};
}

} // namespace

TEST(OllamaCardText, Placement) {
    const qint64 size = qint64(4.7 * double(kCardGB));
    struct Case { qint64 vram; bool appleSilicon; const char* text; double fraction; };
    // 98.6% on the GPU is already shown as 100%, while 98.4% is shown as 98% and 2%, two shares
    // that add up to 100. More video memory than the model's size is capped at a fraction of 1. No
    // video memory at all gets its own text, which depends on the kind of processor.
    const std::vector<Case> cases = {
        {size, true, "100% on the GPU – fastest", 1.0},
        {qint64(size * 0.986), true, "100% on the GPU – fastest", 0.986},
        {qint64(size * 0.984), true, "98% GPU · 2% CPU", 0.984},
        {qint64(size * 0.62), false, "62% GPU · 38% CPU", 0.62},
        {0, true, "100% on the CPU", 0},
        {0, false, "On the CPU (Ollama uses the CPU on Intel Macs)", 0},
        {size * 2, true, "100% on the GPU – fastest", 1.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(placementText(model(size, c.vram), c.appleSilicon), QString::fromUtf8(c.text)) << c.vram;
        // Cutting size * 0.986 to whole bytes loses less than one byte of about five billion, well
        // inside 1e-6.
        EXPECT_NEAR(gpuFraction(model(size, c.vram)), c.fraction, 1e-6) << c.vram;
    }
    EXPECT_EQ(gpuFraction(model(0, 5)), 0) << "a model without a size has nothing on the GPU";
    EXPECT_EQ(sizeText(model(size, 0, QStringLiteral("Q4_K_M"))), "4.7 GB · Q4_K_M");
    EXPECT_EQ(sizeText(model(size, 0, QString())), "4.7 GB") << "an empty quantization is left out";
    EXPECT_EQ(sizeText(model(size, 0)), "4.7 GB");
}

TEST(OllamaCardText, UnloadCountdown) {
    struct Case { std::optional<qint64> seconds; const char* text; };
    // Times are rounded up: 30 seconds is 1 min, and 3601, one second past a full hour, is 2 h.
    // 31,536,000 seconds are 365 days and still counted as 8760 h, while 400 days read as staying
    // loaded. A time that has passed reads as unloading, and no time gives no text.
    const std::vector<Case> cases = {
        {30, "Unloads in 1 min"},         {3600, "Unloads in 60 min"}, {3601, "Unloads in 2 h"},
        {400LL * 86400, "Stays loaded"},  {31'536'000, "Unloads in 8760 h"}, {0, "Unloading…"},
        {-20, "Unloading…"},              {std::nullopt, ""},
    };
    for (const Case& c : cases) {
        OllamaModel m = model(kCardGB, kCardGB);
        if (c.seconds) m.expiresAt = kNow.addSecs(*c.seconds);
        EXPECT_EQ(unloadText(m, kNow), QString::fromUtf8(c.text)) << c.seconds.value_or(-1);
    }
}

TEST(OllamaCardText, SpeedWithAndWithoutBoost) {
    const QString name = QStringLiteral("llama3.1:8b");
    const auto normal = speed(name, 40.0, false, 0);
    const auto boosted = speed(name, 46.2, true, 1);
    const auto slower = speed(name, 36.0, true, 1);
    const auto other = speed(QStringLiteral("qwen2.5:7b"), 46.2, true, 1);
    const auto zero = speed(name, 0, false, 0);

    EXPECT_EQ(latestSpeed(normal, std::nullopt), normal);
    EXPECT_EQ(latestSpeed(std::nullopt, boosted), boosted);
    EXPECT_EQ(latestSpeed(normal, boosted), boosted) << "the later one";
    // Minute 2 against minute 1: the normal figure wins here by being later, not by being normal.
    EXPECT_EQ(latestSpeed(speed(name, 40, false, 2), boosted)->tokensPerSecond, 40);
    EXPECT_FALSE(latestSpeed(speed(name, 40, false, 1), boosted)->boosted) << "a tie shows the normal one";
    EXPECT_FALSE(latestSpeed(std::nullopt, std::nullopt));
    EXPECT_EQ(speedText(40.0), "40.0 tokens/s");

    struct Case { OllamaSpeed shown; std::optional<OllamaSpeed> normal, boosted; const char* text; };
    // The gain is measured from the normal speed: 46.2 against 40.0 is 15.5% more, shown as 16. A
    // comparison needs both figures for the same model and a normal speed above zero, as it is the
    // divisor; the last two rows lack one or the other and get a hint instead.
    const std::vector<Case> cases = {
        {normal, normal, std::nullopt, "Without Boost. Turn on Boost and test again to compare."},
        {boosted, normal, boosted, "Without Boost 40.0 · with Boost 46.2 (+16%)"},
        {slower, normal, slower, "Without Boost 40.0 · with Boost 36.0 (-10%)"},
        {normal, normal, speed(name, 40.0, true, 0), "Without Boost 40.0 · with Boost 40.0 (+0%)"},
        {other, normal, other, "With Boost on. Turn Boost off and test again to compare."},
        {boosted, zero, boosted, "With Boost on. Turn Boost off and test again to compare."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(speedComparison(c.shown, c.normal, c.boosted), QString::fromUtf8(c.text)) << c.text;
}

TEST(OllamaCardText, SettingsSwitchesAndApply) {
    struct Case { bool flash, cache; int which; bool on; bool flashAfter, cacheAfter; };
    // which: 0 flash attention, 1 smaller cache
    const std::vector<Case> cases = {
        {false, false, 1, true, true, true},   // the smaller cache needs flash attention
        {true, true, 0, false, false, false},  // flash attention off takes the cache with it
        {false, false, 0, true, true, false},  // flash attention alone leaves the cache
        {true, true, 1, false, true, false},   // the cache off leaves flash attention
    };
    // The rule behind the four rows: the smaller cache never ends up on without flash attention,
    // whichever switch was touched.
    for (const Case& c : cases) {
        OllamaSettings s;
        s.flashAttention = c.flash;
        s.smallerCache = c.cache;
        const OllamaSettings after = c.which == 0 ? withFlashAttention(s, c.on) : withSmallerCache(s, c.on);
        EXPECT_EQ(after.flashAttention, c.flashAfter) << c.which << c.on;
        EXPECT_EQ(after.smallerCache, c.cacheAfter) << c.which << c.on;
    }

    OllamaSettings applied;
    applied.keepAlive = OllamaSettings::KeepAlive::hour;
    applied.oneModelAtATime = true;
    applied.contextLength = 8192;
    // Keeping the model for an hour and one model at a time make 2.
    EXPECT_EQ(settingsOnCount(applied), 2) << "the chat length is not counted";
    EXPECT_EQ(settingsOnCount(OllamaSettings{}), 0);
    OllamaSettings all{OllamaSettings::KeepAlive::always, true, true, true, 0};
    EXPECT_EQ(settingsOnCount(all), 4);

    OllamaSettings edited = applied;
    EXPECT_FALSE(applyEnabled(edited, applied, false)) << "nothing changed";
    edited.contextLength = 0;
    EXPECT_TRUE(applyEnabled(edited, applied, false)) << "the chat length counts as a change";
    edited = applied;
    edited.keepAlive = OllamaSettings::KeepAlive::always;
    EXPECT_TRUE(applyEnabled(edited, applied, false));
    EXPECT_FALSE(applyEnabled(edited, applied, true)) << "while an apply runs";
}

namespace {

// The card's presenter over a hub and the fixture's client, which a fake server answers.
struct CardFixture : test::ModelHub {
    // A member of the derived struct is destroyed before the base, so the card goes before the
    // model and client it was given.
    OllamaCardPresenter card;
    CardFixture() {
        card.setModel(model.get());
        card.setOllama(ollama.get());
    }
};

} // namespace

TEST(OllamaCardPresenter, FollowsTheServer) {
    CardFixture f;
    f.setHardware(16, true);
    EXPECT_TRUE(f.card.running());
    EXPECT_TRUE(f.card.shownInPanel());
    EXPECT_FALSE(f.card.modelLoaded());

    // 4 of 5 GB in video memory gives the 80%, and 240 seconds until expiry the 4 min.
    QJsonObject loaded{{"name", "llama3.1:8b"}, {"size", 5 * kCardGB}, {"size_vram", 4 * kCardGB},
                       {"expires_at", f.clock.now().addSecs(240).toString(Qt::ISODate)},
                       {"details", QJsonObject{{"quantization_level", "Q4_K_M"}}}};
    f.ollamaServer.answer("/api/ps", 200, QJsonDocument(QJsonObject{{"models", QJsonArray{loaded}}}).toJson());
    f.poll();
    EXPECT_TRUE(f.card.modelLoaded());
    EXPECT_EQ(f.card.modelName(), "llama3.1:8b");
    EXPECT_EQ(f.card.sizeText(), "5.0 GB · Q4_K_M");
    EXPECT_EQ(f.card.placementText(), "80% GPU · 20% CPU");
    EXPECT_EQ(f.card.unloadText(), "Unloads in 4 min") << "seen from the hub's clock";
    // Ten seconds past the expiry, without a poll: the text is worked out from the clock when it
    // is read.
    f.clock.advance(250);
    EXPECT_EQ(f.card.unloadText(), "Unloading…");

    // Garbage from the server counts as nothing loaded; no answer at all as not running.
    f.ollamaServer.answer("/api/ps", 200, "{\"models\": 7");
    f.poll();
    EXPECT_TRUE(f.card.running());
    EXPECT_FALSE(f.card.modelLoaded());
    f.ollamaServer.close();
    f.poll();
    EXPECT_FALSE(f.card.running());
    EXPECT_TRUE(f.card.shownInPanel()) << "installed, since it answered before";
    EXPECT_EQ(f.card.placementText(), "");
}

TEST(OllamaCardPresenter, SpeedTestsWithoutThenWithBoost) {
    CardFixture f;
    f.install({{"llama3.1:8b", 5 * kCardGB, "8B", "Q4_K_M"}});
    // 160 tokens in 4,000,000,000 ns, or 4 s, make 40.0 a second.
    f.ollamaServer.answer("/api/generate", 200, R"({"eval_count":160,"eval_duration":4000000000})");
    f.card.testSpeed();
    EXPECT_TRUE(f.card.measuring());
    EXPECT_EQ(f.card.measureStatus(), "Loading llama3.1:8b…");
    ASSERT_TRUE(test::waitUntil([&] { return !f.card.measuring(); }));
    EXPECT_EQ(f.card.speedText(), "40.0 tokens/s");
    EXPECT_EQ(f.card.speedComparison(), "Without Boost. Turn on Boost and test again to compare.");
    EXPECT_EQ(f.card.measureStatus(), "");

    // The boosted figure has to be later than the normal one, since a tie would go on showing the
    // normal speed.
    f.clock.advance(60);
    f.hub().setAiActive(true);
    // 231 tokens in 5 s make 46.2; with Boost now on, the result is kept as the boosted speed
    // beside the first.
    f.ollamaServer.answer("/api/generate", 200, R"({"eval_count":231,"eval_duration":5000000000})");
    f.card.testSpeed();
    ASSERT_TRUE(test::waitUntil([&] { return !f.card.measuring(); }));
    // Either figure may be unset, and the next line reads through one, so the test stops here if
    // one is missing.
    ASSERT_TRUE(f.ollama->speedNormal() && f.ollama->speedBoosted());
    EXPECT_DOUBLE_EQ(f.ollama->speedNormal()->tokensPerSecond, 40.0) << "the normal figure stays";
    EXPECT_EQ(f.card.speedText(), "46.2 tokens/s");
    EXPECT_EQ(f.card.speedComparison(), "Without Boost 40.0 · with Boost 46.2 (+16%)");

    // A failed test keeps the figures and shows the error sentence.
    f.ollamaServer.answer("/api/generate", 200, R"({"error":"model not found"})");
    f.card.testSpeed();
    ASSERT_TRUE(test::waitUntil([&] { return !f.card.measuring(); }));
    EXPECT_EQ(f.card.measureStatus(), "Ollama: model not found");
    EXPECT_EQ(f.card.speedText(), "46.2 tokens/s");
}

TEST(OllamaCardPresenter, ApplyWritesTheSettingsAndRestarts) {
    CardFixture f;
    f.readSettings();
    EXPECT_FALSE(f.card.applyEnabled()) << "nothing edited";
    EXPECT_EQ(f.card.settingsOnCount(), 0);

    // Index 1 is the one-hour choice, written as 1h below.
    f.card.setKeepAliveIndex(1);
    f.card.setSmallerCache(true);
    f.card.setOneModelAtATime(true);
    EXPECT_TRUE(f.card.flashAttention()) << "coupled to the smaller cache";
    EXPECT_EQ(f.card.settingsOnCount(), 0) << "counts what is applied, not what is edited";
    ASSERT_TRUE(f.card.applyEnabled());

    // apply returns before the restart is over. Until waitApplied comes back the card counts as
    // busy, which rules out a second apply.
    f.card.apply();
    EXPECT_TRUE(f.card.applying());
    EXPECT_FALSE(f.card.applyEnabled());
    EXPECT_EQ(f.card.closingLine(), "Restarting Ollama…");
    f.waitApplied();
    EXPECT_EQ(f.ollamaControl.restarts, 1);
    EXPECT_EQ(f.ollamaControl.environment.value("OLLAMA_KEEP_ALIVE"), "1h");
    EXPECT_EQ(f.ollamaControl.environment.value("OLLAMA_FLASH_ATTENTION"), "1");
    EXPECT_EQ(f.ollamaControl.environment.value("OLLAMA_KV_CACHE_TYPE"), "q8_0");
    EXPECT_EQ(f.card.closingLine(), "Ollama restarted with the new settings.");
    // Keep-alive, smaller cache, flash attention and one model at a time: four, though only three
    // were set by hand.
    EXPECT_EQ(f.card.settingsOnCount(), 4);
    EXPECT_FALSE(f.card.applyEnabled()) << "the settings are the applied ones now";

    // Restart alone changes nothing; the card's closing line tells the outcome.
    f.ollamaControl.outcome = OllamaServerControl::RestartOutcome::didNotReopen;
    f.card.restart();
    f.waitApplied();
    EXPECT_EQ(f.ollamaControl.restarts, 2);
    EXPECT_EQ(f.card.closingLine(), "Settings saved, but Ollama didn't reopen. Open it yourself.");
}

TEST(OllamaCardPresenter, WithoutAClientShowsAStoppedServer) {
    OllamaCardPresenter card;
    EXPECT_FALSE(card.running());
    EXPECT_FALSE(card.shownInPanel());
    EXPECT_EQ(card.closingLine(), "These settings last until the Mac restarts. Tavimo puts them back when it opens.");
    // With neither model nor client set, these calls must return without effect, and even an
    // edited keep-alive leaves nothing to apply.
    card.testSpeed();
    card.apply();
    card.setKeepAliveIndex(2);
    EXPECT_FALSE(card.applyEnabled());
}
