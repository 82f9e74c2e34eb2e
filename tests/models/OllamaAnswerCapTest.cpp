#include "OllamaTestSupport.h"

using namespace tavimo;
using namespace tavimo::test;

namespace {

// A valid answer made `size` bytes long with blanks after it, which JSON allows; so
// only its length can make the client read it as unreadable.
QByteArray padded(const QByteArray& json, qint64 size) { return json + QByteArray(size - json.size(), ' '); }

FakeOllamaServer::Answer answerOf(QByteArray body, bool chunked) {
    FakeOllamaServer::Answer answer{200, body};
    // The chunk's line end is the server's: the body stays `size` bytes.
    if (chunked) answer.chunks = {body.chopped(1)};
    return answer;
}

constexpr qint64 MiB = 1 << 20;

} // namespace

// Each answer the client reads has a cap far above a real one. Up to it the answer is
// read; past it the reply is cut off and read as an unreadable answer, whether the
// server states the length (cut at the headers) or not (cut as the body arrives).
class OllamaAnswerCaps : public OllamaFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(OllamaAnswerCaps, LoadedModelsUpToFourMebibytes) {
    const bool chunked = GetParam();
    const QByteArray one = R"({"models":[{"name":"m"}]})";
    Ollama& o = make();
    http.answer(psPath, answerOf(padded(one, 4 * MiB), chunked));
    pollAndWait();
    EXPECT_TRUE(o.isRunning());
    EXPECT_EQ(o.models().size(), 1) << "at the cap the answer is read";

    http.answer(psPath, answerOf(padded(one, 4 * MiB + 1), chunked));
    pollAndWait();
    EXPECT_TRUE(o.isRunning()) << "the server answered 200";
    EXPECT_TRUE(o.models().isEmpty()) << "as for an unreadable body";
}

TEST_P(OllamaAnswerCaps, InstalledModelsUpToSixteenMebibytes) {
    const bool chunked = GetParam();
    const QByteArray one = R"({"models":[{"name":"m","size":5}]})";
    http.answer(psPath, 500, "");  // a server seen running would fetch the list by itself
    Ollama& o = make();
    http.answer(tagsPath, answerOf(padded(one, 16 * MiB), chunked));
    bool published = false;
    QObject::connect(&o, &Ollama::changed, &o, [&] { published = true; });
    o.fetchInstalled();
    ASSERT_TRUE(waitUntil([&] { return published; }));
    EXPECT_EQ(o.installedModels(), QStringList{"m"});

    http.answer(tagsPath, answerOf(padded(one, 16 * MiB + 1), chunked));
    published = false;
    o.fetchInstalled();
    ASSERT_TRUE(waitUntil([&] { return published; }));
    EXPECT_TRUE(o.installedModels().isEmpty()) << "an unreadable list clears the installed lists";
    EXPECT_TRUE(o.installedSizes().isEmpty());
}

TEST_P(OllamaAnswerCaps, ASpeedTestAnswerUpToFourMebibytes) {
    const bool chunked = GetParam();
    const QByteArray speed = R"({"eval_count":160,"eval_duration":2000000000})";
    http.answer(psPath, 200, R"({"models":[{"name":"m"}]})");
    Ollama& o = make();
    http.answer(generatePath, answerOf(padded(speed, 4 * MiB), chunked));
    o.measureSpeed(false);
    ASSERT_TRUE(waitUntil([&] { return !o.isMeasuring(); }));
    ASSERT_TRUE(o.speedNormal().has_value());
    EXPECT_DOUBLE_EQ(o.speedNormal()->tokensPerSecond, 80);

    http.answer(generatePath, answerOf(padded(R"({"eval_count":1,"eval_duration":1})", 4 * MiB + 1), chunked));
    o.measureSpeed(false);
    ASSERT_TRUE(waitUntil([&] { return !o.isMeasuring(); }));
    EXPECT_EQ(o.measureStatus(), "Ollama didn't answer.") << "the server answered, unreadably";
    EXPECT_DOUBLE_EQ(o.speedNormal()->tokensPerSecond, 80) << "the earlier result stays";
}

TEST_P(OllamaAnswerCaps, APreloadAnswerIsNotKeptWhateverItsLength) {
    const bool chunked = GetParam();
    Ollama& o = make();
    http.answer(generatePath, answerOf(padded(R"({"done":true})", 32 * MiB), chunked));
    std::optional<bool> result;
    o.preload("m", [&](bool ok) { result = ok; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result) << "only the status counts";
}

INSTANTIATE_TEST_SUITE_P(LengthStatedOrChunked, OllamaAnswerCaps, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "chunked" : "lengthStated"; });
