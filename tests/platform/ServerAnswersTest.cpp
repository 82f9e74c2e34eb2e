/*
 * Tests AnswerClient against local HTTP servers: status, body, size cap, POST, failed connections
 * and shutdown with a request pending. A test sends a request with a callback from Got, then polls
 * until the answer has arrived. The callback runs on the client's thread and the polling on the
 * test's, so Got guards its fields with a mutex. The servers here are driven by the test's own
 * event loop, which is why waiting must keep that loop turning.
 */
#include "platform/ServerAnswers.h"
#include "support/FakeOllamaServer.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>

using namespace tavimo;
using namespace tavimo::test;

namespace {

// What one `read` got, and on which thread.
struct Got {
    std::mutex mutex;
    std::optional<ServerAnswer> answer;
    QThread* thread = nullptr;

    // The callback holds a pointer to this Got, which must therefore stay alive until the answer
    // is in. Answer and thread are set under one lock, so once arrived() returns true both can be
    // read.
    std::function<void(ServerAnswer)> reader() {
        return [this](ServerAnswer a) {
            std::lock_guard lock(mutex);
            answer = std::move(a);
            thread = QThread::currentThread();
        };
    }
    bool arrived() {
        std::lock_guard lock(mutex);
        return answer.has_value();
    }
};

// The empty optional means there is no body to post; PostsTheBodyGiven fills it in to get a POST.
AnswerClient::Request get(const QUrl& base, const QString& path, qint64 cap) {
    QUrl url = base;
    url.setPath(path);
    return {QNetworkRequest(url), std::nullopt, cap};
}

// A server whose answer to any request never ends and states no length: it sends
// as fast as the client takes it until the client hangs up.
class EndlessServer {
public:
    EndlessServer() {
        // Port 0 lets the system pick a free port, which base() then reads back.
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // The property marks a socket that is already being answered, so later input
                    // does not start a second answer on it.
                    if (socket->property("answering").toBool() || !socket->readAll().contains("\r\n\r\n")) return;
                    socket->setProperty("answering", true);
                    // With no length stated and the connection marked to close, the client can
                    // learn of the body's end only from the connection closing.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n");
                    const auto more = [this, socket] {
                        // Stops adding data while more than 256 KiB is still unsent, so a client
                        // that reads slowly does not make this buffer grow without end.
                        if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesToWrite() > (256 << 10)) return;
                        socket->write(QByteArray(64 << 10, ' '));
                        sent += 64 << 10;
                    };
                    // Each bytesWritten signal calls for the next 64 KiB. The direct call after
                    // this starts the chain, since nothing but the header has been written yet.
                    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
                    more();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                    hungUp = true;
                    socket->deleteLater();
                });
            }
        });
    }
    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort())); }

    // Counts body bytes handed to the socket, which may be more than the client ever read.
    qint64 sent = 0;
    bool hungUp = false;

private:
    QTcpServer server_;
};

} // namespace

TEST(AnswerClient, ReadsTheAnswerOnItsOwnThreadWithItsStatus) {
    FakeOllamaServer server;
    server.answer(QStringLiteral("/ok"), 200, "hello");
    server.answer(QStringLiteral("/missing"), 404, R"({"error":"no such thing"})");
    AnswerClient client;
    Got ok, missing;
    // Both requests are under way together, and each callback must receive the answer to its own
    // path.
    client.send(get(server.base(), QStringLiteral("/ok"), 1024), ok.reader());
    client.send(get(server.base(), QStringLiteral("/missing"), 1024), missing.reader());
    ASSERT_TRUE(waitUntil([&] { return ok.arrived() && missing.arrived(); }));

    EXPECT_NE(ok.thread, QCoreApplication::instance()->thread()) << "read off the main thread";
    EXPECT_EQ(ok.answer->status, 200);
    EXPECT_EQ(ok.answer->body, "hello");
    EXPECT_FALSE(ok.answer->tooLong);
    EXPECT_EQ(missing.answer->status, 404);
    EXPECT_EQ(missing.answer->body, R"({"error":"no such thing"})") << "an error status keeps its body";
}

TEST(AnswerClient, KeepsABodyUpToItsCapAndCutsOffALongerOne) {
    struct Case {
        const char* what;
        qint64 size;
        qint64 cap;
        bool chunked;  // no length stated: the cap trips while the body arrives
        bool kept;
    };
    const qint64 big = 3 << 20;
    const Case cases[] = {
        {"exactly the cap, length stated", big, big, false, true},
        {"exactly the cap, chunked", big, big, true, true},
        {"a byte over, length stated", big + 1, big, false, false},
        {"a byte over, chunked", big + 1, big, true, false},
        {"far over, chunked", 8 * big, big, true, false},
    };
    FakeOllamaServer server;
    AnswerClient client;
    for (const Case& c : cases) {
        FakeOllamaServer::Answer answer{200, QByteArray(c.size, 'x')};
        // The chunk is one byte short to make room for that newline: at the cap of 3145728,
        // 3145727 letters and the newline add up to exactly the cap.
        if (c.chunked) answer.chunks = {QByteArray(c.size - 1, 'x')};  // the server ends each chunk with "\n"
        server.answer(QStringLiteral("/body"), answer);
        Got got;
        client.send(get(server.base(), QStringLiteral("/body"), c.cap), got.reader());
        ASSERT_TRUE(waitUntil([&] { return got.arrived(); })) << c.what;
        EXPECT_EQ(got.answer->status, 200) << c.what;
        EXPECT_EQ(got.answer->tooLong, !c.kept) << c.what;
        // A body over the cap is dropped whole, not cut to the cap, while its status is still
        // reported.
        EXPECT_EQ(got.answer->body.size(), c.kept ? c.size : 0) << c.what;
    }
}

TEST(AnswerClient, AnEndlessAnswerIsCutOffAtItsCapNotReadToTheEnd) {
    EndlessServer server;
    AnswerClient client;
    Got got;
    client.send(get(server.base(), QStringLiteral("/"), 1 << 20), got.reader());
    ASSERT_TRUE(waitUntil([&] { return got.arrived(); }));
    EXPECT_TRUE(got.answer->tooLong);
    EXPECT_TRUE(got.answer->body.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return server.hungUp; }));
    // What the socket buffers on both sides can hold beside the cap, never the endless rest.
    EXPECT_LT(server.sent, qint64(64) << 20);
}

TEST(AnswerClient, WithNoCapTheBodyIsDrainedAndOnlyTheStatusCounts) {
    FakeOllamaServer server;
    server.answer(QStringLiteral("/big"), 200, QByteArray(2 << 20, 'x'));
    AnswerClient client;
    Got got;
    // A cap of 0 does not count as exceeded: the 2 MiB body is left out of the answer, yet tooLong
    // stays false.
    client.send(get(server.base(), QStringLiteral("/big"), 0), got.reader());
    ASSERT_TRUE(waitUntil([&] { return got.arrived(); }));
    EXPECT_EQ(got.answer->status, 200);
    EXPECT_FALSE(got.answer->tooLong);
    EXPECT_TRUE(got.answer->body.isEmpty());
}

TEST(AnswerClient, PostsTheBodyGiven) {
    FakeOllamaServer server;
    server.answer(QStringLiteral("/api/generate"), 200, "{}");
    AnswerClient client;
    Got got;
    AnswerClient::Request request = get(server.base(), QStringLiteral("/api/generate"), 16);
    request.request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.post = R"({"model":"m"})";
    client.send(request, got.reader());
    ASSERT_TRUE(waitUntil([&] { return got.arrived(); }));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().method, "POST");
    EXPECT_EQ(server.requests().first().body, R"({"model":"m"})");
    EXPECT_EQ(got.answer->body, "{}");
}

TEST(AnswerClient, NoAnswerHasNoStatusAndNoBody) {
    FakeOllamaServer refused;
    // The address is taken while the server still listens; after close() nothing answers on that
    // port.
    const QUrl base = refused.base();
    refused.close();
    FakeOllamaServer cut;
    FakeOllamaServer::Answer dropped;
    dropped.cut = true;
    cut.answer(QStringLiteral("/x"), dropped);
    AnswerClient client;
    Got a, b;
    client.send(get(base, QStringLiteral("/x"), 1024), a.reader());
    client.send(get(cut.base(), QStringLiteral("/x"), 1024), b.reader());
    ASSERT_TRUE(waitUntil([&] { return a.arrived() && b.arrived(); }));
    for (Got* got : {&a, &b}) {
        EXPECT_EQ(got->answer->status, std::nullopt);
        EXPECT_TRUE(got->answer->body.isEmpty());
    }
}

TEST(AnswerClient, AClientEndedWithAnAnswerUnderWayNeverReadsIt) {
    FakeOllamaServer server;
    FakeOllamaServer::Answer silent;
    silent.silent = true;
    server.answer(QStringLiteral("/slow"), silent);
    // The callback shares ownership of the flag, so even a call after this test has returned would
    // write to live memory.
    auto read = std::make_shared<std::atomic<bool>>(false);
    {
        AnswerClient client;
        client.send(get(server.base(), QStringLiteral("/slow"), 16), [read](ServerAnswer) { *read = true; });
        // Waits until the request has reached the server, so that the client is destroyed with an
        // answer really pending and not before it has sent anything.
        ASSERT_TRUE(waitUntil([&] { return server.countTo(QStringLiteral("/slow")) == 1; }));
    }
    EXPECT_FALSE(*read);
}
