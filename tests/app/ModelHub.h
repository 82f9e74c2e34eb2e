#pragma once

#include "platform/linux/LinuxCommandTable.h"
#include "platform/macos/MacCommandTable.h"
#include "support/AppModelFixture.h"
#include "support/WaitUntil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace tavimo::test {

// A hub after its first tick whose fields the test sets, beside the fixture's Ollama
// client, which a fake server on 127.0.0.1 answers. The hub's commands go through
// the macOS table unless a test asks for the Linux one.
struct ModelHub : AppModelFixture {
    struct Loaded {
        QString name;
        qint64 size = 0;
        qint64 vram = 0;
    };

    macos::MacCommandTable macTable{runner};
    LinuxCommandTable linuxTable{[] { return std::nullopt; }};
    std::unique_ptr<AppModel> model;

    explicit ModelHub(bool linuxCommands = false) {
        processes.cores = 8;
        ollamaServer.answer(QStringLiteral("/api/generate"), 200, R"({"done":true})");
        AppModel::Setup s = setup();
        s.commands = linuxCommands ? static_cast<const CommandTable*>(&linuxTable) : &macTable;
        model = std::make_unique<AppModel>(std::move(s));
        model->tick();
        settle();
    }

    AppModel& hub() { return *model; }

    // Lets the client's outstanding poll finish.
    void settle() { EXPECT_TRUE(waitUntil([&] { return !ollama->isPolling(); })); }
    // The server reports these models loaded; one poll, waited for.
    void load(const QList<Loaded>& models) {
        QJsonArray list;
        for (const Loaded& m : models)
            list.append(QJsonObject{{"name", m.name}, {"size", m.size}, {"size_vram", m.vram}});
        ollamaServer.answer(QStringLiteral("/api/ps"), 200, QJsonDocument(QJsonObject{{"models", list}}).toJson());
        poll();
    }
    void poll() {
        settle();
        ollama->pollLoaded();
        settle();
    }
    // The server stops answering.
    void serverDown() {
        ollamaServer.answer(QStringLiteral("/api/ps"), 500, "");
        poll();
    }
    // The installed models: name, size in bytes, parameter text ("8B") and quantization.
    void install(const QList<std::tuple<QString, qint64, QString, QString>>& models) {
        QJsonArray list;
        for (const auto& [name, size, params, quant] : models) {
            QJsonObject details;
            if (!params.isEmpty()) details.insert("parameter_size", params);
            if (!quant.isEmpty()) details.insert("quantization_level", quant);
            list.append(QJsonObject{{"name", name}, {"size", size}, {"details", details}});
        }
        ollamaServer.answer(QStringLiteral("/api/tags"), 200, QJsonDocument(QJsonObject{{"models", list}}).toJson());
        const int before = ollamaServer.countTo(QStringLiteral("/api/tags"));
        ollama->fetchInstalled();
        EXPECT_TRUE(waitUntil([&] { return ollamaServer.countTo(QStringLiteral("/api/tags")) > before; }));
        EXPECT_TRUE(waitUntil([&] { return ollama->installedModels().size() == models.size(); }));
    }
    // The client reads the server's live settings.
    void readSettings() {
        ollama->restoreSavedSettings();
        EXPECT_TRUE(waitUntil([&] { return ollama->settingsLoaded(); }));
    }
    void waitApplied() { EXPECT_TRUE(waitUntil([&] { return !ollama->isApplying(); })); }

    void setHardware(double ramGB, bool appleSilicon) {
        HardwareInfo info = hub().hardware();
        info.ramGB = ramGB;
        info.isAppleSilicon = appleSilicon;
        hub().setHardware(info);
    }
    QStringList logTexts() const {
        QStringList texts;
        for (const ActivityEvent& e : model->activity()) texts << e.text;
        return texts;
    }
};

} // namespace tavimo::test
