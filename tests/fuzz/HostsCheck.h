// The checks every hosts text the app makes must pass: the user's lines come out byte
// for byte, in order, as the file had them outside every run of the app's form, and the
// app's section at the end holds nothing but an address and one name per line.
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

// The lines of `old` that stand inside no begin…end run of the app's form, trailing empty
// lines left out: every apply gives these back byte for byte, in order. A run is the begin
// marker, one or more lines that begin as the app's do ("0.0.0.0 " or "::0 "), and the end
// marker. Said apart from the app's own rule, and more loosely (neither pairs nor names
// are looked at), so that a fault in that rule shows.
inline QList<QByteArray> linesOutsideRuns(const QByteArray& old) {
    const QList<QByteArray> lines = old.split('\n');
    QList<QByteArray> kept;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i] == hostsBegin) {
            qsizetype e = i + 1;
            while (e < lines.size() && (lines[e].startsWith("0.0.0.0 ") || lines[e].startsWith("::0 "))) ++e;
            if (e > i + 1 && e < lines.size() && lines[e] == hostsEnd) {
                i = e;
                continue;
            }
        }
        kept << lines[i];
    }
    while (!kept.isEmpty() && kept.constLast().isEmpty()) kept.removeLast();
    return kept;
}

// Aborts unless every line of `expected` stands in `got`, whole and in order.
inline void checkKeptInOrder(const QList<QByteArray>& expected, const QList<QByteArray>& got) {
    qsizetype at = 0;
    for (const QByteArray& line : expected) {
        while (at < got.size() && got[at] != line) ++at;
        if (at++ == got.size()) std::abort();
    }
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

// Whether any of the names may go into the hosts file: the app then writes its section.
inline bool anyHostsName(const QStringList& names) {
    for (const QString& name : names)
        if (isHostsName(name)) return true;
    return false;
}

// A hosts text as the app writes it: the user's lines, then (when `withSection`) one
// empty line and the app's section.
struct HostsParts {
    QList<QByteArray> user;
    QStringList names;
};

// Aborts unless `text` is the user's lines, each ended by "\n" (a lone "\n" for none), and
// then, when `withSection`, one empty line, the begin marker, pairs of lines of one name
// that forms one field, the end marker. Gives the user's lines and the section's names.
inline HostsParts splitHostsText(const QByteArray& text, bool withSection) {
    HostsParts parts;
    qsizetype userEnd = text.size();
    if (withSection) {
        const QByteArray tail = '\n' + hostsEnd + '\n';
        const qsizetype begin = text.lastIndexOf("\n\n" + hostsBegin + '\n');
        if (!text.endsWith(tail) || begin < 0) std::abort();
        userEnd = begin + 1;
        const QList<QByteArray> rest = text.mid(begin + 2 + hostsBegin.size() + 1).split('\n');
        // The pairs, the end marker, the empty piece after its line end.
        if (rest.size() < 4 || rest.size() % 2 != 0) std::abort();
        for (qsizetype i = 0; i + 2 < rest.size(); i += 2) {
            const std::optional<QString> name = sectionPair(rest[i], rest[i + 1]);
            if (!name || !isOneField(*name)) std::abort();
            parts.names << *name;
        }
    }
    const QByteArray user = text.left(userEnd);
    if (user == "\n") return parts;
    if (!user.endsWith('\n')) std::abort();
    parts.user = user.chopped(1).split('\n');
    if (parts.user.constLast().isEmpty()) std::abort();
    return parts;
}

} // namespace tavimo::fuzz
