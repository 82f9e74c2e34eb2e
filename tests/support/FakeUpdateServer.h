#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QUrl>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace tavimo::test {

// The maker's update server on 127.0.0.1 (ephemeral port), over HTTPS with a
// certificate made for the run, or over plain HTTP. Each path answers with what the
// test set; every other path answers 404. Serves on the thread that made it.
class FakeUpdateServer final : public QObject {
    Q_OBJECT
public:
    explicit FakeUpdateServer(bool tls = true, QObject* parent = nullptr);
    ~FakeUpdateServer() override;

    // "https://127.0.0.1:PORT/"
    QString base() const;
    // The certificate a client must trust to reach it.
    QSslCertificate certificate() const;

    void answer(const QString& path, const QByteArray& body, int status = 200);
    void remove(const QString& path) { answers_.remove(path); }
    // Requests to `path` are read and never answered.
    void hold(const QString& path) { held_.insert(path); }
    // Requests to `path` are read and their connection is cut without an answer.
    void drop(const QString& path) { dropped_.insert(path); }
    int countTo(const QString& path) const { return counts_.value(path); }
    // Requests to any path.
    int requestCount() const;
    // The request line and headers of the last request to `path`.
    QByteArray lastRequestTo(const QString& path) const { return heads_.value(path); }

private:
    struct Answer {
        int status = 200;
        QByteArray body;
    };
    void serve(QTcpSocket* socket);

    std::unique_ptr<QTcpServer> server_;
    bool tls_;
    QHash<QString, Answer> answers_;
    QHash<QString, int> counts_;
    QHash<QString, QByteArray> heads_;
    QSet<QString> held_;
    QSet<QString> dropped_;
};

} // namespace tavimo::test
