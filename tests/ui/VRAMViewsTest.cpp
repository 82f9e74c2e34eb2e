/*
 * Loads the VRAM tab's QML in a real window, alone or inside the menu-bar panel and the main
 * window, and checks what is on screen. A VRAMScene prepares the hub and the shared defaults for
 * one situation; a ViewHarness then loads the view, lets it settle and searches its visible items
 * by text or object name. The palette, geek mode and context properties are set before the load.
 * The scene is declared before the harness, because the loaded view points into the scene and has
 * to go first.
 */
#include "ViewHarness.h"
#include "ViewLooks.h"
#include "models/ModelLibrary.h"
#include "network/NetworkMonitor.h"
#include "support/AppModelFixture.h"
#include "support/TempDir.h"
#include "support/TestText.h"
#include "ui/AppStorage.h"
#include "ui/PanelComponents.h"

#include <QImage>
#include <QQmlContext>
#include <QQuickWindow>
#include <gtest/gtest.h>

using namespace tavimo;
using test::kLooks;
using test::Look;

namespace {

constexpr std::uint64_t kViewsGiB = 1ull << 30;

enum class Scene { before, none, busy, settings };
// The name goes into the trace and into the screenshot's file name. Anything not tested for falls
// through to "settings", so a new scene needs a branch here or its pictures overwrite those of
// that scene.
const char* sceneName(Scene s) {
    return s == Scene::before ? "before" : s == Scene::none ? "none" : s == Scene::busy ? "busy" : "settings";
}

// Before the first GPU sample (a hub not yet ticked); a machine whose first sample found
// no GPU; a GPU sharing the memory and one with its VRAM above 0.85 with three apps on
// them; a dual-GPU Apple-silicon machine (two pickers).
struct VRAMScene {
    // The model is made from the fixture, and the library takes the fixture's client and the path
    // of the temporary home, so both of those are declared ahead of what uses them and are
    // destroyed after it.
    test::AppModelFixture f;
    std::unique_ptr<AppModel> model;
    // Geek mode's model cards read the fixture's server and an empty home.
    test::TempDir home;
    ModelLibrary library{home.path(), f.ollama.get()};

    explicit VRAMScene(Scene scene) {
        Defaults::setShared(&f.defaults);
        // These values are in the fixture before the hub is made from it. Mode 2 is Automatic, and
        // a limit of 10240 MB on 64 GB falls in the class of the "48 GB" segment; EveryLook
        // expects both in the pickers.
        if (scene == Scene::settings) {
            f.hardware.memory = 64 * kViewsGiB;
            f.hardware.appleSilicon = true;
            f.gpuSettings.switchMode = 2;
            f.gpuSettings.limitMB = 10240;
        }
        // Built straight from the setup instead of through make(), whose hub has already sampled
        // its GPUs, as NoGPUFoundLeavesNothingEmpty asserts. Returning here keeps GPUs and clients
        // out of it.
        if (scene == Scene::before) {
            model = std::make_unique<AppModel>(f.setup());
            return;
        }
        model = f.make();
        if (scene == Scene::none) return;
        // The busy and settings scenes both get these GPUs and apps. The first card has 3.8
        // billion of 4 GiB in use, about 0.885, so its bar is red; the second reports no total and
        // so counts as sharing the memory.
        model->setGpus({GPUInfo{1, QStringLiteral("Radeon Pro 5500M"), 3'800'000'000, 4 * kViewsGiB, 36.5},
                        GPUInfo{2, QStringLiteral("Intel UHD Graphics 630"), 5 * kViewsGiB / 2, std::nullopt, 12.0}});
        f.apps.running[11] = RunningApp{11, true, QStringLiteral("org.blender"), QStringLiteral("Blender")};
        f.apps.running[12] = RunningApp{12, true, QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox")};
        f.apps.running[13] = RunningApp{13, true, QStringLiteral("org.kde.kdenlive"), QStringLiteral("Kdenlive")};
        model->setGpuClients({{11, "blender", 36.5}, {12, "firefox", 4.2}, {13, "kdenlive", std::nullopt}});
        model->setAiTargetPID(11);
    }
    // Runs before the members are destroyed, so the shared defaults stop pointing at the fixture
    // while it still exists. Being a destructor, it also puts geek mode back when a failed ASSERT
    // leaves the test early.
    ~VRAMScene() {
        AppStorage::shared().setGeekMode(false);
        Defaults::setShared(nullptr);
    }
    // Call it before load(), so that the names exist when the view's bindings first run. A context
    // property does not own its object; the client and the library stay with the scene.
    void expose(test::ViewHarness& h) {
        h.engine().rootContext()->setContextProperty(QStringLiteral("ollamaClient"), f.ollama.get());
        h.engine().rootContext()->setContextProperty(QStringLiteral("modelLibrary"), &library);
    }
    // The switch is passed only for the settings scene; without it the graphics picker would stay
    // hidden whatever the mode.
    QVariantMap props(Scene scene) const {
        QVariantMap p{{QStringLiteral("model"), QVariant::fromValue<QObject*>(model.get())}};
        if (scene == Scene::settings) p.insert(QStringLiteral("hasGPUSwitch"), true);
        return p;
    }
};

// Matches the whole text of an item, not a part of it, and skips hidden items with all they hold,
// so false can also mean that the text sits in a closed section.
bool shown(const test::ViewHarness& h, const char* text) { return h.findText(QString::fromUtf8(text)) != nullptr; }
// The shown item of that name: a list that changed leaves its old rows until they are deleted.
QQuickItem* shownIn(QQuickItem* item, const QString& name) {
    if (!item->isVisible()) return nullptr;
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = shownIn(child, name)) return found;
    return nullptr;
}
// The view must be loaded: shownIn reads the root without a null check, unlike the harness's
// findObject, which in turn may return a hidden item.
QQuickItem* shownObject(const test::ViewHarness& h, const char* name) { return shownIn(h.root(), QString::fromUtf8(name)); }
bool visible(const test::ViewHarness& h, const char* name) { return shownObject(h, name) != nullptr; }

} // namespace

TEST(VRAMViews, EveryLook) {
    for (const Scene scene : {Scene::before, Scene::none, Scene::busy, Scene::settings})
        for (const Look& look : kLooks) {
            SCOPED_TRACE(QStringLiteral("%1%2").arg(sceneName(scene), look.suffix()).toStdString());
            VRAMScene v(scene);
            // Set anew for each look, since the previous scene's destructor turned geek mode off.
            AppStorage::shared().setGeekMode(look.geek);
            // The palette comes before load(), which takes the window's background colour from it.
            test::ViewHarness::setDark(look.dark);
            test::ViewHarness h;
            v.expose(h);
            ASSERT_NE(h.load(QStringLiteral("VRAMPanel.qml"), v.props(scene), QSize(356, 900)), nullptr)
                << joined(h.warnings());
            QObject* p = h.root()->property("presenter").value<QObject*>();
            // Opens the confirmation for Firefox, so its row shows the confirm and keep buttons
            // instead of Quit while the other rows stay as they were.
            if (scene == Scene::busy) QMetaObject::invokeMethod(p, "askQuit", Q_ARG(int, 12));
            // The tips' texts checked below are found only once the tips are open.
            if (scene == Scene::settings) h.root()->setProperty("showTips", true);
            test::settleFrame(h);

            // Read and found nothing: one line says so, and no list of apps using it.
            EXPECT_EQ(shown(h, "Apps using the GPU"), scene != Scene::none);
            EXPECT_EQ(shown(h, "Reading graphics memory…"), scene == Scene::before);
            EXPECT_EQ(shown(h, "No graphics card found."), scene == Scene::none);
            const bool noGPU = scene == Scene::before || scene == Scene::none;
            if (scene == Scene::before) {
                // The number beside the list's heading: no apps yet, against "3" in the scenes
                // that have clients.
                EXPECT_TRUE(shown(h, "0"));
            }
            if (scene == Scene::none) {
                // Nor a placeholder for the hardware plan's "Graphics" line.
                EXPECT_FALSE(shown(h, "Reading…"));
            }
            if (!noGPU) {
                // The texts come from the scene's numbers: 36.5 rounds to 37%, 4.2 to 4%, and 4
                // GiB less 3.8 billion bytes leaves 472 MB. Kdenlive has no share, so only its
                // name is looked for.
                for (const char* text : {"Radeon Pro 5500M", "37% busy", "3.5 GB of 4.0 GB VRAM used", "472 MB free",
                                         "Intel UHD Graphics 630", "12% busy", "Shares the Mac's memory · 2.5 GB",
                                         "Blender", "boosted", "Firefox", "4%", "Kdenlive", "3"})
                    EXPECT_TRUE(shown(h, text)) << text;
            }
            if (scene == Scene::busy) {
                EXPECT_TRUE(visible(h, "quit-11"));
                EXPECT_FALSE(visible(h, "quit-12")) << "the confirming row";
                EXPECT_TRUE(visible(h, "confirmQuit-12"));
                EXPECT_TRUE(visible(h, "keepOpen-12"));
                EXPECT_FALSE(visible(h, "confirmQuit-11"));
            }
            const bool settings = scene == Scene::settings && look.geek;
            EXPECT_EQ(visible(h, "gpuSettings"), settings);
            EXPECT_EQ(visible(h, "vramTips"), look.geek);
            if (settings) {
                EXPECT_TRUE(shown(h, "GPU settings"));
                EXPECT_TRUE(visible(h, "graphicsPicker"));
                EXPECT_EQ(h.findObject(QStringLiteral("graphicsPicker"))->property("currentIndex"), 0) << "Automatic";
                EXPECT_TRUE(visible(h, "memoryPicker"));
                EXPECT_EQ(h.findObject(QStringLiteral("memoryPicker"))->property("currentIndex"), 1) << "48 GB";
                // Both tips appear together, because this machine has a card with 4 GB of its own
                // and is also Apple silicon.
                for (const char* text : {"Automatic", "Discrete", "Built-in", "GPU memory", "macOS default", "48 GB",
                                         "56 GB", "4 GB of VRAM fits models under about 3.2 GB.",
                                         "On Apple Silicon, freeing RAM frees room for the GPU."})
                    EXPECT_TRUE(shown(h, text)) << text;
            }
            const QString name = QStringLiteral("VRAMPanel-%1%2").arg(sceneName(scene), look.suffix());
            // screenshot() returns the path whether or not the picture was saved, so reading the
            // file back is the real check.
            EXPECT_FALSE(QImage(h.screenshot(name)).isNull());
            // The rest of the tab, scrolled to its end.
            QObject* flick = h.findObject(QStringLiteral("vramScroll"))->property("contentItem").value<QObject*>();
            // The furthest the content can scroll: its height less that of the viewport. When
            // everything fits this is zero or less, and a second picture would show nothing new.
            const qreal end = flick->property("contentHeight").toReal() - flick->property("height").toReal();
            if (end > 0) {
                flick->setProperty("contentY", end);
                test::settleFrame(h);
                EXPECT_FALSE(QImage(h.screenshot(name + "-end")).isNull());
            }
            // Checked last, so it also catches what settling reports, such as a frame that never
            // came or a height that never held still.
            EXPECT_TRUE(h.warnings().isEmpty()) << joined(h.warnings());
        }
    // The palette belongs to the application and no destructor restores it, so a dark one would
    // carry over into the next test.
    test::ViewHarness::setDark(false);
}

// The tab reads the settings again when it comes on screen, and a confirmed Quit asks
// the app once.
TEST(VRAMViews, RefreshesOnScreenAndQuitsOnTheSecondPress) {
    VRAMScene v(Scene::busy);
    // Changed after the constructor made the hub, so the 4096 expected below has to come from a
    // later read.
    v.f.gpuSettings.limitMB = 4096;
    test::ViewHarness h;
    ASSERT_NE(h.load(QStringLiteral("VRAMPanel.qml"), v.props(Scene::busy), QSize(356, 700)), nullptr);
    test::settleFrame(h);
    EXPECT_EQ(v.model->gpuWiredLimitMB(), 4096);
    ASSERT_TRUE(visible(h, "quit-13"));
    // Emits the button's signal directly, so no mouse position is involved. The frame after it
    // lets the rows be rebuilt and the old ones deleted before the next search.
    QMetaObject::invokeMethod(shownObject(h, "quit-13"), "clicked");
    test::settleFrame(h);
    EXPECT_TRUE(v.f.apps.quitRequests.empty());
    ASSERT_TRUE(visible(h, "confirmQuit-13"));
    QMetaObject::invokeMethod(shownObject(h, "confirmQuit-13"), "clicked");
    test::settleFrame(h);
    EXPECT_EQ(v.f.apps.quitRequests, std::vector<std::int32_t>{13});
    // The client list has not changed, so the row is still there, and its Quit button is back
    // because the confirmation has closed.
    EXPECT_TRUE(visible(h, "quit-13"));
    EXPECT_TRUE(h.warnings().isEmpty()) << joined(h.warnings());
}

// The menu-bar panel gives the tab its fitted height; the main window lets it fill.
TEST(VRAMViews, PanelHeightAndMainWindowFill) {
    VRAMScene v(Scene::busy);
    NetworkMonitor net{v.f.defaults, v.f.clock};
    // Tab 1 is the VRAM tab, in both the panel and the main window.
    v.model->setTabIndex(1);
    for (const char* file : {"MenuPanel.qml", "MainWindow.qml"}) {
        SCOPED_TRACE(file);
        test::ViewHarness h;
        h.engine().rootContext()->setContextProperty(QStringLiteral("appModel"), v.model.get());
        h.engine().rootContext()->setContextProperty(QStringLiteral("networkMonitor"), &net);
        // With no size given, the window starts at the view's own implicit size and no minimum
        // height is kept, so the heights below are the view's choice.
        ASSERT_NE(h.load(QString::fromUtf8(file)), nullptr) << joined(h.warnings());
        test::settleFrame(h);
        QQuickItem* scroll = h.findObject(QStringLiteral("vramScroll"));
        ASSERT_NE(scroll, nullptr) << "the VRAM tab is shown";
        if (QString::fromUtf8(file) == "MenuPanel.qml") {
            EXPECT_DOUBLE_EQ(scroll->height(), fittedPanelHeight(470, 300));
        } else {
            EXPECT_GT(scroll->height(), fittedPanelHeight(470, 300)) << "the tab takes the window's height";
        }
        EXPECT_TRUE(h.warnings().isEmpty()) << joined(h.warnings());
    }
}

// A machine whose first GPU read found none: in the menu-bar panel, in both modes and
// schemes, one line says so and the tab leaves no empty room: no shown section without
// height (which would double the stack's spacing) and no scroll area taller than what
// it holds.
TEST(VRAMViews, NoGPUFoundLeavesNothingEmpty) {
    for (const Look& look : kLooks) {
        SCOPED_TRACE(look.suffix().toStdString());
        VRAMScene v(Scene::none);
        NetworkMonitor net{v.f.defaults, v.f.clock};
        v.model->setTabIndex(1);
        AppStorage::shared().setGeekMode(look.geek);
        test::ViewHarness::setDark(look.dark);
        test::ViewHarness h;
        v.expose(h);
        h.engine().rootContext()->setContextProperty(QStringLiteral("appModel"), v.model.get());
        h.engine().rootContext()->setContextProperty(QStringLiteral("networkMonitor"), &net);
        ASSERT_NE(h.load(QStringLiteral("MenuPanel.qml")), nullptr) << joined(h.warnings());
        test::settleFrame(h);
        // Tells a machine without a GPU from one not yet sampled, which shows the "Reading
        // graphics memory…" line instead.
        ASSERT_TRUE(v.model->gpusSampled());
        EXPECT_TRUE(shown(h, "No graphics card found."));
        EXPECT_FALSE(shown(h, "Apps using the GPU"));
        QQuickItem* sections = shownObject(h, "vramSections");
        ASSERT_NE(sections, nullptr);
        int shownSections = 0;
        for (QQuickItem* child : sections->childItems()) {
            // Hidden sections may have no height, as they take no room; only a shown one would
            // leave a gap.
            if (!child->isVisible()) continue;
            ++shownSections;
            EXPECT_GT(child->height(), 0) << "an empty section: " << child->objectName().toStdString();
        }
        // Without this the loop above would pass with no section shown at all.
        EXPECT_GE(shownSections, 1);
        QQuickItem* scroll = shownObject(h, "vramScroll");
        ASSERT_NE(scroll, nullptr);
        EXPECT_NEAR(scroll->height(), std::min(sections->implicitHeight(), fittedPanelHeight(470, 300)), 0.5)
            << "the scroll area is as tall as what it holds, up to the panel's fitted height";
        // Geek mode also shows the tips here, so the tight bound holds for Simple mode alone.
        if (!look.geek) {
            EXPECT_LT(scroll->height(), 100) << "Simple mode holds little more than the line";
        }
        EXPECT_FALSE(QImage(h.screenshot(QStringLiteral("MenuPanel-vram-nogpu") + look.suffix())).isNull());
        EXPECT_TRUE(h.warnings().isEmpty()) << joined(h.warnings());
    }
    AppStorage::shared().setGeekMode(false);
    test::ViewHarness::setDark(false);
}
