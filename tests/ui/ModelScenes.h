/*
 * Puts fakes for a model hub and a local Ollama server into one of three fixed states for view
 * tests. The constructor sets hardware and memory first, then polls the fake server so that the
 * client learns its state from answers, as it would from a real one. The stopped and idle scenes
 * return early; the loaded scene goes on to two speed measurements.
 */
#pragma once

#include "app/ModelHub.h"
#include "support/TestText.h"
#include "ui/AppStorage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace tavimo::test {

inline constexpr qint64 kGB = 1'073'741'824;

enum class Scene { loaded, idle, stopped };
inline const char* sceneName(Scene s) { return s == Scene::loaded ? "loaded" : s == Scene::idle ? "idle" : "stopped"; }

// A hub and an Ollama client in one of three states: a model loaded and tested
// without and with Boost; the server running with nothing loaded; installed but
// not running. Idle apps hold memory in the first.
struct SceneHub : ModelHub {
    explicit SceneHub(Scene scene) {
        Defaults::setShared(&defaults);
        setHardware(16, scene != Scene::stopped);
        HardwareInfo info = hub().hardware();
        info.physicalCores = 8;
        hub().setHardware(info);
        SystemSnapshot s = SystemSnapshot::empty(16ull * kGB);
        s.memoryUsedBytes = 10ull * kGB;
        hub().setSystem(s);
        readSettings();
        install({{"llama3.1:8b", 5 * kGB, "8B", "Q4_K_M"}});
        if (scene == Scene::stopped) {
            ollamaServer.close();
            poll();
            return;
        }
        // 3.1 of the 5 GB are reported in video memory, so the model is only partly there, about
        // 62 percent. The expiry is taken from the fake clock, four minutes ahead.
        QJsonObject model{{"name", "llama3.1:8b"}, {"size", 5 * kGB}, {"size_vram", qint64(3.1 * double(kGB))},
                          {"expires_at", clock.now().addSecs(240).toString(Qt::ISODate)},
                          {"details", QJsonObject{{"quantization_level", "Q4_K_M"}}}};
        ollamaServer.answer("/api/ps", 200, QJsonDocument(QJsonObject{{"models", QJsonArray{model}}}).toJson());
        poll();
        if (scene == Scene::idle) {
            load({});  // the model seen last stays known
            return;
        }
        // Ollama gives durations in nanoseconds: 160 tokens in 4 s is 40 per second, and with
        // Boost 231 in 5 s is 46.2.
        measure(R"({"eval_count":160,"eval_duration":4000000000})", false);
        measure(R"({"eval_count":231,"eval_duration":5000000000})", true);
        hub().setIdleMemoryHogs({{41, "Photoshop", 3 * kGB / 2}, {42, "Mail", kGB / 2}});
    }
    ~SceneHub() {
        AppStorage::shared().setGeekMode(false);
        Defaults::setShared(nullptr);
    }

    // The answer must be in place before measureSpeed sends its request. The wait keeps the two
    // measurements from overlapping, and the active flag is cleared so that the scene ends
    // unboosted.
    void measure(const char* answer, bool boosted) {
        clock.advance(60);
        hub().setAiActive(boosted);
        ollamaServer.answer("/api/generate", 200, answer);
        ollama->measureSpeed(boosted);
        EXPECT_TRUE(waitUntil([&] { return !ollama->isMeasuring(); }));
        hub().setAiActive(false);
    }

    QVariantMap props(QVariantMap more = {}) {
        more.insert("model", QVariant::fromValue<QObject*>(model.get()));
        more.insert("ollama", QVariant::fromValue<QObject*>(ollama.get()));
        return more;
    }
};

} // namespace tavimo::test
