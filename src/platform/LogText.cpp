/*
 * Copies outside text one UTF-16 unit at a time, escaping what could break or disguise a log line.
 */
#include "platform/LogText.h"

namespace tavimo {

QString loggable(QStringView text, qsizetype limit) {
    QString out;
    const QStringView shown = text.left(limit);
    out.reserve(shown.size() + 1);
    for (const QChar c : shown) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph || category == QChar::Other_Format || c.isSurrogate())
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    if (text.size() > limit) out += u'\u2026';
    return out;
}

} // namespace tavimo
