#pragma once

#include "update/SigningKey.h"
#include "update/UpdateSigning.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>

namespace tavimo::test {

// A fresh Ed25519 key pair for one test: the tests never share a key with the program.
struct UpdateKeys {
    QByteArray seed = randomSeed();
    SigningKey key = *SigningKey::fromSeed(seed);
    QString publicHex = hexString(key.publicKey());
    QString seedHex = hexString(seed);

    QString sign(const QByteArray& data) const { return *signUpdateManifest(data, key); }

    static QByteArray randomSeed() {
        QByteArray seed(32, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(seed.data()), 8);
        return seed;
    }
};

} // namespace tavimo::test
