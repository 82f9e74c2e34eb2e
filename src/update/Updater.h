#pragma once

#include "update/BusyCheck.h"

#include <QObject>
#include <QStringView>
#include <optional>

namespace tavimo {

class SigningKey;

// The peer updater for the user's other machines. Not built yet: start keeps the busy check and runs no checks.
class Updater : public QObject {
    Q_OBJECT
public:
    // `isPublisher`: this machine holds the update signing key.
    explicit Updater(QObject* parent = nullptr, bool isPublisher = false);

    static Updater& shared();

    void start(BusyCheck isBusy);
    const BusyCheck& busyCheck() const { return isBusy_; }
    // Fixed when the updater is made. The shared updater does not look for the key
    // until the peer updates it publishes are built, so it never counts as the publisher.
    bool isPublisher() const { return isPublisher_; }

    // Where the publishing machine keeps its update signing key (placed there by hand;
    // the program only reads it).
    static QString signingKeyURL();
    // The key in that file, read afresh each time; none when it is missing, unreadable,
    // not a 32-byte seed in hex, or not the half of `peerUpdatePublicKey`.
    static std::optional<SigningKey> loadSigningKey();
    static std::optional<SigningKey> loadSigningKey(const QString& path, QStringView expectedPublicKeyHex);

private:
    BusyCheck isBusy_;
    bool isPublisher_;
};

} // namespace tavimo
