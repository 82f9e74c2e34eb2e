/*
 * Runs a small HTTP server on the loopback address that answers one request per connection from a
 * table of paths. The constructor picks a TLS or plain server, connects the signals and starts
 * listening; from then on each socket's incoming data goes to serve. That method gathers bytes
 * until the headers are complete, records the request, then holds, cuts or answers it. Everything
 * runs from the event loop, so the thread that made the server has to keep one turning.
 */
#include "FakeUpdateServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>

namespace tavimo::test {

namespace {
struct Identity {
    QSslCertificate certificate;
    QSslKey key;
};

// One self-signed certificate for 127.0.0.1 per test run, made by the openssl tool.
const Identity& identity() {
    // Made on first use and shared by all servers of the process, so a client that trusts one
    // server's certificate trusts them all.
    static const Identity made = [] {
        QTemporaryDir dir;
        const QString key = dir.filePath(QStringLiteral("key.pem"));
        const QString cert = dir.filePath(QStringLiteral("cert.pem"));
        QProcess::execute(QStringLiteral("openssl"),
                          {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                           QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                           QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert, QStringLiteral("-days"),
                           QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                           QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
        QFile certFile(cert);
        QFile keyFile(key);
        certFile.open(QIODevice::ReadOnly);
        keyFile.open(QIODevice::ReadOnly);
        // Both files are read into memory here, because the temporary folder is deleted when the
        // lambda returns.
        return Identity{QSslCertificate(certFile.readAll()), QSslKey(keyFile.readAll(), QSsl::Ec)};
    }();
    return made;
}
} // namespace

FakeUpdateServer::FakeUpdateServer(bool tls, QObject* parent) : QObject(parent), tls_(tls) {
    if (tls) {
        auto server = std::make_unique<QSslServer>();
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        // The certificate and key must be in place before listen, since handshakes use this
        // configuration.
        config.setLocalCertificate(identity().certificate);
        config.setPrivateKey(identity().key);
        server->setSslConfiguration(config);
        server_ = std::move(server);
    } else {
        server_ = std::make_unique<QTcpServer>();
    }
    connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // Data may have arrived before readyRead was connected, and no signal would come for
            // it, so the socket is read once right away.
            serve(socket);
        }
    });
    // Port 0 lets the system choose a free port; base() reads back the one it got.
    server_->listen(QHostAddress::LocalHost, 0);
}

// Defined here because the header only forward-declares QTcpServer, and unique_ptr needs the full
// type to delete it.
FakeUpdateServer::~FakeUpdateServer() = default;

QString FakeUpdateServer::base() const {
    return QStringLiteral("%1://127.0.0.1:%2/").arg(tls_ ? QStringLiteral("https") : QStringLiteral("http")).arg(server_->serverPort());
}

QSslCertificate FakeUpdateServer::certificate() const { return identity().certificate; }

void FakeUpdateServer::answer(const QString& path, const QByteArray& body, int status) { answers_.insert(path, {status, body}); }

// Counts held, dropped and 404 requests too, as serve counts before it chooses an answer.
int FakeUpdateServer::requestCount() const {
    int total = 0;
    for (const int count : counts_) total += count;
    return total;
}

void FakeUpdateServer::serve(QTcpSocket* socket) {
    // A request can arrive in pieces, so the part read so far is kept on the socket itself and
    // goes away with it.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    // The blank line ends the headers; a body isn't waited for. Once marked answered, later bytes
    // on the same socket are ignored.
    if (!request.contains("\r\n\r\n") || socket->property("answered").toBool()) return;
    socket->setProperty("answered", true);
    const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
    // "GET /feed HTTP/1.1" gives "/feed", so paths passed to answer, hold and drop need the
    // leading slash, and any query string is part of the key.
    const QString path = line.size() > 1 ? QString::fromLatin1(line[1]) : QString();
    counts_[path] += 1;
    heads_[path] = request.left(request.indexOf("\r\n\r\n"));
    // The connection stays open, so the client waits until it gives up. A path both held and
    // dropped is held.
    if (held_.contains(path)) return;
    if (dropped_.contains(path)) {
        socket->abort();
        return;
    }
    const auto it = answers_.constFind(path);
    const Answer answer = it == answers_.cend() ? Answer{404, "not here"} : *it;
    socket->write("HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\nContent-Length: " +
                  QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n");
    socket->write(answer.body);
    // Closes only after the pending bytes are written, whereas abort above discards them.
    socket->disconnectFromHost();
}

} // namespace tavimo::test
