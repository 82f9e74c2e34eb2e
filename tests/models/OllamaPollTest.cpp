/*
 * Checks how the Ollama client follows its server: which state a poll of the loaded models sets,
 * what a failed poll clears or keeps, and how the JSON answers are read. The poll tests script a
 * fake server's answers, create the client, which polls once by itself, and poll again after
 * changing the script. A first successful poll also triggers one fetch of the installed list,
 * which several tests must wait for before they count requests or signals. The parser tests call
 * static functions on fixed texts and need no server.
 */
#include "OllamaTestSupport.h"

#include <QSignalSpy>
#include <QTimeZone>

using namespace tavimo;
using namespace tavimo::test;

namespace {

// Both sizes are above 4294967296, so a reader that kept them in 32 bits would fail the test. The
// expiry time has a fraction and an offset from UTC, as the reader must cope with both.
const QByteArray oneLoaded = R"({"models":[{"name":"llama3.1:8b","model":"llama3.1:8b","size":6654289920,
  "size_vram":5000000000,"details":{"parameter_size":"8.0B","quantization_level":"Q4_K_M"},
  "expires_at":"2026-12-16T08:14:31.837531-07:00"}]})";

class OllamaPoll : public OllamaFixture {};

TEST_F(OllamaPoll, AnswerWith200SetsRunningLoadedModelsAndFetchesTheInstalledListOnce) {
    http.answer(psPath, 200, oneLoaded);
    http.answer(tagsPath, 200, R"({"models":[{"name":"llama3.1:8b","size":4920753328}]})");
    // The install check would say no, so the client can report Ollama as installed only because
    // the server answered.
    control.installed = false;
    Ollama& o = make();

    EXPECT_TRUE(o.isRunning());
    EXPECT_TRUE(o.isInstalled());
    ASSERT_EQ(o.models().size(), 1);
    const OllamaModel& m = o.models().first();
    EXPECT_EQ(m.name, "llama3.1:8b");
    EXPECT_EQ(m.sizeBytes, 6654289920);
    EXPECT_EQ(m.vramBytes, 5000000000);
    EXPECT_EQ(m.parameterSize, QString("8.0B"));
    EXPECT_EQ(m.quantization, QString("Q4_K_M"));
    ASSERT_TRUE(m.expiresAt.has_value());
    // 08:14:31 at seven hours behind UTC is 15:14:31 UTC; the fraction of a second is dropped.
    EXPECT_EQ(*m.expiresAt, QDateTime(QDate(2026, 12, 16), QTime(15, 14, 31), QTimeZone::utc()));
    EXPECT_EQ(o.loadedModel()->name, "llama3.1:8b");

    // The list arrives in a request of its own after the poll, so it has to be waited for. The two
    // further polls must not ask for it again.
    ASSERT_TRUE(waitUntil([&] { return o.installedModels() == QStringList{"llama3.1:8b"}; }));
    pollAndWait();
    pollAndWait();
    EXPECT_EQ(http.countTo(tagsPath), 1);
}

struct Failure {
    const char* what;
    // Runs after one good poll and changes what the server does for the next one.
    std::function<void(FakeOllamaServer&)> script;
};

class OllamaPollFailure : public OllamaFixture, public ::testing::WithParamInterface<Failure> {};

TEST_P(OllamaPollFailure, ClearsRunningAndModelsAndNeedsRestartButKeepsInstalled) {
    http.answer(psPath, 200, oneLoaded);
    control.installed = false;
    Ollama& o = make();
    // The first poll has to succeed, or the cleared state checked below would prove nothing.
    ASSERT_TRUE(o.isRunning());

    GetParam().script(http);
    pollAndWait();
    EXPECT_FALSE(o.isRunning()) << GetParam().what;
    EXPECT_TRUE(o.models().isEmpty());
    EXPECT_FALSE(o.needsRestart());
    EXPECT_TRUE(o.isInstalled()) << "nothing sets it back";
    EXPECT_EQ(o.lastUsedModel(), QString("llama3.1:8b")) << "kept when nothing is loaded";
}

INSTANTIATE_TEST_SUITE_P(Outcomes, OllamaPollFailure, ::testing::Values(
    Failure{"status 500", [](FakeOllamaServer& s) { s.answer(psPath, 500, oneLoaded); }},
    Failure{"status 404", [](FakeOllamaServer& s) { s.answer(psPath, 404, "404 page not found"); }},
    // (No answer within the time-out ends the same way: OllamaTimeouts.)
    Failure{"no answer, the connection cut", [](FakeOllamaServer& s) {
        // The connection is dropped, so the client gets no status at all, unlike in the two cases
        // above.
        FakeOllamaServer::Answer a; a.cut = true; s.answer(psPath, a); }},
    Failure{"connection refused", [](FakeOllamaServer& s) { s.close(); }}));

TEST_F(OllamaPoll, ServerNotRunningAtCreationLeavesTheInstallCheckAlone) {
    http.close();
    control.installed = true;
    Ollama& o = make();
    EXPECT_FALSE(o.isRunning());
    EXPECT_TRUE(o.isInstalled());
    EXPECT_TRUE(o.models().isEmpty());
    // The installed list is asked for only once a poll has found the server running.
    EXPECT_EQ(http.countTo(tagsPath), 0);
}

TEST_F(OllamaPoll, ASecondPollDoesNotStartWhileOneRuns) {
    Ollama& o = make();
    // The late answer keeps the poll in flight while the test calls for two more.
    FakeOllamaServer::Answer slow{200, oneLoaded, 100};
    http.answer(psPath, slow);
    // Forgets the poll made at creation, so that the counts below start from zero.
    http.clearRequests();
    o.pollLoaded();
    ASSERT_TRUE(o.isPolling());
    o.pollLoaded();
    o.pollLoaded();
    ASSERT_TRUE(waitUntil([&] { return !o.isPolling(); }));
    EXPECT_EQ(http.countTo(psPath), 1);
    EXPECT_EQ(o.models().size(), 1);
    pollAndWait();
    EXPECT_EQ(http.countTo(psPath), 2) << "the next poll goes out once the first is done";
}

TEST_F(OllamaPoll, AnUnchangedAnswerPublishesNothing) {
    http.answer(psPath, 200, oneLoaded);
    http.answer(tagsPath, 200, R"({"models":[{"name":"llama3.1:8b"}]})");
    Ollama& o = make();
    // The arrival of the installed list is itself a change. It must be over before the spy starts,
    // or its signal would be counted against the poll.
    ASSERT_TRUE(waitUntil([&] { return o.installedModels().size() == 1; }));
    QSignalSpy spy(&o, &Ollama::changed);
    pollAndWait();
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(OllamaPoll, LastUsedModelFollowsTheFirstLoadedModelAndSurvivesARestartOfTheApp) {
    http.answer(psPath, 200, R"({"models":[{"name":"a"},{"name":"b"}]})");
    Ollama& o = make();
    EXPECT_EQ(o.lastUsedModel(), QString("a"));
    http.answer(psPath, 200, R"({"models":[{"name":"b"}]})");
    pollAndWait();
    EXPECT_EQ(o.lastUsedModel(), QString("b"));
    http.answer(psPath, 200, R"({"models":[]})");
    pollAndWait();
    EXPECT_EQ(o.lastUsedModel(), QString("b"));
    EXPECT_EQ(defaults->string("ollamaLastModel"), QString("b"));

    // The first client is gone and the server closed before the second is created, so the name can
    // come only from the stored defaults.
    client.reset();
    http.close();
    Ollama again(config(), defaults.get(), &control);
    EXPECT_EQ(again.lastUsedModel(), QString("b"));
    // Lets the poll that the new client began come to its end before the client goes out of scope.
    ASSERT_TRUE(waitUntil([&] { return !again.isPolling(); }));
}

TEST_F(OllamaPoll, RequestsGoToTheBaseAddressWithoutBodyOrContentType) {
    make();
    ASSERT_GE(http.countTo(psPath), 1);
    const auto r = http.requestsTo(psPath).first();
    EXPECT_EQ(r.method, "GET");
    EXPECT_TRUE(r.body.isEmpty());
    EXPECT_FALSE(r.headers.contains("content-type"));
}

struct PsCase {
    const char* body;
    // Empty for a body that can't be used as well as for one that lists nothing; the parser
    // doesn't tell the two apart.
    QStringList names;
};

class ParseLoaded : public ::testing::TestWithParam<PsCase> {};

TEST_P(ParseLoaded, NamesInTheServersOrder) {
    QStringList names;
    for (const OllamaModel& m : Ollama::parseLoaded(GetParam().body)) names << m.name;
    EXPECT_EQ(names, GetParam().names) << GetParam().body;
}

// An entry takes its name from "model" when "name" is missing or not a string, so
// {"name":7,"model":"c"} gives c; an entry with neither is left out. One element that is no object
// voids the whole list: "a" is lost because "b" follows as a bare string. The root must be an
// object and "models" an array.
INSTANTIATE_TEST_SUITE_P(Bodies, ParseLoaded, ::testing::Values(
    PsCase{R"({"models":[{"name":"a"},{"model":"b"},{"size":5},{"name":7,"model":"c"}]})", {"a", "b", "c"}},
    PsCase{R"({"models":[{"name":"a"},"b"]})", {}},
    PsCase{R"({"models":{"name":"a"}})", {}},
    PsCase{R"([{"name":"a"}])", {}},
    PsCase{"not json", {}},
    PsCase{"", {}}));

// A bad field costs only itself and the entry stays. Nothing is converted: the size "12" is a
// string and so reads as 0, and the parameter size 7 is a number and so reads as missing.
TEST(ParseLoadedFields, MissingOrMistypedFieldsTakeTheirDefaults) {
    const auto list = Ollama::parseLoaded(
        R"({"models":[{"name":"a","size":"12","size_vram":null,"details":"x","expires_at":"tomorrow"},
                      {"name":"b","expires_at":"2026-01-02T03:04:05Z","details":{"parameter_size":7}}]})");
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].sizeBytes, 0);
    EXPECT_EQ(list[0].vramBytes, 0);
    EXPECT_FALSE(list[0].parameterSize.has_value());
    EXPECT_FALSE(list[0].expiresAt.has_value());
    EXPECT_EQ(*list[1].expiresAt, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone::utc()));
    EXPECT_FALSE(list[1].parameterSize.has_value());
}

// A name that occurs twice stays twice in the list of names, while the maps keep what its last
// entry says. Unlike in the loaded list, "model" doesn't stand in for a missing name, so the third
// entry is skipped.
TEST(ParseInstalled, NamesSizesParametersAndQuantization) {
    const auto r = Ollama::parseInstalled(R"({"models":[
        {"name":"a","size":100,"details":{"parameter_size":"7B","quantization_level":"Q4_0"}},
        {"name":"b","details":{"parameter_size":"8x7B"}},
        {"model":"no name"},
        {"name":"a","size":200,"details":{"parameter_size":"unknown","quantization_level":"Q8_0"}}]})");
    EXPECT_EQ(r.names, (QStringList{"a", "b", "a"}));
    EXPECT_EQ(r.sizes.value("a"), 200) << "later values win";
    // The fallback of -1 shows that b has an entry of 0 for its missing size, and isn't just
    // absent.
    EXPECT_EQ(r.sizes.value("b", -1), 0);
    EXPECT_FALSE(r.params.contains("a")) << "an unreadable count removes the earlier one";
    EXPECT_FALSE(r.params.contains("b"));
    EXPECT_EQ(r.quant.value("a"), "Q8_0");
    EXPECT_EQ(Ollama::parseInstalled(R"({"models":[{"name":"x","details":{"parameter_size":"7B"}}]})").params.value("x"), 7.0);
}

// A failed fetch leaves no old list standing: both the names and the sizes go.
TEST_F(OllamaPoll, AFailedInstalledListEmptiesTheLists) {
    http.answer(tagsPath, 200, R"({"models":[{"name":"a","size":1}]})");
    Ollama& o = make();
    ASSERT_TRUE(waitUntil([&] { return o.installedModels().size() == 1; }));
    http.answer(tagsPath, 500, "garbage");
    o.fetchInstalled();
    ASSERT_TRUE(waitUntil([&] { return o.installedModels().isEmpty(); }));
    EXPECT_TRUE(o.installedSizes().isEmpty());
}

struct ParamsCase {
    const char* text;
    std::optional<double> value;
};

class ParseParams : public ::testing::TestWithParam<ParamsCase> {};

TEST_P(ParseParams, ReadsTheCount) {
    const auto v = Ollama::parseParamsB(QString::fromUtf8(GetParam().text));
    // Stops here when only one side has a value, so the comparison below never reads an empty
    // optional.
    ASSERT_EQ(v.has_value(), GetParam().value.has_value()) << GetParam().text;
    if (v) {
        EXPECT_DOUBLE_EQ(*v, *GetParam().value) << GetParam().text;
    }
}

// M is divided by a thousand, so 350m gives 0.35; B or no letter counts as billions, so 13 gives
// 13.0. Blanks and tabs around the text are dropped, but a line end makes it unreadable. Signs,
// commas and products such as 8x7B are refused, and so are NaN and INF, which Qt's own number
// conversion would accept.
INSTANTIATE_TEST_SUITE_P(Texts, ParseParams, ::testing::Values(
    ParamsCase{"7B", 7.0}, ParamsCase{" 350m\t", 0.35}, ParamsCase{"13", 13.0}, ParamsCase{"8x7B", std::nullopt},
    ParamsCase{"8.0B", 8.0}, ParamsCase{"", std::nullopt}, ParamsCase{"B", std::nullopt},
    ParamsCase{"7B\n", std::nullopt}, ParamsCase{"1.5b", 1.5}, ParamsCase{"1,000M", std::nullopt},
    ParamsCase{"1,5B", std::nullopt}, ParamsCase{"-7B", std::nullopt}, ParamsCase{"NaN", std::nullopt},
    ParamsCase{"INF", std::nullopt}, ParamsCase{"infB", std::nullopt}, ParamsCase{"-350M", std::nullopt}));

} // namespace
