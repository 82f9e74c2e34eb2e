#include "app/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace tavimo {

namespace {

const QByteArray reopenMessage = QByteArrayLiteral("reopen\n");

QString defaultPath() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    return dir + QStringLiteral("/Tavimo.sock");
}

} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), path_(socketPath.isEmpty() ? defaultPath() : std::move(socketPath)) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::handOverToRunningCopy(int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(path_);
    // A socket left by a copy that crashed refuses the connection: no copy runs.
    if (!socket.waitForConnected(timeoutMs)) return false;
    // A copy runs. Its main thread may be held up (an administrator prompt, a long
    // tick) and answer late; the request waits in the socket until it reads it, so
    // this copy ends either way instead of starting a second app beside it.
    socket.write(reopenMessage);
    socket.waitForBytesWritten(timeoutMs);
    socket.waitForReadyRead(timeoutMs);
    return true;
}

bool SingleInstance::listen() {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path_)) {
        // A socket left by a copy that crashed: nobody answers on it any more.
        QLocalServer::removeServer(path_);
        if (!server_->listen(path_)) return false;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (!peer->canReadLine()) {
                    if (peer->bytesAvailable() > 64) peer->disconnectFromServer();
                    return;
                }
                const QByteArray line = peer->readLine(64);
                if (line != reopenMessage) {
                    peer->disconnectFromServer();
                    return;
                }
                peer->write("ok\n");
                peer->flush();
                peer->disconnectFromServer();
                emit reopenRequested();
            });
        }
    });
    return true;
}

} // namespace tavimo
