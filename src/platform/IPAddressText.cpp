/*
 * Recognises IP address literals and filters lists by them: a check of length and characters comes
 * first, then inet_pton decides.
 */
#include "platform/IPAddressText.h"

#include "platform/LogText.h"

#include <arpa/inet.h>

namespace tavimo {

std::optional<IPFamily> ipLiteralFamily(QStringView text) {
    if (text.isEmpty() || text.size() > 45) return std::nullopt;
    // Room for the 45 characters allowed above and the closing null that inet_pton needs.
    char latin[46];
    qsizetype n = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Keeps the cast to char lossless and refuses an embedded null, which would end the text
        // early for the parser.
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F') || u == u'.' || u == u':'))
            return std::nullopt;
        latin[n++] = char(u);
    }
    latin[n] = '\0';
    unsigned char buffer[16];
    if (inet_pton(AF_INET, latin, buffer) == 1) return IPFamily::v4;
    if (inet_pton(AF_INET6, latin, buffer) == 1) return IPFamily::v6;
    return std::nullopt;
}

QStringList keptIPLiterals(const QStringList& texts) {
    QStringList kept;
    kept.reserve(texts.size());
    const QString* first = nullptr;
    for (const QString& text : texts) {
        if (ipLiteralFamily(text))
            kept << text;
        else if (!first)
            first = &text;
    }
    // One line however many were dropped: 5 texts with 3 kept logs 2 and quotes the first.
    if (first)
        qWarning("Blocking: %lld texts that are no IP addresses were left out, the first \"%s\"",
                 static_cast<long long>(texts.size() - kept.size()), qUtf8Printable(loggable(*first)));
    return kept;
}

} // namespace tavimo
