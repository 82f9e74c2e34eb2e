/*
 * Turns bytes into hex text and back, and uses that text form for digests, signatures and public
 * keys. Verification decodes the key and the signature before handing raw bytes to libsodium;
 * signing goes the other way.
 */
#include "update/UpdateSigning.h"

#include "platform/Sha256.h"
#include "update/SigningKey.h"

#include <QChar>
#include <sodium.h>

namespace tavimo {

namespace {
int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}
} // namespace

QString hexString(QByteArrayView bytes) { return QString::fromLatin1(bytes.toByteArray().toHex()); }

std::optional<QByteArray> hexDecode(QStringView text) {
    QByteArray out;
    out.reserve(text.size() / 2);
    // The first digit of a pair waits here; -1 means none is waiting. For "4f", 4 waits, then 4 <<
    // 4 | 15 gives the byte 0x4f.
    int high = -1;
    for (const QChar c : text) {
        if (c.isSpace()) continue;
        const int digit = hexDigit(c);
        if (digit < 0) return std::nullopt;
        if (high < 0) {
            high = digit;
        } else {
            out.append(char(high << 4 | digit));
            high = -1;
        }
    }
    if (high >= 0) return std::nullopt;
    return out;
}

QString sha256Hex(QByteArrayView bytes) {
    Sha256 digest;
    digest.add(bytes);
    return digest.finishHex();
}

bool verifyUpdateSignature(QByteArrayView data, QStringView signatureText, QStringView publicKeyHex) {
    if (sodium_init() < 0) return false;
    const std::optional<QByteArray> key = hexDecode(publicKeyHex);
    // libsodium takes no length for the key or the signature and reads a fixed number of bytes, so
    // a short one must be refused before the call.
    if (!key || key->size() != crypto_sign_PUBLICKEYBYTES) return false;
    const std::optional<QByteArray> signature = hexDecode(signatureText);
    if (!signature || signature->size() != crypto_sign_BYTES) return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature->constData()),
                                       reinterpret_cast<const unsigned char*>(data.data()), quint64(data.size()),
                                       reinterpret_cast<const unsigned char*>(key->constData())) == 0;
}

std::optional<QString> signUpdateManifest(QByteArrayView manifest, const SigningKey& key) {
    const QByteArray signature = key.sign(manifest);
    if (signature.size() != crypto_sign_BYTES) return std::nullopt;
    return hexString(signature);
}

} // namespace tavimo
