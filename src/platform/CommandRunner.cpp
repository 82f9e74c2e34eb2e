/*
 * Turns a prompt's outcome, a tool's raw bytes and outside text into strings that can be shown or
 * put in a shell line.
 */
#include "platform/CommandRunner.h"

#include <QStringDecoder>

namespace tavimo {

std::optional<QString> AdminOutcome::message() const {
    switch (kind) {
    case Kind::ran: return std::nullopt;
    case Kind::cancelled: return QStringLiteral("Cancelled.");
    case Kind::noPrompt: return QStringLiteral("No administrator prompt is available on this system.");
    case Kind::failed: break;
    }
    return text.value_or(QStringLiteral("An admin step failed."));
}

QString stringFromData(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    return decoder.decode(bytes);
}

QString shellQuote(const QString& value) {
    QString out = value;
    // Nothing can be escaped inside single quotes, so each quote closes the word, adds an escaped
    // one and reopens: it's becomes 'it'\''s'.
    out.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

} // namespace tavimo
