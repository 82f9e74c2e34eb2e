/*
 * Renders the boost views from their QML files against a real AppModel and checks their texts,
 * button states and screenshots. SceneFixture puts the model into one of three states,
 * everywhere() crosses those with Simple or Geek mode and light or dark, and loadClean() loads a
 * view and rejects QML warnings. Defaults, MacLearning and AppStorage are shared objects, so the
 * fixture fills them at the start and clears them in its destructor.
 */
#include "ViewHarness.h"
#include "support/AppModelFixture.h"
#include "support/TestText.h"
#include "ui/AppStorage.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace tavimo;

namespace {

enum class Scene { idle, boosted, away };

const char* sceneName(Scene s) { return s == Scene::idle ? "idle" : s == Scene::boosted ? "boosted" : "away"; }

// A hub in one of three states: nothing boosted; a manual boost of an AI app with
// its step lines and a day of numbers; away mode for that app.
struct SceneFixture {
    // Declared before model because members are built in this order: make() needs f, and on
    // destruction the model goes first.
    test::AppModelFixture f;
    std::unique_ptr<AppModel> model = f.make();

    // Scenes build on each other: idle stops after the shared setup, boosted adds a running boost
    // with its log and numbers, and away adds its own fields to that.
    explicit SceneFixture(Scene scene) {
        Defaults::setShared(&f.defaults);
        MacLearning::shared().reset();
        for (int i = 0; i < 3; ++i) MacLearning::shared().noteBoost(QStringLiteral("ollama"));
        MacLearning::shared().noteBoost(QStringLiteral("Blender"));
        MacLearning::shared().rememberWorkload(QStringLiteral("ollama"), WorkloadChoice::gpu);
        // These loads feed the away figures: 61.6 and the 22 of process 501 make 83.6, shown as
        // 84%, and the system's 91 less 83.6 leaves 7.4, shown as 7%. Changing one of them changes
        // the texts BoostControl expects.
        model->setProcesses({{500, QStringLiteral("ollama"), 61.6, 1}, {501, QStringLiteral("ollama_llama_server"), 22, 500}});
        model->setAiTargetPID(500);
        model->setLastUserAppPID(500);
        SystemSnapshot s;
        s.cpuPercent = 91;
        model->setSystem(s);
        model->log(QStringLiteral("wand.and.stars"), QStringLiteral("Autopilot on – watching for busy apps"));
        if (scene == Scene::idle) return;
        model->setAiActive(true);
        model->setBoostStarted(f.clock.now().addSecs(-95));
        model->setAiLog({QStringLiteral("✓ App set to top CPU priority"), QStringLiteral("✓ Freed cached memory"),
                         QStringLiteral("⚠︎ Low Power Mode not available on this system")});
        AutopilotStats stats = model->stats();
        stats.boosts = 2;
        // The card adds the boost still running, 95 seconds old: 700 + 95 = 795 seconds, or 13.25
        // minutes, hence "13 min"; 700 alone would be under 12.
        stats.boostedSeconds = 700;
        stats.appsHeldBack = 1;
        model->setStats(stats);
        model->log(QStringLiteral("bolt.fill"), QStringLiteral("Full boost on for ollama"), ActivityEvent::Kind::boost);
        if (scene == Scene::away) {
            model->setAwayMode(true);
            model->setAwayStarted(f.clock.now().addSecs(-600));
            test::AppModelAccess::awayHeldCount(*model) = 1;  // Mail, in the background
        }
    }
    // Runs before the members are destroyed, so the shared pointer to f.defaults is dropped while
    // that object still exists. The resets keep Geek mode and learned apps out of later tests.
    ~SceneFixture() {
        MacLearning::shared().reset();
        AppStorage::shared().setGeekMode(false);
        Defaults::setShared(nullptr);
    }
    // The view gets a plain pointer and the fixture keeps ownership. A "model" key already in
    // `more` is overwritten.
    QVariantMap props(QVariantMap more = {}) const {
        more.insert(QStringLiteral("model"), QVariant::fromValue<QObject*>(model.get()));
        return more;
    }
};

QString suffix(Scene scene, bool geek, bool dark) {
    return QStringLiteral("-%1-%2-%3")
        .arg(QString::fromLatin1(sceneName(scene)), geek ? QStringLiteral("geek") : QStringLiteral("simple"),
             dark ? QStringLiteral("dark") : QStringLiteral("light"));
}

// Runs `body` for each scene in Simple and Geek mode, light and dark.
template <class Body>
void everywhere(Body body) {
    for (const Scene scene : {Scene::idle, Scene::boosted, Scene::away})
        for (const bool geek : {false, true})
            for (const bool dark : {false, true}) {
                // Built anew for each of the 3 × 2 × 2 = 12 combinations, so a model changed by
                // `body` does not reach the next one. The harness is declared later and so
                // destroyed first, before the model its view points to.
                SceneFixture v(scene);
                AppStorage::shared().setGeekMode(geek);
                test::ViewHarness::setDark(dark);
                test::ViewHarness h;
                body(v, h, scene, geek, suffix(scene, geek, dark));
            }
}

// ASSERT_NE needs a void function and returns only from this one, so callers test
// HasFatalFailure() before they look anything up. Warnings are read after settling, so those
// raised while the view settles count as well.
void loadClean(test::ViewHarness& h, const QString& file, const QVariantMap& properties, QSize size) {
    ASSERT_NE(h.load(file, properties, size), nullptr) << file.toStdString() << joined(h.warnings());
    h.settle();
    EXPECT_TRUE(h.warnings().isEmpty()) << file.toStdString() << joined(h.warnings());
}

bool shown(const test::ViewHarness& h, const char* text) { return h.findText(QString::fromUtf8(text)) != nullptr; }

} // namespace

TEST(BoostViews, BoostControl) {
    everywhere([](SceneFixture& v, test::ViewHarness& h, Scene scene, bool geek, const QString& name) {
        loadClean(h, QStringLiteral("BoostControl.qml"), v.props(), QSize(372, 10));
        // HasFatalFailure() covers the whole running test, so after one failed load the later
        // combinations also stop right here.
        if (HasFatalFailure()) return;
        if (scene == Scene::away) {
            EXPECT_TRUE(shown(h, "Boost On Away Mode"));
            EXPECT_TRUE(shown(h, "ollama"));
            EXPECT_TRUE(shown(h, "84% of the Mac"));
            EXPECT_TRUE(shown(h, "Everything else: 7%"));
            EXPECT_TRUE(shown(h, "10:00"));
            EXPECT_TRUE(shown(h, "Stop Boost On Away Mode"));
            EXPECT_FALSE(shown(h, "Turn off Boost"));
        } else {
            const bool on = scene == Scene::boosted;
            EXPECT_TRUE(shown(h, on ? "Turn off Boost" : "Turn on Boost"));
            EXPECT_EQ(shown(h, "Boost is on"), on);
            // The away button is in the tree in both modes, and only its visibility follows Geek
            // mode, so findObject() must return it in Simple mode too.
            EXPECT_EQ(h.findObject(QStringLiteral("awayButton"))->isVisible(), geek);
            EXPECT_TRUE(h.findObject(QStringLiteral("boostButton"))->isEnabled());
        }
        EXPECT_FALSE(QImage(h.screenshot(QStringLiteral("BoostControl") + name)).isNull());
    });
}

TEST(BoostViews, BoostControlFollowsTheHub) {
    SceneFixture v(Scene::idle);
    AppStorage::shared().setGeekMode(true);
    test::ViewHarness h;
    loadClean(h, QStringLiteral("BoostControl.qml"), v.props(), QSize(372, 10));
    v.model->setAutoBoostPID(500);
    h.settle();
    EXPECT_TRUE(shown(h, "Autopilot boosting ollama"));
    EXPECT_TRUE(shown(h, "Full boost"));
    v.model->setAutoBoostPID(std::nullopt);
    v.model->setAutoBoostPaused(true);
    h.settle();
    EXPECT_TRUE(shown(h, "Autopilot paused"));
    // Emits the button's signal by name, without a mouse event; its handler has to clear the pause
    // in the model.
    QMetaObject::invokeMethod(h.findObject(QStringLiteral("statusButton")), "clicked");
    EXPECT_FALSE(v.model->autoBoostPaused()) << "Resume";
    h.screenshot(QStringLiteral("BoostControl-resumed-geek-light"));
    EXPECT_TRUE(h.warnings().isEmpty()) << joined(h.warnings());
}

TEST(BoostViews, StepListAndTips) {
    everywhere([](SceneFixture& v, test::ViewHarness& h, Scene scene, bool, const QString& name) {
        if (scene == Scene::idle) v.model->setAiLog({QStringLiteral("✓ Back to normal priority")});
        loadClean(h, QStringLiteral("BoostStepList.qml"), v.props({{QStringLiteral("expanded"), true}}), QSize(372, 10));
        if (HasFatalFailure()) return;
        // The fixture's three lines hold two with ✓ and one with ⚠︎, which is the 1 skipped.
        EXPECT_TRUE(shown(h, scene == Scene::idle ? "Back to normal" : "Done, with 1 skipped"));
        EXPECT_TRUE(shown(h, scene == Scene::idle ? "✓ Back to normal priority" : "✓ Freed cached memory"));
        EXPECT_FALSE(QImage(h.screenshot(QStringLiteral("BoostStepList") + name)).isNull());

        test::ViewHarness tips;
        loadClean(tips, QStringLiteral("BoostTipsGroup.qml"), v.props({{QStringLiteral("expanded"), true}}), QSize(372, 10));
        if (HasFatalFailure()) return;
        EXPECT_TRUE(shown(tips, "Tips"));
        EXPECT_TRUE(shown(tips, "Keep models on the internal SSD. External drives are slower."));
        EXPECT_FALSE(QImage(tips.screenshot(QStringLiteral("BoostTips") + name)).isNull());
    });
}

TEST(BoostViews, AutopilotCard) {
    everywhere([](SceneFixture& v, test::ViewHarness& h, Scene scene, bool geek, const QString& name) {
        loadClean(h, QStringLiteral("AutopilotCard.qml"), v.props({{QStringLiteral("showActivity"), true}}), QSize(372, 10));
        if (HasFatalFailure()) return;
        EXPECT_TRUE(shown(h, "Autopilot"));
        const char* word = scene == Scene::idle ? "Watching" : scene == Scene::boosted ? "Full boost" : "Boost On Away Mode";
        EXPECT_TRUE(shown(h, word)) << word;
        EXPECT_EQ(shown(h, "Today: 2 boosts · 13 min boosted · 1 app held back"), scene != Scene::idle);
        EXPECT_EQ(shown(h, "1:35"), scene != Scene::idle) << "the busy period's timer";
        EXPECT_TRUE(shown(h, "Learned on this Mac"));
        EXPECT_TRUE(shown(h, "Every restart"));
        EXPECT_EQ(shown(h, "Activity"), geek);
        EXPECT_EQ(shown(h, "Use my usual settings"), geek);
        EXPECT_EQ(shown(h, "Forget what it learned"), geek);
        // The Now line in every mode while the boost runs alone, the log's line in Geek mode.
        EXPECT_EQ(shown(h, "Full boost on for ollama"), scene == Scene::boosted || (geek && scene != Scene::idle));
        EXPECT_EQ(shown(h, "Away mode: ollama gets about 90% of the Mac"), scene == Scene::away);
        EXPECT_FALSE(QImage(h.screenshot(QStringLiteral("AutopilotCard") + name)).isNull());
    });
}
