/*
 * Checks the AI models section and the hardware plan card, each alone and then placed in the VRAM
 * tab, on a made-up Apple silicon or Intel machine. CardsHub supplies the hub, a fake Ollama and a
 * scratch home; everyLook builds a new one for each look, loads the QML, waits for the library
 * scan and hands over to the test's checks. The order matters: context properties go in before the
 * load, and rows are read only after the scan.
 */
#include "ViewHarness.h"
#include "ViewLooks.h"
#include "app/ModelHub.h"
#include "models/ModelLibrary.h"
#include "support/TempDir.h"
#include "support/TestText.h"
#include "ui/AppStorage.h"

#include <QFile>
#include <QImage>
#include <QQmlContext>
#include <gtest/gtest.h>

using namespace tavimo;
using test::kLooks;
using test::Look;

namespace {

// Sizes here are binary, 1024³ bytes.
constexpr qint64 kGB = 1'073'741'824;

bool shown(const test::ViewHarness& h, const QString& text) { return h.findText(text) != nullptr; }
// Counts the model rows on screen by walking the item tree. A hidden item ends the walk for its
// whole branch, so rows in a collapsed part don't count. The lambda is held in a std::function
// because it calls itself.
int rowsShown(const test::ViewHarness& h) {
    int n = 0;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (!item->isVisible()) return;
        if (item->objectName().startsWith(QLatin1String("model-"))) ++n;
        for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(h.root());
    return n;
}

enum class Machine { appleSilicon, intelVRAM };

// A hub and an Ollama client on a fake server, with LM Studio files in a scratch home.
struct CardsHub : test::ModelHub {
    test::TempDir home;
    // The library looks for LM Studio files under the scratch home, so models on the machine that
    // runs the test don't show up.
    ModelLibrary library{home.path(), ollama.get()};

    explicit CardsHub(Machine machine = Machine::appleSilicon) {
        Defaults::setShared(&defaults);
        HardwareInfo hw;
        if (machine == Machine::appleSilicon) {
            hw.isAppleSilicon = true;
            hw.cpuName = QStringLiteral("Apple M2 Pro");
            hw.physicalCores = 10;
            hw.performanceCores = 6;
            hw.ramGB = 16;
            // No VRAM total marks a GPU that shares the machine's RAM, which the card words as
            // "shares RAM".
            hub().setGpus({GPUInfo{1, QStringLiteral("Apple M2 Pro"), 3 * quint64(kGB), std::nullopt, 12.0}});
        } else {
            // performanceCores is left unset, so the card shows "6 cores" with no count of fast
            // ones.
            hw.cpuName = QStringLiteral("Intel Core i7-9750H @ 2.60GHz");
            hw.physicalCores = 6;
            hw.ramGB = 32;
            hub().setGpus({GPUInfo{1, QStringLiteral("Radeon Pro 5500M"), quint64(kGB), 4 * quint64(kGB), 10.0},
                           GPUInfo{2, QStringLiteral("Intel UHD Graphics 630"), quint64(kGB), std::nullopt, 3.0}});
        }
        hub().setHardware(hw);
        hub().setAutoBoostEnabled(true);
        readSettings();
    }
    // The base class's defaults were made the shared ones, so they are withdrawn here, before the
    // base is destroyed.
    ~CardsHub() {
        AppStorage::shared().setGeekMode(false);
        Defaults::setShared(nullptr);
    }

    // Five models in Ollama, two files in LM Studio, two models loaded.
    void sevenModels() {
        // The sizes are chosen to bring out each verdict on this 16 GB machine, from "Too big" at
        // 40 GB to "Runs fully on GPU". The last model has no size and no details, so its row can
        // show only an estimate.
        install({{"llama3.1:70b", 40 * kGB, "70.6B", "Q4_K_M"},
                 {"qwen2.5:14b", 9 * kGB, "14.8B", "Q4_K_M"},
                 {"llama3.1:8b", 5 * kGB, "8B", "Q4_K_M"},
                 {"qwen2.5:0.5b", kGB / 2, "0.5B", "Q8_0"},
                 {"mystery:latest", 0, "", ""}});
        file(QStringLiteral("lmstudio-community/Mistral-Nemo-12B-Instruct-Q4_K_M.gguf"), 7 * kGB);
        file(QStringLiteral("bartowski/gemma-2-9b-it-Q6_K.gguf"), 7 * kGB);
        // The second number is the part on the GPU. The first model is there in full; the other
        // has 0.5 of 0.8 GB there, 62.5%, shown as 63%.
        load({{"llama3.1:8b", 5 * kGB, 5 * kGB}, {"qwen2.5:0.5b", 8 * kGB / 10, kGB / 2}});
        hub().setAiModelAutoLastAction(QStringLiteral("Set Ollama's chat length to 8192 so the model stays on the GPU"));
    }
    // Creates a model file of the given length below the LM Studio folder, with its parent
    // folders. Setting the length without writing data keeps a 7 GB file from filling the disk
    // where the file system supports sparse files.
    void file(const QString& relative, qint64 bytes) {
        const QString path = home.file(QStringLiteral(".lmstudio/models/") + relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(bytes));  // sparse
    }

    QVariantMap props() {
        return {{"model", QVariant::fromValue<QObject*>(model.get())},
                {"ollama", QVariant::fromValue<QObject*>(ollama.get())}};
    }
    // Must run before the QML loads, because its bindings look up these names as they are created.
    void expose(test::ViewHarness& h) {
        h.engine().rootContext()->setContextProperty(QStringLiteral("ollamaClient"), ollama.get());
        h.engine().rootContext()->setContextProperty(QStringLiteral("modelLibrary"), &library);
    }
    // The scan runs in the background, so rows read before it ends could be missing the LM Studio
    // files.
    void waitScan() { EXPECT_TRUE(test::waitUntil([&] { return !library.isScanning(); })); }
};

// Loads `file` in each look, runs `body`, and keeps a picture named after `scene`.
template <class Setup, class Body>
void everyLook(const QString& file, const QString& scene, Setup setup, Body body, QVariantMap extra = {}) {
    // `scene` labels the failures of each look; the pictures themselves are taken in `body`.
    for (const Look& look : kLooks) {
        SCOPED_TRACE((scene + look.suffix()).toStdString());
        // A new hub for each look keeps clicks and opened lists from one look out of the next. It
        // is declared before the harness, so the QML is gone before the objects it points to.
        auto v = setup();
        AppStorage::shared().setGeekMode(look.geek);
        test::ViewHarness::setDark(look.dark);
        test::ViewHarness h;
        v->expose(h);
        QVariantMap props = v->props();
        // On a shared key the value in `extra` wins.
        props.insert(extra);
        ASSERT_NE(h.load(file, props, QSize(372, 700)), nullptr) << joined(h.warnings());
        v->waitScan();
        test::settleFrame(h);
        body(*v, h, look);
        EXPECT_TRUE(h.warnings().isEmpty()) << joined(h.warnings());
    }
    // Only the dark look is reset here; CardsHub's destructor resets Geek mode.
    test::ViewHarness::setDark(false);
}

} // namespace

TEST(VRAMModelCardsViews, ModelsSectionWithSevenModelsAndTwoLoaded) {
    everyLook(
        "models/AIModelsSection.qml", "seven",
        [] {
            auto v = std::make_unique<CardsHub>();
            v->sevenModels();
            return v;
        },
        [](CardsHub& v, test::ViewHarness& h, const Look& look) {
            EXPECT_TRUE(shown(h, "AI models"));
            EXPECT_TRUE(shown(h, "GPU can use 11 GB"));
            EXPECT_TRUE(shown(h, "Tuned by Autopilot"));
            EXPECT_TRUE(shown(h, "Set Ollama's chat length to 8192 so the model stays on the GPU"));
            // Seven models are known, but the list shows six until it is opened.
            EXPECT_EQ(rowsShown(h), 6);
            EXPECT_TRUE(shown(h, "Ollama · 70.6B · Q4_K_M · needs ~42.4 GB"));
            EXPECT_TRUE(shown(h, "Too big"));
            EXPECT_TRUE(shown(h, "Partly on CPU")) << "14.8B needs more than the GPU's share";
            EXPECT_TRUE(shown(h, "Runs fully on GPU"));
            EXPECT_TRUE(shown(h, "Mistral-Nemo-12B-Instruct-Q4_K_M"));
            EXPECT_FALSE(shown(h, "mystery:latest")) << "the seventh row waits for Show all";
            EXPECT_TRUE(shown(h, "Show all 7"));
            EXPECT_TRUE(shown(h, "Loaded"));
            EXPECT_TRUE(shown(h, "5.0 GB · 100% GPU"));
            EXPECT_TRUE(shown(h, "0.8 GB · 63% GPU"));
            EXPECT_FALSE(h.findObject("scanning")->isVisible());
            h.screenshot("AIModelsSection-seven" + look.suffix());

            // A tick that changes nothing the rows show keeps the rows themselves.
            const QList<QQuickItem*> before = test::visibleNamed(h.root(), "model-Ollama:llama3.1:70b");
            // The comparison below would also pass with two empty lists, so the row must be found
            // first.
            ASSERT_EQ(before.size(), 1);
            v.hub().tick();
            v.settle();
            test::settleFrame(h);
            // This compares pointers, so it fails if the tick rebuilds the rows, even when the new
            // ones look the same.
            EXPECT_EQ(test::visibleNamed(h.root(), "model-Ollama:llama3.1:70b"), before);

            QMetaObject::invokeMethod(h.findObject("showAll"), "clicked");
            test::settleFrame(h);
            EXPECT_EQ(rowsShown(h), 7);
            // The only Ollama row without a parameter count or quantization is mystery:latest, so
            // this is its line.
            EXPECT_TRUE(shown(h, "Ollama · needs ~0.7 GB"));
            EXPECT_TRUE(shown(h, "Show fewer"));
            h.screenshot("AIModelsSection-seven-all" + look.suffix());
        });
}

TEST(VRAMModelCardsViews, ModelsSectionWithOllamaStoppedAndNoModels) {
    everyLook(
        "models/AIModelsSection.qml", "stopped",
        [] {
            auto v = std::make_unique<CardsHub>(Machine::intelVRAM);
            v->serverDown();
            // Autopilot must be turned off here because CardsHub's constructor turns it on. An
            // action is set all the same, to show that its line stays hidden while Autopilot is
            // off.
            v->hub().setAutoBoostEnabled(false);
            v->hub().setAiModelAutoLastAction(QStringLiteral("Unloaded llama3.1:8b"));
            return v;
        },
        [](CardsHub&, test::ViewHarness& h, const Look& look) {
            // The section names the CPU and RAM although this machine has a 4 GB Radeon, because
            // AI runs on the CPU on Intel Macs.
            EXPECT_TRUE(shown(h, "CPU · 32 GB RAM"));
            EXPECT_TRUE(shown(h, "Autopilot off – nothing is tuned"));
            EXPECT_FALSE(h.findObject("lastAction")->isVisible());
            EXPECT_TRUE(shown(h, "Open Ollama or LM Studio to see your models."));
            EXPECT_EQ(rowsShown(h), 0);
            EXPECT_FALSE(h.findObject("showAll")->isVisible());
            EXPECT_FALSE(h.findObject("loaded")->isVisible());
            h.screenshot("AIModelsSection-stopped" + look.suffix());
        });
}

TEST(VRAMModelCardsViews, HardwarePlanAppleSilicon) {
    everyLook(
        "models/HardwarePlanCard.qml", "apple", [] { return std::make_unique<CardsHub>(); },
        [](CardsHub& v, test::ViewHarness& h, const Look& look) {
            EXPECT_TRUE(shown(h, "This Mac"));
            EXPECT_TRUE(shown(h, "Shares RAM"));
            for (const char* text : {"Processor", "Apple M2 Pro · 10 cores (6 fast)", "Memory", "16 GB", "Graphics",
                                     "Apple M2 Pro (shares RAM)", "AI models", "Up to ~12B (Q4) on the GPU",
                                     "Raising the GPU share to 12 GB fits bigger models.", "Raise to 12 GB"})
                EXPECT_TRUE(shown(h, QString::fromUtf8(text))) << text;
            EXPECT_FALSE(shown(h, "App")) << "a native build";
            // The number comes from the presenter, so the label is checked against the list and
            // new plan items don't break the test.
            const int done = h.root()->property("presenter").value<QObject*>()->property("doneItems").toList().size();
            EXPECT_TRUE(shown(h, QStringLiteral("Done automatically · %1").arg(done)));
            EXPECT_FALSE(shown(h, "Unused models are unloaded when memory is needed.")) << "collapsed";
            h.screenshot("HardwarePlanCard-apple" + look.suffix());

            h.root()->setProperty("showPlan", true);
            // The opened part may not appear at once, so the test waits for one of its lines
            // before reading others.
            ASSERT_TRUE(test::waitUntil([&] { return shown(h, "Unused models are unloaded when memory is needed."); }));
            test::settleFrame(h);
            EXPECT_TRUE(shown(h, "Boosted apps get the 6 performance cores."));
            h.screenshot("HardwarePlanCard-apple-open" + look.suffix());

            // The fix button asks the hub to raise the limit: one password prompt.
            QQuickItem* fix = test::visibleNamed(h.root(), "fix-2").value(0);
            ASSERT_NE(fix, nullptr);
            QMetaObject::invokeMethod(fix, "clicked");
            ASSERT_EQ(v.runner.adminCalls.size(), 1u) << v.hub().messageText().toStdString();
            // The limit is given in megabytes: 12 GB × 1024 = 12288.
            EXPECT_EQ(v.runner.adminCalls[0], QStringList{"/usr/sbin/sysctl iogpu.wired_limit_mb=12288"});
        },
        {{"hasGPUSwitch", false}});
}

TEST(VRAMModelCardsViews, HardwarePlanIntelWithVRAM) {
    everyLook(
        "models/HardwarePlanCard.qml", "intel", [] { return std::make_unique<CardsHub>(Machine::intelVRAM); },
        [](CardsHub&, test::ViewHarness& h, const Look& look) {
            // The processor's name is shortened for the card: the trademark-free core name stays
            // and "CPU @ 2.60GHz" style clock text goes.
            for (const char* text : {"Has VRAM", "Intel Core i7-9750H · 6 cores", "32 GB",
                                     "Radeon Pro 5500M (4 GB VRAM), Intel UHD Graphics 630 (shares RAM)",
                                     "Up to ~27B (Q4) on the CPU"})
                EXPECT_TRUE(shown(h, QString::fromUtf8(text))) << text;
            // Nothing is left for the user to do on this machine, so no fix button is due.
            EXPECT_EQ(h.root()->property("presenter").value<QObject*>()->property("openItems").toList().size(), 0);
            h.root()->setProperty("showPlan", true);
            ASSERT_TRUE(test::waitUntil(
                [&] { return shown(h, "Video, 3D and games use the Radeon Pro 5500M (4 GB VRAM)."); }));
            test::settleFrame(h);
            EXPECT_TRUE(shown(h, "AI runs on all 6 CPU cores (Intel Macs can't use AMD graphics for AI)."));
            EXPECT_TRUE(shown(h, "Ollama is tuned for the CPU."));
            h.screenshot("HardwarePlanCard-intel-open" + look.suffix());
        },
        {{"hasGPUSwitch", false}});
}

// In Geek mode the VRAM tab places the plan after the routine card and before the GPU
// cards, and the models section after the GPU cards and before the apps; Simple mode
// shows neither.
TEST(VRAMModelCardsViews, PlacedInTheVRAMTab) {
    for (const Look& look : kLooks) {
        SCOPED_TRACE(look.suffix().toStdString());
        // Declared before the harness for the same reason as in everyLook; the loop is written out
        // because the tab takes other properties.
        CardsHub v;
        v.sevenModels();
        AppStorage::shared().setGeekMode(look.geek);
        test::ViewHarness::setDark(look.dark);
        test::ViewHarness h;
        v.expose(h);
        ASSERT_NE(h.load("VRAMPanel.qml", {{"model", QVariant::fromValue<QObject*>(v.model.get())},
                                           {"hasGPUSwitch", false}},
                         QSize(356, 900)),
                  nullptr)
            << joined(h.warnings());
        v.waitScan();
        test::settleFrame(h);
        QQuickItem* plan = h.findText("This Mac");
        QQuickItem* models = h.findText("Your models");
        EXPECT_EQ(plan != nullptr, look.geek);
        EXPECT_EQ(models != nullptr, look.geek);
        h.screenshot("VRAMPanel-cards" + look.suffix());
        // The checks above don't stop the test on failure, so the pointers are tested again before
        // use.
        if (look.geek && plan && models) {
            // The items have different parents, so their positions compare only in scene
            // coordinates.
            auto y = [](QQuickItem* item) { return item->mapToScene({0, 0}).y(); };
            QQuickItem* gpuCards = h.findObject("gpuCards");
            QQuickItem* apps = h.findText("Apps using the GPU");
            EXPECT_LT(y(plan), y(gpuCards));
            EXPECT_LT(y(gpuCards), y(models));
            EXPECT_LT(y(models), y(apps));
            // The section in the picture: the tab's scrolling part is moved to it.
            auto* flick = h.findObject("vramScroll")->property("contentItem").value<QQuickItem*>();
            auto* content = flick->property("contentItem").value<QQuickItem*>();
            // contentY counts from the top of the scrolled content, so the heading is mapped into
            // that item and not the window. The 20 points leave a margin above it.
            flick->setProperty("contentY", models->mapToItem(content, QPointF(0, 0)).y() - 20);
            test::settleFrame(h);
            h.screenshot("VRAMPanel-cards-models" + look.suffix());
        }
        EXPECT_TRUE(h.warnings().isEmpty()) << joined(h.warnings());
    }
    test::ViewHarness::setDark(false);
}
