/*
 * Loads the model cards from QML into a test harness and checks the texts, visibility and enabled
 * states they show for a loaded, an idle and a stopped scene. A SceneHub supplies the objects
 * behind the cards, its props go into the load, and settleFrame runs before the results are read.
 * Geek mode and the dark look are set through static calls rather than on the harness, so a test
 * that depends on them sets them before loading. Each test also requires that loading and using
 * the cards leaves no QML warnings.
 */
#include "ViewLooks.h"
#include "ModelScenes.h"
#include "ui/AppStorage.h"
#include "support/TestText.h"

#include <QImage>
#include <QQmlContext>
#include <QSemaphore>
#include <gtest/gtest.h>

using namespace tavimo;
using test::kLooks;
using test::Look;
using test::Scene;
using test::SceneHub;
using test::sceneName;

namespace {

bool shown(const test::ViewHarness& h, const QString& text) { return h.findText(text) != nullptr; }

// Runs `body` for each scene in Simple and Geek mode, light and dark.
template <class Body>
void everywhere(const QString& file, QVariantMap extra, Body body) {
    for (const Scene scene : {Scene::loaded, Scene::idle, Scene::stopped})
        for (const Look& look : kLooks) {
            // The same body runs for every combination, so a failure inside it needs the scene and
            // look to be traceable.
            SCOPED_TRACE(QStringLiteral("%1%2").arg(sceneName(scene), look.suffix()).toStdString());
            // Declared before the harness and so destroyed after it: the view goes first, then the
            // objects its properties refer to.
            SceneHub v(scene);
            AppStorage::shared().setGeekMode(look.geek);
            test::ViewHarness::setDark(look.dark);
            test::ViewHarness h;
            // A failed ASSERT returns from this function, so the remaining scenes and looks of
            // that card are not run.
            ASSERT_NE(h.load(file, v.props(extra), QSize(372, 640)), nullptr) << joined(h.warnings());
            test::settleFrame(h);
            body(v, h, scene);
            // The picture is named after the bare file: "models/OllamaCard.qml" gives
            // "OllamaCard", then a dash, the scene and the look's suffix.
            const QString name = file.section('/', -1).section('.', 0, 0) + "-" + sceneName(scene) + look.suffix();
            EXPECT_FALSE(QImage(h.screenshot(name)).isNull());
            // Checked last, so that warnings raised by the body's own actions count too.
            EXPECT_TRUE(h.warnings().isEmpty()) << joined(h.warnings());
        }
}

} // namespace

TEST(ModelCardsViews, OllamaCard) {
    everywhere("models/OllamaCard.qml", {{"showSettings", true}}, [](SceneHub& v, test::ViewHarness& h, Scene scene) {
        EXPECT_TRUE(shown(h, "Ollama"));
        EXPECT_TRUE(shown(h, scene == Scene::stopped ? "Not running" : "Running"));
        // Comparing with the scene checks both directions: the text must be there when stopped and
        // absent in the other two scenes.
        EXPECT_EQ(shown(h, "Ollama isn't running."), scene == Scene::stopped);
        EXPECT_EQ(shown(h, "No model loaded."), scene == Scene::idle);
        EXPECT_EQ(h.findObject("speedTest")->isVisible(), scene != Scene::stopped);
        EXPECT_EQ(shown(h, "Tokens per second."), scene == Scene::idle);
        if (scene == Scene::loaded) {
            EXPECT_TRUE(shown(h, "llama3.1:8b"));
            EXPECT_TRUE(shown(h, "5.0 GB · Q4_K_M"));
            EXPECT_TRUE(shown(h, "62% GPU · 38% CPU"));
            EXPECT_TRUE(shown(h, "Unloads in 2 min"));
            EXPECT_TRUE(shown(h, "46.2 tokens/s"));
            // 46.2 / 40.0 is 1.155, a gain of 15.5 %, which the card shows rounded as 16.
            EXPECT_TRUE(shown(h, "Without Boost 40.0 · with Boost 46.2 (+16%)"));
        }
        EXPECT_TRUE(shown(h, "Speed settings"));
        EXPECT_TRUE(shown(h, "0 on"));
        EXPECT_TRUE(shown(h, "Keep model loaded"));
        EXPECT_TRUE(shown(h, "Smaller working memory"));
        EXPECT_TRUE(shown(h, "These settings last until the Mac restarts. Tavimo puts them back when it opens."));
        EXPECT_FALSE(h.findObject("apply")->isEnabled()) << "nothing edited";
        (void)v;
    });
}

TEST(ModelCardsViews, OllamaCardEditsAndApplies) {
    SceneHub v(Scene::idle);
    AppStorage::shared().setGeekMode(true);
    test::ViewHarness h;
    ASSERT_NE(h.load("models/OllamaCard.qml", v.props(), QSize(372, 640)), nullptr) << joined(h.warnings());
    test::settleFrame(h);
    EXPECT_FALSE(h.findObject("keepAlive")->isVisible()) << "the settings start collapsed";
    h.root()->setProperty("showSettings", true);
    ASSERT_TRUE(test::waitUntil([&] { return h.findObject("keepAlive")->isVisible(); })) << "the group opens";
    test::settleFrame(h);
    // The presenter is reached through the card's property and called by name, so the test needs
    // only its meta-object, not its type.
    QObject* p = h.root()->property("presenter").value<QObject*>();
    // This one edit switches on flash attention as well, which is why the card counts "2 on" after
    // applying.
    QMetaObject::invokeMethod(p, "setSmallerCache", Q_ARG(bool, true));
    test::settleFrame(h);
    EXPECT_TRUE(h.findObject("flashAttention")->property("isOn").toBool()) << "coupled";
    EXPECT_TRUE(h.findObject("apply")->isEnabled());
    // The restart waits until the test has seen the button's running title.
    QSemaphore restart;
    // The semaphore starts at zero, so a restart waiting on it stays pending until release()
    // below. The gate must be set before the click, and waitApplied must return before this local
    // goes away.
    v.ollamaControl.gate = &restart;
    QMetaObject::invokeMethod(h.findObject("apply"), "clicked");
    test::settleFrame(h);
    EXPECT_TRUE(shown(h, "Restarting…"));
    restart.release();
    v.waitApplied();
    test::settleFrame(h);
    EXPECT_TRUE(shown(h, "Ollama restarted with the new settings."));
    EXPECT_TRUE(shown(h, "2 on"));
    EXPECT_EQ(v.ollamaControl.restarts, 1);
    h.screenshot("OllamaCard-applied-geek-light");
    EXPECT_TRUE(h.warnings().isEmpty()) << joined(h.warnings());
}

TEST(ModelCardsViews, SharedMemoryCard) {
    everywhere("models/SharedMemoryCard.qml", {}, [](SceneHub& v, test::ViewHarness& h, Scene scene) {
        EXPECT_TRUE(shown(h, "No VRAM – using RAM, CPU and GPU"));
        // Free memory reads the same in all scenes; only the suggested model size changes, 10 GB
        // when stopped and 9 GB otherwise.
        EXPECT_TRUE(shown(h, "6.0 GB of RAM free now – models up to about " +
                                 QString(scene == Scene::stopped ? "10" : "9") + " GB run well on this Mac."));
        EXPECT_TRUE(shown(h, "Ollama isn't tuned for shared memory yet."));
        EXPECT_EQ(h.findObject("tuningButton")->isEnabled(), scene != Scene::stopped);
        if (scene == Scene::stopped) {
            EXPECT_TRUE(shown(h, "AI runs on the CPU here. Boost gives it all 8 cores and top priority."));
            EXPECT_FALSE(h.findObject("modelRow")->isVisible()) << "no Preload while the server is down";
        } else {
            EXPECT_TRUE(shown(h, "The GPU can use up to 11 GB of RAM"));
            EXPECT_TRUE(shown(h, "Raise to 12 GB"));
        }
        if (scene == Scene::idle) {
            EXPECT_TRUE(shown(h, "llama3.1:8b isn't loaded."));
            EXPECT_TRUE(shown(h, "Preload"));
        }
        EXPECT_EQ(shown(h, "Idle apps holding memory"), scene == Scene::loaded);
        if (scene == Scene::loaded) {
            EXPECT_TRUE(shown(h, "llama3.1:8b is in memory, 62% on the GPU – answers start right away."));
            EXPECT_TRUE(shown(h, "1.5 GB"));
            EXPECT_TRUE(shown(h, "Quit"));
            // Checked before askQuit, so that finding the text afterwards proves the call brought
            // up the confirmation.
            EXPECT_FALSE(shown(h, "Quit now"));
            QObject* p = h.root()->property("presenter").value<QObject*>();
            // 41 picks one of the listed apps; only that row changes to "Quit now" and "Cancel".
            QMetaObject::invokeMethod(p, "askQuit", Q_ARG(int, 41));
            test::settleFrame(h);
            EXPECT_TRUE(shown(h, "Quit now"));
            EXPECT_TRUE(shown(h, "Cancel"));
            EXPECT_TRUE(shown(h, "Quit")) << "the other row keeps its Quit";
        }
        (void)v;
    });
}

TEST(ModelCardsViews, CardsLoadByNameBeforeTheHubIsSet) {
    SceneHub v(Scene::idle);
    for (const char* file : {"models/OllamaCard.qml", "models/SharedMemoryCard.qml"}) {
        test::ViewHarness h;
        // Only the client is passed at first. The card has to load without its model and fill in
        // once the property is set below.
        QQuickItem* card = h.load(file, {{"ollama", QVariant::fromValue<QObject*>(v.ollama.get())}}, QSize(372, 640));
        ASSERT_NE(card, nullptr) << joined(h.warnings());
        test::settleFrame(h);
        card->setProperty("model", QVariant::fromValue<QObject*>(v.model.get()));
        test::settleFrame(h);
        // Going through std::string compares the characters; two const char pointers would compare
        // addresses.
        EXPECT_TRUE(shown(h, file == std::string("models/OllamaCard.qml") ? "Running" : "Preload")) << file;
        EXPECT_TRUE(h.warnings().isEmpty()) << file << joined(h.warnings());
    }
}

// In the Boost tab (Geek mode; the slots themselves are tested with the tab) the
// shared memory card sits above the Ollama card, and both show the panel's client.
TEST(ModelCardsViews, BoostTabOrderAndClient) {
    for (const bool dark : {false, true}) {
        SceneHub v(Scene::loaded);
        AppStorage::shared().setGeekMode(true);
        test::ViewHarness::setDark(dark);
        test::ViewHarness h;
        // Set before the load, so the name already resolves while the panel's bindings are first
        // evaluated.
        h.engine().rootContext()->setContextProperty("ollamaClient", v.ollama.get());
        ASSERT_NE(h.load("AIPanel.qml", v.props(), QSize(400, 760)), nullptr) << joined(h.warnings());
        test::settleFrame(h);
        QQuickItem* shared = h.findText("No VRAM – using RAM, CPU and GPU");
        QQuickItem* ollama = h.findText("Speed settings");
        ASSERT_NE(shared, nullptr);
        ASSERT_NE(ollama, nullptr);
        // Both positions are mapped to the scene because each item's own y is relative to its
        // parent. Scene y grows downwards, so the smaller value is higher up.
        EXPECT_LT(shared->mapToScene({0, 0}).y(), ollama->mapToScene({0, 0}).y()) << "shared memory card first";
        EXPECT_TRUE(shown(h, "Without Boost 40.0 · with Boost 46.2 (+16%)")) << "the panel's client";
        // The picture shows the two cards: the tab's scrolling part is moved to them.
        auto* flick = h.findObject("boostScroll")->property("contentItem").value<QQuickItem*>();
        ASSERT_NE(flick, nullptr);
        auto* content = flick->property("contentItem").value<QQuickItem*>();
        // The card's y inside the scrolled content is the offset that would put it at the top
        // edge; 30 less leaves a margin, so a card at 500 scrolls to 470.
        flick->setProperty("contentY", shared->mapToItem(content, QPointF(0, 0)).y() - 30);
        test::settleFrame(h);
        h.screenshot(QStringLiteral("AIPanel-model-cards-geek-") + (dark ? "dark" : "light"));
        EXPECT_TRUE(h.warnings().isEmpty()) << joined(h.warnings());
    }
}
