// The home search's duplicate copies of a tree, as the Disk tab finds them: the walk,
// the size groups, the head-and-tail fingerprint and the comparison of whole
// contents. Prints one line per group of equal files, their paths sorted and joined
// by tabs, so scripts/bench-duplicates.sh can time it beside jdupes and compare the
// groups both find.
#include "disk/DiskCleaner.h"
#include "platform/PathBytes.h"

#include <QCoreApplication>
#include <QMap>
#include <cstdio>
#include <limits>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s TREE\n", argv[0]);
        return 2;
    }
    tavimo::DiskCleaner::Services services;
    services.home = tavimo::pathFromBytes(argv[1]);
    const tavimo::DiskCleaner cleaner(services);
    // No file is big enough to be listed: only the leftovers are wanted.
    const auto found = cleaner.searchHome(std::numeric_limits<std::int64_t>::max());

    // A copy's reason names the copy kept: "Copy of NAME in ~/FOLDER".
    QMap<QString, QStringList> groups;
    for (const tavimo::Leftover& l : found.leftovers) {
        const qsizetype in = l.reason.lastIndexOf(QStringLiteral(" in ~"));
        if (!l.reason.startsWith(QStringLiteral("Copy of ")) || in < 0) continue;
        const QString kept = services.home + l.reason.mid(in + 5) + QLatin1Char('/') + l.reason.mid(8, in - 8);
        QStringList& group = groups[kept];
        if (group.isEmpty()) group << kept;
        group << l.url;
    }
    QStringList lines;
    for (QStringList group : std::as_const(groups)) {
        group.sort();
        lines << group.join(QLatin1Char('\t'));
    }
    lines.sort();
    // Each path as its own bytes, as jdupes prints it.
    for (const QString& line : std::as_const(lines)) std::printf("%s\n", tavimo::pathBytes(line).constData());
    return 0;
}
