/*
 * Checks the speed test of the client, which sends one generate request to a fake server and turns
 * the reported counts and durations into tokens per second, or into a status sentence when that
 * fails. The model comes from the loaded list that the client polls as it is created, so the
 * answer for "/api/ps" must be set before the client is made. Normal and boosted results are kept
 * apart, and a failed run leaves an earlier result in place.
 */
#include "OllamaTestSupport.h"

#include "support/FakeClock.h"

using namespace tavimo;
using namespace tavimo::test;

namespace {

class OllamaSpeedTest : public OllamaFixture {
protected:
    Ollama& makeWithClock() {
        Ollama::Config c = config();
        c.clock = &clock;
        return make(c);
    }
    // Runs one test to its end; the flag picks which of the two results it fills. If no test
    // starts, the wait ends at once.
    void measure(Ollama& o, bool boosted) {
        o.measureSpeed(boosted);
        ASSERT_TRUE(waitUntil([&] { return !o.isMeasuring(); }));
    }
    FakeClock clock;
};

TEST_F(OllamaSpeedTest, TokensPerSecondFromTheCountsAndDurations) {
    http.answer("/api/ps", 200, R"({"models":[{"name":"llama3"}]})");
    // Durations are in nanoseconds: 160 tokens in 2 s give 80 per second, and 30 prompt tokens in
    // 0.25 s give 120.
    http.answer(generatePath, 200,
                R"({"eval_count":160,"eval_duration":2000000000,"prompt_eval_count":30,"prompt_eval_duration":250000000})");
    Ollama& o = makeWithClock();
    // Called directly, not through measure(), so that the status and the busy flag can be checked
    // while the request is still out.
    o.measureSpeed(false);
    EXPECT_EQ(o.measureStatus(), "Testing llama3…");
    EXPECT_TRUE(o.isMeasuring());
    ASSERT_TRUE(waitUntil([&] { return !o.isMeasuring(); }));
    ASSERT_TRUE(o.speedNormal().has_value());
    EXPECT_DOUBLE_EQ(o.speedNormal()->tokensPerSecond, 80.0);
    EXPECT_DOUBLE_EQ(*o.speedNormal()->promptPerSecond, 120.0);
    EXPECT_EQ(o.speedNormal()->model, "llama3");
    EXPECT_FALSE(o.speedNormal()->boosted);
    EXPECT_EQ(o.speedNormal()->date, clock.now());
    EXPECT_EQ(o.measureStatus(), "");
    EXPECT_FALSE(o.speedBoosted().has_value());

    const auto sent = http.requestsTo(generatePath);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].json(), QJsonObject({
        {"model", "llama3"},
        {"prompt", "Describe how a car engine works in about 120 words."},
        {"stream", false},
        {"options", QJsonObject{{"num_predict", 160}, {"temperature", 0}}}}));
    // Parsing hides how the body was spelled, so the raw bytes are searched too: no space after
    // the colon and no exponent form such as 1.6e2.
    EXPECT_TRUE(sent[0].body.contains(R"("num_predict":160)"));
    EXPECT_TRUE(sent[0].body.contains(R"("temperature":0)"));
}

TEST_F(OllamaSpeedTest, ABoostedRunReplacesOnlyTheBoostedResult) {
    http.answer("/api/ps", 200, R"({"models":[{"name":"m"}]})");
    http.answer(generatePath, 200, R"({"eval_count":100,"eval_duration":1000000000})");
    Ollama& o = makeWithClock();
    measure(o, false);
    ASSERT_TRUE(o.speedNormal().has_value());
    const OllamaSpeed normal = *o.speedNormal();

    // The same count in half the time doubles the speed from 100 to 200, so a boosted run that
    // landed in the normal result would show.
    http.answer(generatePath, 200, R"({"eval_count":100,"eval_duration":500000000})");
    clock.advance(60);
    measure(o, true);
    ASSERT_TRUE(o.speedBoosted().has_value());
    EXPECT_DOUBLE_EQ(o.speedBoosted()->tokensPerSecond, 200.0);
    EXPECT_TRUE(o.speedBoosted()->boosted);
    EXPECT_FALSE(o.speedBoosted()->promptPerSecond.has_value()) << "no prompt duration, no prompt speed";
    EXPECT_EQ(*o.speedNormal(), normal);
}

struct Outcome {
    const char* what;
    int status;
    QByteArray body;
    // When true, the server is closed before the second run, and the status and body are not used.
    bool closeServer;
    QString text;
};

class OllamaSpeedOutcome : public OllamaSpeedTest, public ::testing::WithParamInterface<Outcome> {};

TEST_P(OllamaSpeedOutcome, StatusLineAndNoResult) {
    http.answer("/api/ps", 200, R"({"models":[{"name":"m"}]})");
    // A good run comes first, so that there is a boosted result which the failing run could
    // wrongly clear or replace.
    http.answer(generatePath, 200, R"({"eval_count":10,"eval_duration":1000000000})");
    Ollama& o = makeWithClock();
    measure(o, true);
    ASSERT_TRUE(o.speedBoosted().has_value());
    const OllamaSpeed kept = *o.speedBoosted();

    if (GetParam().closeServer) http.close();
    else http.answer(generatePath, GetParam().status, GetParam().body);
    measure(o, true);
    EXPECT_EQ(o.measureStatus(), GetParam().text) << GetParam().what;
    EXPECT_EQ(*o.speedBoosted(), kept);
    EXPECT_FALSE(o.speedNormal().has_value());
}

// An error text is shown whatever the status. A JSON object without usable numbers, a zero
// duration included, reports no speed; a body that is not a JSON object, such as "[1]", counts as
// no answer; a refused connection has its own sentence.
INSTANTIATE_TEST_SUITE_P(Answers, OllamaSpeedOutcome, ::testing::Values(
    Outcome{"error text", 404, R"({"error":"model 'm' not found"})", false, "Ollama: model 'm' not found"},
    Outcome{"no counts", 200, R"({"done":true})", false, "Ollama didn't report a speed."},
    Outcome{"zero duration", 200, R"({"eval_count":5,"eval_duration":0})", false, "Ollama didn't report a speed."},
    Outcome{"error not a string", 200, R"({"error":{"code":1}})", false, "Ollama didn't report a speed."},
    Outcome{"not JSON", 200, "<html>", false, "Ollama didn't answer."},
    Outcome{"array", 500, "[1]", false, "Ollama didn't answer."},
    Outcome{"refused", 0, {}, true, "Couldn't reach Ollama."}));

TEST_F(OllamaSpeedTest, WithNothingLoadedTheFirstInstalledModelIsLoaded) {
    http.answer("/api/tags", 200, R"({"models":[{"name":"first"},{"name":"second"}]})");
    // With no loaded model known, the choice falls to the installed list, which must have arrived
    // before the test starts.
    http.answer("/api/ps", 500, "");
    Ollama& o = make();
    o.fetchInstalled();
    ASSERT_TRUE(waitUntil([&] { return o.installedModels().size() == 2; }));
    o.measureSpeed(false);
    EXPECT_EQ(o.measureStatus(), "Loading first…");
    ASSERT_TRUE(waitUntil([&] { return !o.isMeasuring(); }));
    EXPECT_EQ(http.requestsTo(generatePath).first().json().value("model").toString(), "first");
}

TEST_F(OllamaSpeedTest, WithNoModelAtAllOnlyTheStatusChanges) {
    Ollama& o = make();
    o.measureSpeed(false);
    EXPECT_EQ(o.measureStatus(), "No model yet. Download one in Ollama first.");
    EXPECT_FALSE(o.isMeasuring());
    // Gives a request sent by mistake time to reach the server before the count is checked.
    QTest::qWait(20);
    EXPECT_EQ(http.countTo(generatePath), 0);
}

TEST_F(OllamaSpeedTest, ASecondTestWhileOneRunsIsIgnored) {
    http.answer("/api/ps", 200, R"({"models":[{"name":"m"}]})");
    http.answer(generatePath, FakeOllamaServer::Answer{200, R"({"eval_count":1,"eval_duration":1})", 100});
    Ollama& o = make();
    o.measureSpeed(false);
    // Uses the other flag, so if it were not ignored it would show both as a second request and as
    // a boosted result.
    o.measureSpeed(true);
    ASSERT_TRUE(waitUntil([&] { return !o.isMeasuring(); }));
    EXPECT_EQ(http.countTo(generatePath), 1);
    EXPECT_FALSE(o.speedBoosted().has_value());
}

} // namespace
