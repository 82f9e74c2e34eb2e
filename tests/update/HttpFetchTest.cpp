/*
 * Runs HttpFetch against FakeUpdateServer to pin down its size limits, its failure results and its
 * certificate check. offMain() moves each blocking request to another thread while the calling one
 * keeps the Qt event loop turning so the server can answer.
 */
#include "platform/Sha256.h"
#include "support/FakeUpdateServer.h"
#include "update/HttpFetch.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <future>

#include <gtest/gtest.h>

using namespace tavimo;

namespace {
// The client blocks its thread, so it runs on another while this one serves.
template <typename F>
auto offMain(F work) {
    auto result = std::async(std::launch::async, work);
    // The zero wait only polls. Blocking here would stop the event loop, and with it the server
    // the request is waiting for.
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return result.get();
}
} // namespace

TEST(HttpFetch, ReadsNoMoreThanItsLimit) {
    test::FakeUpdateServer server(false);
    server.answer(QStringLiteral("/a"), QByteArray(1024, 's'));
    const HttpFetch http;
    const QUrl a(server.base() + QStringLiteral("a"));
    // The limit is inclusive, and a body one byte over it gives nullopt, not a shortened result.
    EXPECT_EQ(offMain([&] { return http.get(a, 1024); }), QByteArray(1024, 's'));
    EXPECT_EQ(offMain([&] { return http.get(a, 1023); }), std::nullopt);
    EXPECT_EQ(offMain([&] { return http.get(QUrl(server.base() + QStringLiteral("missing")), 1024); }), std::nullopt);
    server.answer(QStringLiteral("/a"), "moved", 500);
    EXPECT_EQ(offMain([&] { return http.get(a, 1024); }), std::nullopt);
    EXPECT_EQ(offMain([&] { return http.get(QUrl(QStringLiteral("file:///etc/passwd")), 1 << 20); }), std::nullopt);
}

TEST(HttpFetch, DownloadStreamsAndStopsPastTheLimit) {
    test::FakeUpdateServer server(false);
    const QByteArray body(3 << 20, 'd');
    server.answer(QStringLiteral("/big"), body);
    const QUrl big(server.base() + QStringLiteral("big"));
    const HttpFetch http;

    QBuffer whole;
    whole.open(QIODevice::WriteOnly);
    Sha256 digest;
    // The digest is fed during the download, so it has to equal a hash of the whole body.
    EXPECT_EQ(offMain([&] { return http.download(big, body.size(), whole, digest); }), HttpFetch::Download::done);
    EXPECT_EQ(whole.data(), body);
    Sha256 expected;
    expected.add(body);
    EXPECT_EQ(digest.finishHex(), expected.finishHex());

    QBuffer cut;
    cut.open(QIODevice::WriteOnly);
    Sha256 ignored;
    // Some bytes may already be in the sink when the limit is hit, so a caller has to discard
    // them.
    EXPECT_EQ(offMain([&] { return http.download(big, body.size() - 1, cut, ignored); }), HttpFetch::Download::tooLong);
    EXPECT_LT(cut.data().size(), body.size());
}

TEST(HttpFetch, HttpsNeedsATrustedCertificate) {
    test::FakeUpdateServer server(true);
    server.answer(QStringLiteral("/a"), "secret");
    const QUrl a(server.base() + QStringLiteral("a"));
    // The same server is refused until its certificate is passed in.
    EXPECT_EQ(offMain([&] { return HttpFetch().get(a, 100); }), std::nullopt);
    EXPECT_EQ(offMain([&] { return HttpFetch({server.certificate()}).get(a, 100); }), QByteArray("secret"));
}
