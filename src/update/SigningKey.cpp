/*
 * Derives an Ed25519 key pair from a seed with libsodium and signs with it. The secret lives in
 * one buffer that moves from key to key and is zeroed on destruction or before being replaced.
 */
#include "update/SigningKey.h"

#include <sodium.h>

namespace tavimo {

std::optional<SigningKey> SigningKey::fromSeed(QByteArrayView seed) {
    // `sodium_init` gives 1 when it has already run, so only a negative result is a failure.
    if (seed.size() != crypto_sign_SEEDBYTES || sodium_init() < 0) return std::nullopt;
    SigningKey key;
    key.secret_.resize(crypto_sign_SECRETKEYBYTES);
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    if (crypto_sign_seed_keypair(publicKey, reinterpret_cast<unsigned char*>(key.secret_.data()),
                                 reinterpret_cast<const unsigned char*>(seed.data())) != 0)
        return std::nullopt;
    return key;
}

SigningKey::SigningKey(SigningKey&& other) noexcept : secret_(std::move(other.secret_)) { other.secret_.clear(); }

SigningKey& SigningKey::operator=(SigningKey&& other) noexcept {
    // Without this test, assigning a key to itself would wipe the secret before moving it.
    if (this != &other) {
        wipe();
        secret_ = std::move(other.secret_);
        other.secret_.clear();
    }
    return *this;
}

SigningKey::~SigningKey() { wipe(); }

void SigningKey::wipe() {
    if (!secret_.isEmpty()) sodium_memzero(secret_.data(), size_t(secret_.size()));
    secret_.clear();
}

QByteArray SigningKey::publicKey() const {
    QByteArray out(crypto_sign_PUBLICKEYBYTES, Qt::Uninitialized);
    crypto_sign_ed25519_sk_to_pk(reinterpret_cast<unsigned char*>(out.data()),
                                 reinterpret_cast<const unsigned char*>(secret_.constData()));
    return out;
}

// libsodium reads a fixed 64 bytes from `secret_`, so neither this nor `publicKey` may be called
// on a key that has been moved from.
QByteArray SigningKey::sign(QByteArrayView message) const {
    QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), quint64(message.size()),
                         reinterpret_cast<const unsigned char*>(secret_.constData()));
    return signature;
}

} // namespace tavimo
