/*
 * Serves scripted HTTP answers over real local sockets. Bytes collect in one buffer per connection
 * until a whole request is there; it is then recorded, answered by path and announced with
 * `requestReceived`. One-time answers go before standing ones, and an unscripted path gets a 404.
 * Everything runs from Qt signals and timers, so the thread needs a running event loop.
 */
#include "FakeOllamaServer.h"

#include <QJsonDocument>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace tavimo::test {

QJsonObject FakeOllamaServer::Request::json() const { return QJsonDocument::fromJson(body).object(); }

FakeOllamaServer::FakeOllamaServer(QObject* parent) : QObject(parent) {
    // Port 0 lets the system pick a free port, so servers can run side by side; `base()` reports
    // the one chosen.
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            socket->setParent(this);
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            buffers_.insert(socket, {});
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                buffers_.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

FakeOllamaServer::~FakeOllamaServer() { close(); }

QUrl FakeOllamaServer::base() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()));
}

void FakeOllamaServer::answer(const QString& path, Answer answer) { standing_.insert(path, std::move(answer)); }

void FakeOllamaServer::answerOnce(const QString& path, Answer answer) { once_[path].push_back(std::move(answer)); }

QList<FakeOllamaServer::Request> FakeOllamaServer::requestsTo(const QString& path) const {
    QList<Request> list;
    for (const Request& r : requests_)
        if (r.path == path) list << r;
    return list;
}

void FakeOllamaServer::close() {
    server_.close();
    const auto sockets = buffers_.keys();
    // Emptied before the sockets are aborted: `abort()` can emit `disconnected` at once, whose
    // handler also edits this table. The loop therefore walks a copy of the keys.
    buffers_.clear();
    for (QTcpSocket* socket : sockets) {
        socket->abort();
        socket->deleteLater();
    }
}

void FakeOllamaServer::onReadable(QTcpSocket* socket) {
    // After `close()` the socket has no entry, and indexing would quietly create a new one.
    if (!buffers_.contains(socket)) return;
    QByteArray& buffer = buffers_[socket];
    buffer += socket->readAll();
    // One loop turn may hold several pipelined requests.
    for (;;) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        // The header block is still incomplete; the bytes stay buffered for the next `readyRead`.
        if (headerEnd < 0) return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        Request request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = QString::fromLatin1(first.value(0));
        request.path = QString::fromLatin1(first.value(1).split('?').value(0));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0) request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        // Waits for the whole body, leaving the buffer untouched so the header is parsed again
        // next time. With the header end at 80 and a length of 20, 104 bytes are needed.
        if (buffer.size() < headerEnd + 4 + length) return;
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);
        requests_ << request;
        respond(socket, request);
        emit requestReceived();
    }
}

void FakeOllamaServer::respond(QTcpSocket* socket, const Request& request) {
    Answer answer;
    auto once = once_.find(request.path);
    if (once != once_.end() && !once->empty()) {
        answer = once->front();
        // Each one-time answer is used up by one request; when the queue is empty, the standing
        // answer applies again.
        once->pop_front();
    } else if (standing_.contains(request.path)) {
        answer = standing_.value(request.path);
    } else {
        answer = Answer{404, QByteArrayLiteral("404 page not found")};
    }
    if (answer.silent) return;
    if (answer.cut) {
        // After the caller's loop over this socket's buffer is done with it.
        QMetaObject::invokeMethod(this, [guarded = QPointer<QTcpSocket>(socket)] {
            if (guarded) guarded->abort();
        }, Qt::QueuedConnection);
        return;
    }
    if (answer.delayMs <= 0) {
        write(socket, answer);
        return;
    }
    // Counts delayed answers only; the timer lowers it even if the client has left by then.
    ++pending_;
    QPointer<QTcpSocket> guarded(socket);
    QTimer::singleShot(answer.delayMs, this, [this, guarded, answer] {
        --pending_;
        if (guarded && guarded->state() == QAbstractSocket::ConnectedState) write(guarded, answer);
    });
}

void FakeOllamaServer::write(QTcpSocket* socket, const Answer& answer) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " Status\r\n"
                      "Content-Type: application/json; charset=utf-8\r\n"
                      "Connection: keep-alive\r\n";
    if (answer.chunks.isEmpty()) {
        socket->write(head + "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n\r\n" + answer.body);
        return;
    }
    QByteArray out = head + "Transfer-Encoding: chunked\r\n\r\n";
    for (const QByteArray& chunk : answer.chunks) {
        // The newline counts towards the chunk size, which is written in hexadecimal: 15 bytes of
        // text become 16 and are announced as "10".
        const QByteArray line = chunk + "\n";
        out += QByteArray::number(line.size(), 16) + "\r\n" + line + "\r\n";
    }
    // The zero-size chunk tells the client that the body is complete, as no Content-Length was
    // sent.
    out += "0\r\n\r\n";
    socket->write(out);
}

} // namespace tavimo::test
