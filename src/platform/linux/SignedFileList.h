#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

namespace tavimo {

// What stands in for code signing on Linux: the install tree's list of every regular
// file (path, size, SHA-256, executable bit) and link (its target), with the app's
// identifier, team, version and build, signed with the maker's tree key. The list
// and its signature lie in the tree's "_CodeSignature" folder.
class SignedFileList {
public:
    struct Identity {
        QString identifier;
        QString team;
        QString version;
        QString build;
        bool operator==(const Identity&) const = default;
    };
    // Ed25519 signing of the given bytes, by whoever holds the private key.
    using Signer = std::function<QByteArray(QByteArrayView)>;

    static constexpr const char* folder = "_CodeSignature";
    static constexpr const char* listFile = "files.json";
    static constexpr const char* signatureFile = "files.sig";

    // The list of the tree as it is now; none when it holds something that cannot be
    // listed (a device, a pipe, a link that leads out) or cannot be read.
    static std::optional<QByteArray> make(const QString& tree, const Identity& identity);
    // Writes the list and its signature into the tree.
    static bool write(const QString& tree, const Identity& identity, const Signer& sign);
    // The identity of a list whose signature by `publicKeyHex` is good (the files are not compared).
    static std::optional<Identity> signedIdentity(const QString& tree, QStringView publicKeyHex);
    // The strict check: the signature is good, every listed file and link is there as
    // listed, nothing is unlisted and no link leads out of the tree.
    static bool verify(const QString& tree, QStringView publicKeyHex);
};

} // namespace tavimo
