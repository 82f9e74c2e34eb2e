#include "network/BlocklistText.h"

#include <QHash>
#include <QStringDecoder>
#include <algorithm>
#include <unordered_set>

namespace tavimo {

namespace {

struct ViewHash {
    size_t operator()(QStringView view) const noexcept { return qHash(view); }
};

// Names every hosts file carries for the machine itself.
bool isSkipped(QStringView name) {
    static const std::unordered_set<QStringView, ViewHash> skipped{
        u"localhost",     u"localhost.localdomain", u"local",           u"broadcasthost",
        u"0.0.0.0",       u"ip6-localhost",         u"ip6-loopback",    u"ip6-localnet",
        u"ip6-mcastprefix", u"ip6-allnodes",        u"ip6-allrouters",  u"ip6-allhosts",
    };
    return skipped.count(name) > 0;
}

// Calls `visit` with each code point of `text`; stops when it returns false.
template <typename Visit>
bool allCodePoints(QStringView text, Visit visit) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            c = QChar::surrogateToUcs4(char16_t(c), text[i].unicode());
        }
        if (!visit(c)) return false;
    }
    return true;
}

qsizetype codePointCount(QStringView text) {
    qsizetype n = 0;
    allCodePoints(text, [&n](char32_t) { return ++n, true; });
    return n;
}

bool isAsciiDigit(char32_t c) { return c >= u'0' && c <= u'9'; }

// "0.0.0.0", "127.0.0.1", "::", "::1": the address column of a hosts line.
bool looksLikeAddress(QStringView token) {
    return (token.contains(u'.') || token.contains(u':')) && allCodePoints(token, [](char32_t c) {
               return c == u'.' || c == u':' || isAsciiDigit(c) || (c > 0x7f && QChar::isNumber(c));
           });
}

bool isDomainCharacter(char32_t c) {
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || isAsciiDigit(c) || c == u'.' ||
               c == u'-' || c == u'_';
    return QChar::isLetterOrNumber(c);
}

// Lower-cases `token` into `out`, reusing its buffer for the common ASCII case.
void lowered(QStringView token, QString& out) {
    const bool ascii = std::all_of(token.begin(), token.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii) {
        out = token.toString().toLower();
        return;
    }
    out.resize(token.size());
    QChar* to = out.data();
    for (QChar c : token) *to++ = (c >= u'A' && c <= u'Z') ? QChar(c.unicode() + 32) : c;
}

bool isListDomain(QStringView name) {
    if (name.size() < 4 || !name.contains(u'.') || name.startsWith(u'.') || name.startsWith(u'-')) return false;
    const qsizetype length = codePointCount(name);
    return length >= 4 && length <= 253 && !isSkipped(name) && allCodePoints(name, isDomainCharacter);
}

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

} // namespace

QStringList parseBlocklist(const QString& text) {
    QStringList kept;
    // Views into the strings of `kept`, whose buffers stay where they are.
    std::unordered_set<QStringView, ViewHash> seen;
    QString scratch;

    auto keep = [&](QStringView token) {
        lowered(token, scratch);
        if (!isListDomain(scratch) || seen.count(scratch)) return;
        kept.append(QString(scratch.constData(), scratch.size()));
        seen.insert(QStringView(kept.constLast()));
    };

    const QChar* p = text.constData();
    const QChar* const end = p + text.size();
    while (p < end) {
        const QChar* lineEnd = std::find_if(p, end, [](QChar c) { return c == u'\n' || c == u'\r'; });
        const QChar* const content = std::find(p, lineEnd, u'#');
        const QChar* q = p;
        // The next token of the line before its comment; empty at the end.
        auto next = [&q, content]() {
            while (q < content && isBlank(*q)) ++q;
            const QChar* start = q;
            while (q < content && !isBlank(*q)) ++q;
            return QStringView(start, q);
        };
        const QStringView first = next();
        QStringView token = next();
        if (token.isEmpty() || !looksLikeAddress(first)) {
            // A plain list, or a line whose first word names the domain.
            if (!first.isEmpty()) keep(first);
        } else {
            // A hosts line: every name after the address.
            for (; !token.isEmpty(); token = next()) keep(token);
        }
        p = lineEnd + 1;
    }
    return kept;
}

QString decodeBlocklist(const QByteArray& body) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(body);
    if (utf8.hasError()) return QString::fromLatin1(body);
    return text;
}

} // namespace tavimo
