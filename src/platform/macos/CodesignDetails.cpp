/*
 * Picks the signature's fields out of codesign's text line by line, matching each key at the
 * line's start.
 */
#include "platform/macos/CodesignDetails.h"

#include <QStringList>

namespace tavimo::codesign {

CodeSignature parseDetails(const QString& output) {
    static const QString identifierKey = QStringLiteral("Identifier=");
    static const QString teamKey = QStringLiteral("TeamIdentifier=");
    static const QString authorityKey = QStringLiteral("Authority=");
    CodeSignature signature;
    for (const QString& line : output.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(identifierKey)) {
            signature.identifier = line.mid(identifierKey.size());
        } else if (line.startsWith(teamKey)) {
            const QString team = line.mid(teamKey.size());
            signature.teamID = team == QLatin1String("not set") ? std::nullopt : std::optional<QString>(team);
        } else if (line.startsWith(authorityKey) && !signature.signedBy) {
            // codesign prints the certificate chain from the signer up to the root, so later
            // authorities must not replace the first.
            signature.signedBy = line.mid(authorityKey.size());
        }
    }
    // Searched in the whole output because the program's path comes before these words on their
    // line.
    if (output.contains(QLatin1String("code object is not signed"))) signature.signedBy = QStringLiteral("Not signed");
    return signature;
}

} // namespace tavimo::codesign
