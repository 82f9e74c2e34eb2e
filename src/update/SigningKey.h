#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace tavimo {

// An Ed25519 private key. The secret bytes are wiped when the key goes away and are
// never written anywhere by this type.
class SigningKey {
public:
    // The key derived from its 32-byte seed (the raw private key); none for any other length.
    static std::optional<SigningKey> fromSeed(QByteArrayView seed);

    SigningKey(SigningKey&& other) noexcept;
    SigningKey& operator=(SigningKey&& other) noexcept;
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;
    ~SigningKey();

    // The 32 raw bytes of the matching public key.
    QByteArray publicKey() const;
    // The 64-byte detached signature of exactly `message`.
    QByteArray sign(QByteArrayView message) const;

private:
    SigningKey() = default;
    void wipe();

    QByteArray secret_;  // libsodium's 64-byte form: seed, then public key
};

} // namespace tavimo
