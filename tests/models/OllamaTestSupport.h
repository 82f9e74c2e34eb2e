#pragma once

#include "support/FakeOllamaServer.h"
#include "support/FakeOllamaServerControl.h"
#include "support/OllamaTestConfig.h"
#include "support/WaitUntil.h"
#include "support/TempDir.h"
#include "models/Ollama.h"
#include "platform/Defaults.h"

#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace tavimo::test {

// The server's paths the client asks.
inline const QString psPath = QStringLiteral("/api/ps");
inline const QString tagsPath = QStringLiteral("/api/tags");
inline const QString generatePath = QStringLiteral("/api/generate");

// A client wired to a fake server, a scratch defaults store and a fake server control.
// Time-outs are long unless a test shortens one, so only the one under test can fire.
class OllamaFixture : public ::testing::Test {
protected:
    void SetUp() override {
        defaults = std::make_unique<Defaults>(temp.file(QStringLiteral("defaults.ini")));
        http.answer(psPath, 200, R"({"models":[]})");
        http.answer(tagsPath, 200, R"({"models":[]})");
        http.answer(generatePath, 200, R"({"done":true})");
    }

    Ollama::Config config() const {
        return ollamaTestConfig(http);
    }

    // Creates the client and lets its first poll finish.
    Ollama& make(const Ollama::Config& c) {
        client = std::make_unique<Ollama>(c, defaults.get(), &control);
        EXPECT_TRUE(waitUntil([&] { return !client->isPolling(); }));
        return *client;
    }
    Ollama& make() { return make(config()); }

    // One poll, waited for until its answer has been applied.
    void pollAndWait() {
        client->pollLoaded();
        ASSERT_TRUE(waitUntil([&] { return !client->isPolling(); }));
    }

    // Waits for the answer to `count` requests to `path` and one more turn of the loop.
    void waitForRequests(const QString& path, int count) {
        ASSERT_TRUE(waitUntil([&] { return http.countTo(path) >= count; }));
    }

    TempDir temp;
    std::unique_ptr<Defaults> defaults;
    FakeOllamaServer http;
    FakeOllamaServerControl control;
    std::unique_ptr<Ollama> client;
};

} // namespace tavimo::test
