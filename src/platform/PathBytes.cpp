#include "platform/PathBytes.h"

#include <QUrl>

namespace tavimo {

namespace {

constexpr char16_t kFirstKeptByte = 0xDC80;
constexpr char16_t kLastKeptByte = 0xDCFF;

// A byte kept from a name that is not UTF-8, rather than the second half of a pair.
bool isKeptByte(QStringView path, qsizetype i) {
    const char16_t c = path[i].unicode();
    return c >= kFirstKeptByte && c <= kLastKeptByte && !(i > 0 && path[i - 1].isHighSurrogate());
}

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence at `at` and its code point; 0 when the
// bytes there are not one (overlong forms, surrogates and values above U+10FFFF
// included).
int utf8Sequence(QByteArrayView bytes, qsizetype at, char32_t& code) {
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[at + i]); };
    const unsigned char lead = byte(0);
    int length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (at + length > bytes.size()) return 0;
    for (int i = 1; i < length; ++i) {
        if (!isContinuation(byte(i))) return 0;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

} // namespace

QString pathFromBytes(QByteArrayView bytes) {
    if (bytes.isValidUtf8()) return QString::fromUtf8(bytes);
    QString text;
    text.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        char32_t code = 0;
        const int length = utf8Sequence(bytes, at, code);
        if (length == 0) {
            text += QChar(char16_t(0xDC00 + static_cast<unsigned char>(bytes[at])));
            ++at;
        } else {
            text += QString::fromUcs4(&code, 1);
            at += length;
        }
    }
    return text;
}

QByteArray pathBytes(QStringView path) {
    QByteArray bytes;
    qsizetype done = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (!isKeptByte(path, i)) continue;
        bytes += path.mid(done, i - done).toUtf8();
        bytes += char(path[i].unicode() - 0xDC00);
        done = i + 1;
    }
    // Any other unpaired surrogate came from no file name; Qt writes it as "?".
    return done == 0 ? path.toUtf8() : bytes + path.mid(done).toUtf8();
}

QUrl fileUrl(const QString& path) {
    return QUrl::fromEncoded("file://" + pathBytes(path).toPercentEncoding("/"), QUrl::StrictMode);
}

} // namespace tavimo
