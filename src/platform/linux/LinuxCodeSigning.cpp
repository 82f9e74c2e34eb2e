/*
 * Answers signing questions about an install tree by passing its path and one public key to
 * SignedFileList. signingDetails turns the signed identity into key=value lines, while
 * verifyStrict returns the list's own check of the tree.
 */
#include "platform/linux/LinuxCodeSigning.h"

#include "platform/linux/SignedFileList.h"

namespace tavimo {

LinuxCodeSigning::LinuxCodeSigning(QString treePublicKeyHex) : publicKey_(std::move(treePublicKeyHex)) {}

QString LinuxCodeSigning::signingDetails(const QString& app) {
    const std::optional<SignedFileList::Identity> identity = SignedFileList::signedIdentity(app, publicKey_);
    if (!identity) return app + QStringLiteral(": code object is not signed at all\n");
    // For the app path /opt/tavimo the first line reads "Executable=/opt/tavimo/bin/tavimo".
    return QStringLiteral("Executable=") + app + QStringLiteral("/bin/tavimo\n") +
           QStringLiteral("Identifier=") + identity->identifier + u'\n' +
           QStringLiteral("Authority=Ed25519 tree key ") + publicKey_ + u'\n' +
           QStringLiteral("TeamIdentifier=") + identity->team + u'\n';
}

bool LinuxCodeSigning::verifyStrict(const QString& app) { return SignedFileList::verify(app, publicKey_); }

bool LinuxCodeSigning::assess(const QString&) { return true; }

CodeSigning& CodeSigning::system() {
    static LinuxCodeSigning signing;
    return signing;
}

} // namespace tavimo
