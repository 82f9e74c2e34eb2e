// The check every hosts text the app makes must pass: the user's lines come out byte
// for byte as the file had them outside the app's whole sections, and the app's section
// at the end holds nothing but an address and one name per line.
#pragma once

#include "network/BlocklistText.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace tavimo::fuzz {

inline const QByteArray hostsBegin = QByteArrayLiteral("# Tavimo rules \xe2\x80\x93 begin");
inline const QByteArray hostsEnd = QByteArrayLiteral("# Tavimo rules \xe2\x80\x93 end");

// A name after an address on a hosts line: nothing that ends the field or the line.
inline bool isOneField(const QString& name) {
    if (name.isEmpty()) return false;
    for (const QChar c : name)
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == u'#' || c == u'\0' ||
            c.isSpace())
            return false;
    return true;
}

// "0.0.0.0 NAME", then "::0 NAME": one name as the app writes it; none when the two
// lines are not such a pair.
inline std::optional<QString> sectionPair(const QByteArray& four, const QByteArray& six) {
    if (!four.startsWith("0.0.0.0 ") || !six.startsWith("::0 ") || six.mid(4) != four.mid(8)) return std::nullopt;
    if (!QByteArrayView(four).isValidUtf8()) return std::nullopt;
    return QString::fromUtf8(four.mid(8));
}

// The lines of `old` outside the app's whole sections, trailing empty lines left out.
// A section is the begin marker on the line after an empty line or after another
// section, one or more pairs of a name the hosts file may carry, and the end marker:
// marked first, then left out.
inline QList<QByteArray> linesOutsideSections(const QByteArray& old) {
    const QList<QByteArray> lines = old.split('\n');
    std::vector<bool> inside(std::size_t(lines.size()), false);
    for (qsizetype b = 1; b < lines.size(); ++b) {
        if (lines[b] != hostsBegin || !(lines[b - 1].isEmpty() || (lines[b - 1] == hostsEnd && inside[std::size_t(b - 1)])))
            continue;
        qsizetype e = b + 1;
        for (; e + 1 < lines.size(); e += 2) {
            const std::optional<QString> name = sectionPair(lines[e], lines[e + 1]);
            if (!name || !isHostsName(*name)) break;
        }
        if (e == b + 1 || e >= lines.size() || lines[e] != hostsEnd) continue;
        for (qsizetype i = b; i <= e; ++i) inside[std::size_t(i)] = true;
        b = e;
    }
    QList<QByteArray> kept;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (!inside[std::size_t(i)]) kept << lines[i];
    while (!kept.isEmpty() && kept.constLast().isEmpty()) kept.removeLast();
    return kept;
}

// A fuzzed hosts file and the names to block: "old file \0 name \0 name …", or the
// file alone with `fallback` as its names.
struct HostsInput {
    QByteArray old;
    QStringList names;
};

inline HostsInput hostsInput(const std::uint8_t* data, std::size_t size, const QStringList& fallback) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype cut = bytes.indexOf('\0');
    if (cut < 0) return {bytes, fallback};
    return {bytes.left(cut), QString::fromUtf8(bytes.mid(cut + 1)).split(u'\0')};
}

// The user's lines as the app writes them back: each ended by "\n", a lone "\n" for none.
inline QByteArray userText(const QList<QByteArray>& lines) {
    QByteArray text;
    for (const QByteArray& line : lines) text += line + '\n';
    return lines.isEmpty() ? QByteArray("\n") : text;
}

// Aborts unless `text` is the user's lines `expectedUser` followed, when it has one, by
// a section of the app's own form. Gives the section's names.
inline QStringList checkHostsText(const QByteArray& text, const QList<QByteArray>& expectedUser) {
    const QByteArray user = userText(expectedUser);
    if (!text.startsWith(user)) std::abort();
    QStringList names;
    if (text.size() == user.size()) return names;
    // One empty line, the begin marker, pairs of lines, the end marker.
    const QList<QByteArray> rest = text.mid(user.size()).split('\n');
    if (rest.size() < 6 || rest[0] != QByteArray() || rest[1] != hostsBegin || rest[rest.size() - 2] != hostsEnd ||
        rest.constLast() != QByteArray() || (rest.size() - 4) % 2 != 0)
        std::abort();
    for (qsizetype i = 2; i + 1 < rest.size() - 2; i += 2) {
        const std::optional<QString> name = sectionPair(rest[i], rest[i + 1]);
        if (!name || !isOneField(*name)) std::abort();
        names << *name;
    }
    return names;
}

} // namespace tavimo::fuzz
