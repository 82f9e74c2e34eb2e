#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <deque>

class QTcpSocket;

namespace tavimo::test {

// A small HTTP/1.1 server on 127.0.0.1 (ephemeral port) that stands in for the Ollama
// server: "api/ps", "api/tags", "api/generate" or any other path answer from a script.
// Connections are kept alive as the client asks; answers can be delayed, withheld, or
// streamed as newline-delimited JSON in chunks.
class FakeOllamaServer final : public QObject {
    Q_OBJECT
public:
    struct Answer {
        Answer() = default;
        Answer(int status, QByteArray body, int delayMs = 0)
            : status(status), body(std::move(body)), delayMs(delayMs) {}
        int status = 200;
        QByteArray body;
        int delayMs = 0;       // the answer is sent this long after the request arrived
        bool silent = false;   // no answer at all: the client's time-out decides
        bool cut = false;      // no answer: the connection is cut once the request is read
        QList<QByteArray> chunks;  // when set, sent chunked, one NDJSON line per chunk
    };

    struct Request {
        QString method;
        QString path;     // without the query, e.g. "/api/ps"
        QHash<QByteArray, QByteArray> headers;  // names lower-cased
        QByteArray body;
        QJsonObject json() const;
    };

    explicit FakeOllamaServer(QObject* parent = nullptr);
    ~FakeOllamaServer() override;

    QUrl base() const;
    quint16 port() const { return server_.serverPort(); }

    // The answer every request to `path` ("/api/ps") gets from now on.
    void answer(const QString& path, Answer answer);
    void answer(const QString& path, int status, const QByteArray& body) { answer(path, Answer{status, body}); }
    // One answer for the next request to `path`, before the standing one.
    void answerOnce(const QString& path, Answer answer);

    const QList<Request>& requests() const { return requests_; }
    QList<Request> requestsTo(const QString& path) const;
    int countTo(const QString& path) const { return int(requestsTo(path).size()); }
    // Requests whose answer has not been sent yet.
    int pending() const { return pending_; }
    void clearRequests() { requests_.clear(); }

    // Stops listening and drops every connection, so the address refuses connections.
    void close();

signals:
    void requestReceived();

private:
    void onReadable(QTcpSocket* socket);
    void respond(QTcpSocket* socket, const Request& request);
    static void write(QTcpSocket* socket, const Answer& answer);

    QTcpServer server_;
    QHash<QString, Answer> standing_;
    QHash<QString, std::deque<Answer>> once_;
    QHash<QTcpSocket*, QByteArray> buffers_;
    QList<Request> requests_;
    int pending_ = 0;
};

} // namespace tavimo::test
