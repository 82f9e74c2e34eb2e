/*
 * Streams bytes through libsodium's SHA-256: the constructor starts the state, add feeds it and
 * finishHex closes it, so nothing may be added afterwards.
 */
#include "platform/Sha256.h"

#include <QByteArray>

#include <sodium.h>

namespace tavimo {

// The header reserves plain bytes instead of including sodium.h; the build stops here if
// libsodium's state outgrows them.
static_assert(sizeof(crypto_hash_sha256_state) <= 128 && alignof(crypto_hash_sha256_state) <= 8);

namespace {
crypto_hash_sha256_state* state(unsigned char* raw) { return reinterpret_cast<crypto_hash_sha256_state*>(raw); }
} // namespace

Sha256::Sha256() { crypto_hash_sha256_init(state(state_)); }

void Sha256::add(QByteArrayView bytes) {
    crypto_hash_sha256_update(state(state_), reinterpret_cast<const unsigned char*>(bytes.data()),
                              quint64(bytes.size()));
}

QString Sha256::finishHex() {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(state(state_), digest);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), sizeof digest).toHex());
}

} // namespace tavimo
