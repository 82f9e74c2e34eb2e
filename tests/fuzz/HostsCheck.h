// The check every hosts text the app makes must pass: the user's lines come out as
// the file had them outside the app's complete sections, and the app's section at
// the end holds nothing but an address and one name per line.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdlib>

namespace tavimo::fuzz {

inline const QString hostsBegin = QStringLiteral("# Tavimo rules \u2013 begin");
inline const QString hostsEnd = QStringLiteral("# Tavimo rules \u2013 end");

// The lines of `old` outside complete sections, found by index: each end marker
// closes the nearest begin marker before it, unless another end marker stands
// between them; trailing empty lines go.
inline QStringList linesOutsideSections(const QString& old) {
    const QStringList lines = old.split(u'\n');
    std::vector<bool> inside(std::size_t(lines.size()), false);
    for (qsizetype e = 0; e < lines.size(); ++e) {
        if (lines[e] != hostsEnd) continue;
        for (qsizetype b = e - 1; b >= 0 && lines[b] != hostsEnd; --b) {
            if (lines[b] != hostsBegin || inside[std::size_t(b)]) continue;
            for (qsizetype i = b; i <= e; ++i) inside[std::size_t(i)] = true;
            break;
        }
    }
    QStringList kept;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (!inside[std::size_t(i)]) kept << lines[i];
    while (!kept.isEmpty() && kept.constLast().isEmpty()) kept.removeLast();
    return kept;
}

// A name after an address on a hosts line: nothing that ends the field or the line.
inline bool isOneField(const QString& name) {
    if (name.isEmpty()) return false;
    for (const QChar c : name)
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == u'#' || c == u'\0' ||
            c.isSpace())
            return false;
    return true;
}

// Aborts unless `text` is `expectedUser` followed, when it has one, by a section of
// the app's own form. Gives the section's names.
inline QStringList checkHostsText(const QByteArray& text, const QStringList& expectedUser) {
    if (!text.endsWith('\n')) std::abort();
    const QStringList lines = QString::fromUtf8(text.chopped(1)).split(u'\n');
    const qsizetype userCount = expectedUser.size() == 0 ? 1 : expectedUser.size();  // "" for an empty file
    QStringList user = lines.mid(0, userCount);
    if (expectedUser.isEmpty() ? user != QStringList{QString()} : user != expectedUser) std::abort();
    const QStringList rest = lines.mid(userCount);
    QStringList names;
    if (rest.isEmpty()) return names;
    // One empty line, the begin marker, pairs of lines, the end marker.
    if (rest.size() < 5 || rest[0] != QString() || rest[1] != hostsBegin || rest.constLast() != hostsEnd ||
        (rest.size() - 3) % 2 != 0)
        std::abort();
    for (qsizetype i = 2; i + 1 < rest.size() - 1; i += 2) {
        if (!rest[i].startsWith(QLatin1String("0.0.0.0 ")) || !rest[i + 1].startsWith(QLatin1String("::0 "))) std::abort();
        const QString name = rest[i].mid(8);
        if (rest[i + 1].mid(4) != name || !isOneField(name)) std::abort();
        names << name;
    }
    return names;
}

} // namespace tavimo::fuzz
