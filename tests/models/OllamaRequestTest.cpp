/*
 * Checks the requests that make Ollama load, unload and reload a model: what is sent, when the
 * callback runs and with which result, and how a silent server is given up on. Each test scripts
 * the fake server's answer, starts an operation and runs the event loop until its result arrives,
 * then looks at the requests the server recorded. Loading and unloading share one path and differ
 * only in the body, so bodies and their order matter here. The time-out tests run one shared body
 * over a table of operations.
 */
#include "OllamaTestSupport.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QThread>

using namespace tavimo;
using namespace tavimo::test;

namespace {

// QJsonObject keeps its keys sorted, so the text is the same whatever order they are given in:
// keep_alive comes before model.
QByteArray compact(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

class OllamaRequests : public OllamaFixture {};

TEST_F(OllamaRequests, PreloadSendsOnlyTheModelNameAndCompletesOnTheMainThread) {
    Ollama& o = make();
    // Creating the client has already caused polls, so the test counts from here and expects
    // exactly one more.
    const int polls = http.countTo("/api/ps");
    std::optional<bool> result;
    bool onMain = false;
    o.preload("llama3", [&](bool ok) {
        result = ok;
        onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    EXPECT_TRUE(o.isPreloading());
    EXPECT_FALSE(result.has_value()) << "the answer comes later, never inside the call";
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    EXPECT_TRUE(onMain);
    EXPECT_FALSE(o.isPreloading());
    const auto sent = http.requestsTo(generatePath);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].body, R"({"model":"llama3"})");
    EXPECT_EQ(sent[0].headers.value("content-type"), "application/json");
    // The poll that follows brings the list of loaded models up to date after the load.
    ASSERT_TRUE(waitUntil([&] { return http.countTo("/api/ps") == polls + 1; })) << "polls after the answer";
}

TEST_F(OllamaRequests, ASecondPreloadWhileOneRunsGetsFalseAtOnceAndSendsNothing) {
    Ollama& o = make();
    // The late answer keeps the first preload running while the second is asked for.
    http.answer(generatePath, FakeOllamaServer::Answer{200, "{}", 200});
    std::optional<bool> first, second;
    o.preload("a", [&](bool ok) { first = ok; });
    // A refused preload calls back before it returns, unlike an accepted one, so a caller must be
    // ready for both.
    o.preload("b", [&](bool ok) { second = ok; });
    ASSERT_TRUE(second.has_value()) << "answered inside the call";
    EXPECT_FALSE(*second);
    ASSERT_TRUE(waitUntil([&] { return first.has_value(); }));
    EXPECT_TRUE(*first);
    ASSERT_EQ(http.countTo(generatePath), 1);
    EXPECT_EQ(http.requestsTo(generatePath)[0].json().value("model").toString(), "a");
}

TEST_F(OllamaRequests, AFailedPreloadReportsFalse) {
    Ollama& o = make();
    http.answer(generatePath, 500, R"({"error":"model not found"})");
    std::optional<bool> result;
    o.preload("missing", [&](bool ok) { result = ok; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
}

TEST_F(OllamaRequests, ReloadUnloadsThenPreloadsEvenWhenTheUnloadFailed) {
    Ollama& o = make();
    // Only the first request fails; the preload after it gets the server's usual answer. The
    // callback thus reports the preload, and the failed unload doesn't show in it.
    http.answerOnce(generatePath, {500, R"({"error":"busy"})"});
    std::optional<bool> result;
    o.reload("qwen2.5:7b", [&](bool ok) { result = ok; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    const auto sent = http.requestsTo(generatePath);
    // The order is fixed: the unload, with keep_alive 0, goes first, and the preload follows
    // without that key.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].body, R"({"keep_alive":0,"model":"qwen2.5:7b"})");
    EXPECT_EQ(sent[1].body, R"({"model":"qwen2.5:7b"})");
}

TEST_F(OllamaRequests, UnloadSendsKeepAliveZeroAndPollsWhateverTheAnswer) {
    Ollama& o = make();
    http.answer(generatePath, 404, "");
    const int polls = http.countTo("/api/ps");
    o.unload("phi3");
    // The poll goes out even after a 404, so the loaded list is read from the server and not
    // inferred from the unload's answer.
    ASSERT_TRUE(waitUntil([&] { return http.countTo("/api/ps") == polls + 1; }));
    const auto sent = http.requestsTo(generatePath);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].json(), (QJsonObject{{"model", "phi3"}, {"keep_alive", 0}}));
    // The line above compares values only; this one holds the client to the exact bytes, without
    // blanks and with sorted keys.
    EXPECT_EQ(sent[0].body, compact({{"model", "phi3"}, {"keep_alive", 0}}));
}

TEST_F(OllamaRequests, GenerateIsTrueOnlyForStatus200) {
    Ollama& o = make();
    for (int status : {200, 201, 400, 500}) {
        http.answer(generatePath, status, "{}");
        // A new optional for each status, so the wait can't be satisfied by the result of the
        // round before.
        std::optional<bool> result;
        o.generate({{"model", "m"}}, [&](bool ok) { result = ok; }, 5);
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
        EXPECT_EQ(*result, status == 200) << status;
    }
}

TEST_F(OllamaRequests, AStreamedAnswerCountsByItsStatus) {
    Ollama& o = make();
    FakeOllamaServer::Answer streamed;
    // The pieces make two JSON objects in a row, which is no single JSON document, so a client
    // that parsed the body would fail here.
    streamed.chunks = {R"({"model":"m","response":"","done":false})", R"({"model":"m","response":"","done":true})"};
    http.answer(generatePath, streamed);
    std::optional<bool> result;
    o.preload("m", [&](bool ok) { result = ok; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
}

// Each operation uses its own time-out: all are long but the one under test, and the
// server never answers that operation, so only its own time-out can end the request.
struct TimeoutCase {
    const char* what;
    // A pointer to a member lets the one test body shorten whichever time-out the case names.
    double Ollama::Timeouts::*field;
    const char* silentPath;
    std::function<bool(Ollama&)> run;  // true when the request ended as a failure
};

class OllamaTimeouts : public OllamaFixture, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(OllamaTimeouts, ASilentServerEndsTheRequestAfterItsOwnTimeOut) {
    http.answer("/api/ps", 200, R"({"models":[{"name":"m"}]})");
    FakeOllamaServer::Answer silent;
    silent.silent = true;
    // Comes after the answer for the poll, so that in the poll's own case the silent one replaces
    // it.
    http.answer(GetParam().silentPath, silent);
    Ollama::Config c = config();
    c.timeouts.*(GetParam().field) = 0.2;
    // The time-outs are part of the configuration handed over at creation, so the client is built
    // here with the changed copy.
    client = std::make_unique<Ollama>(c, defaults.get(), &control);
    EXPECT_TRUE(GetParam().run(*client)) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Operations, OllamaTimeouts, ::testing::Values(
    TimeoutCase{"poll", &Ollama::Timeouts::poll, "/api/ps", [](Ollama& o) {
        return waitUntil([&] { return !o.isPolling(); }) && !o.isRunning();
    }},
    TimeoutCase{"installed list", &Ollama::Timeouts::tags, "/api/tags", [](Ollama& o) {
        // The first good poll asks for the list; its time-out publishes empty lists.
        if (!waitUntil([&] { return o.isRunning(); })) return false;
        // Listening starts only once the server counts as running, so what was published before
        // that isn't taken for the end of the list request.
        bool published = false;
        QObject::connect(&o, &Ollama::changed, &o, [&] { published = true; });
        return waitUntil([&] { return published; });
    }},
    TimeoutCase{"preload", &Ollama::Timeouts::preload, "/api/generate", [](Ollama& o) {
        std::optional<bool> result;
        o.preload("m", [&](bool ok) { result = ok; });
        return waitUntil([&] { return result.has_value(); }) && !*result;
    }},
    TimeoutCase{"unload", &Ollama::Timeouts::unload, "/api/generate", [](Ollama& o) {
        // The reload's unload ends by time-out and the preload that follows goes out.
        waitUntil([&] { return !o.isPolling(); });
        // The preload goes to the same silent path with its long time-out, so the case waits for
        // its start and not for its end.
        o.reload("m", {});
        return waitUntil([&] { return o.isPreloading(); });
    }},
    TimeoutCase{"speed test", &Ollama::Timeouts::measure, "/api/generate", [](Ollama& o) {
        // The speed test is given no model name, so a poll has to report a loaded model first.
        waitUntil([&] { return o.loadedModel().has_value(); });
        o.measureSpeed(false);
        // The text tells a request that ended without any answer from one whose answer couldn't be
        // read, which has a status of its own.
        return waitUntil([&] { return !o.isMeasuring(); }) && o.measureStatus() == "Couldn't reach Ollama.";
    }}));

} // namespace
