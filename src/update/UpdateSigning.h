#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

namespace tavimo {

class SigningKey;

// The public half of the maker's key for peer updates: manifests that other machines
// publish are checked with it, and a signing key file must hold its private half.
inline constexpr const char* peerUpdatePublicKey = "fc545ee2d88bb80aac5410a9d79929357771f22a7e5a3d216ba677b158a527d2";

// The small trust operations every updater shares. None reports in words: each gives
// a value or none, and the caller decides what the user sees.

// Two lower-case hex digits per byte, no separators.
QString hexString(QByteArrayView bytes);
// Hex text back to bytes; upper case is accepted and white space anywhere is ignored.
// None for an odd number of digits or a character that is not one.
std::optional<QByteArray> hexDecode(QStringView text);
// The SHA-256 digest as 64 lower-case hex digits.
QString sha256Hex(QByteArrayView bytes);
// True only when `signatureText` is a valid Ed25519 signature, by the key in
// `publicKeyHex`, over exactly `data`: the bytes as read, never a re-encoding.
bool verifyUpdateSignature(QByteArrayView data, QStringView signatureText, QStringView publicKeyHex);
// The signature of exactly `manifest` as hex text.
std::optional<QString> signUpdateManifest(QByteArrayView manifest, const SigningKey& key);

} // namespace tavimo
