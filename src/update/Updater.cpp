#include "update/Updater.h"

#include "platform/AppSupportFolder.h"
#include "update/SigningKey.h"
#include "update/UpdateSigning.h"

#include <QDir>
#include <QFile>

namespace tavimo {

Updater::Updater(QObject* parent, bool isPublisher) : QObject(parent), isPublisher_(isPublisher) {}

Updater& Updater::shared() {
    static Updater* instance = new Updater;
    return *instance;
}

void Updater::start(BusyCheck isBusy) { isBusy_ = std::move(isBusy); }

QString Updater::signingKeyURL() { return QDir(appSupportFolder()).filePath(QStringLiteral("update_signing_key")); }

std::optional<SigningKey> Updater::loadSigningKey() {
    return loadSigningKey(signingKeyURL(), QString::fromLatin1(peerUpdatePublicKey));
}

std::optional<SigningKey> Updater::loadSigningKey(const QString& path, QStringView expectedPublicKeyHex) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // A key file is 64 hex digits and a line break; anything far longer is not one.
    QByteArray text = file.read(4096);
    std::optional<QByteArray> seed = hexDecode(QString::fromUtf8(text));
    text.fill('\0');
    if (!seed) return std::nullopt;
    std::optional<SigningKey> key = SigningKey::fromSeed(*seed);
    seed->fill('\0');
    if (!key || hexString(key->publicKey()) != expectedPublicKeyHex) return std::nullopt;
    return key;
}

} // namespace tavimo
