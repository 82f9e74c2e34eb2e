// Leftovers of the home search: installers of installed apps, zips already
// unpacked, and copies of equal content.
#include "disk/DiskCleaner.h"

#include "disk/DisplayPath.h"
#include "disk/FolderEntries.h"
#include "disk/SameContent.h"
#include "platform/InstalledApps.h"

#include <QHash>

#include <algorithm>

namespace tavimo {

namespace {

// The parent folder without a slash at its end. A path without any slash comes back whole, since
// left() takes a negative length as everything.
QString folderOf(const QString& path) { return path.left(path.lastIndexOf(u'/')); }

// The name without its last extension.
QString withoutExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot in first place does not start an extension: ".zip" stays whole, while "a.tar.gz"
    // becomes "a.tar".
    return dot > 0 ? name.left(dot) : name;
}

QString extensionOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.mid(dot + 1) : QString();
}

// Only a folder (or a link to one) can be listed.
bool isNonEmptyFolder(const QString& path) { return !folderEntries(path).isEmpty(); }

// Two paths of one file (hard links) are one candidate: the first the walk met.
QList<DiskCleaner::Candidate> distinctFiles(const QList<DiskCleaner::Candidate>& candidates) {
    QSet<QPair<std::uint64_t, std::uint64_t>> seen;
    QList<DiskCleaner::Candidate> distinct;
    for (const DiskCleaner::Candidate& c : candidates) {
        // The device belongs to the identity because inode numbers are unique only within one
        // volume.
        const QPair<std::uint64_t, std::uint64_t> identity{c.device, c.inode};
        if (seen.contains(identity)) continue;
        seen.insert(identity);
        distinct << c;
    }
    return distinct;
}

} // namespace

QString DiskCleaner::appNameKey(const QString& name) {
    QString key;
    // Keeps letters only, so spaces, punctuation and version digits cannot spoil a match: "Foo Bar
    // 2.1" becomes "foobar". Going through UCS-4 keeps a letter that takes two UTF-16 units in one
    // piece.
    for (const char32_t c : name.toLower().toUcs4())
        if (QChar::isLetter(c)) key += QString::fromUcs4(&c, 1);
    return key;
}

QList<DiskCleaner::InstalledApp> DiskCleaner::installedApps() const {
    QStringList names;
    const auto isApp = [](const QString& path) { return extensionOf(lastPathComponent(path)) == QLatin1String("app"); };
    for (const QString& root : apps_.bundleFolders()) {
        // Looks at each app folder and one level below it, for apps grouped in a subfolder. A
        // bundle found here is not searched inside.
        for (const QString& entry : folderEntries(root)) {
            if (isApp(entry)) {
                names << withoutExtension(lastPathComponent(entry));
                continue;
            }
            for (const QString& inner : folderEntries(entry))
                if (isApp(inner)) names << withoutExtension(lastPathComponent(inner));
        }
    }
    names << apps_.otherAppNames();

    QList<InstalledApp> apps;
    for (const QString& name : std::as_const(names)) {
        const QString key = appNameKey(name);
        // Keys are compared as prefixes, so a very short one would match unrelated installers:
        // "abc" would claim "abcdef.dmg".
        if (key.size() >= 4) apps << InstalledApp{key, name};
    }
    // Longest key first, because the search in findLeftovers() stops at the first match. For
    // "Foobar 2.dmg" the app "Foobar" must be tried before "Foob".
    std::stable_sort(apps.begin(), apps.end(),
                     [](const InstalledApp& a, const InstalledApp& b) { return a.key.size() > b.key.size(); });
    return apps;
}

QList<Leftover> DiskCleaner::findLeftovers(const QList<Candidate>& installers, const QList<Candidate>& zips,
                                           const QList<Candidate>& duplicates) const {
    QList<Leftover> found;
    // Paths reported so far. The later passes skip them, so a file is listed once, with the reason
    // of the first pass that found it.
    QSet<QString> listed;
    const auto add = [&](const Candidate& c, const QString& reason, const QString& copyOf = {}) {
        found << Leftover{c.path, c.size, reason, false, copyOf};
        listed.insert(c.path);
    };

    // The slash at the end keeps out siblings such as "Downloads old".
    const QString downloads = home_ + QStringLiteral("/Downloads/");
    const QString desktop = home_ + QStringLiteral("/Desktop/");
    // The app folders are read only if there is an installer to compare.
    const QList<InstalledApp> apps = installers.isEmpty() ? QList<InstalledApp>() : installedApps();
    for (const Candidate& c : installers) {
        if (!c.path.startsWith(downloads) && !c.path.startsWith(desktop)) continue;
        const QString key = appNameKey(withoutExtension(lastPathComponent(c.path)));
        const auto app = std::find_if(apps.cbegin(), apps.cend(),
                                      [&key](const InstalledApp& a) { return key.startsWith(a.key); });
        if (app != apps.cend())
            add(c, QStringLiteral("Installer \u2013 ") + app->name + QStringLiteral(" is already installed"));
    }

    for (const Candidate& c : zips) {
        if (listed.contains(c.path)) continue;
        const QString base = withoutExtension(lastPathComponent(c.path));
        const QString folder = folderOf(c.path) + QLatin1Char('/');
        // For "my_site.zip" the folders "my_site" and "my site" are tried. Each variant starts
        // from a fresh copy, since replace() changes the string in place.
        for (const QString& name : {base, QString(base).replace(u'_', u' '), QString(base).replace(u' ', u'_')}) {
            // An empty folder is no proof that the zip was unpacked.
            if (!isNonEmptyFolder(folder + name)) continue;
            add(c, QStringLiteral("Already unpacked into the folder next to it. Keep it only if it's your backup."));
            break;
        }
    }

    // Copies: files of one length whose head and tail agree, confirmed by their whole
    // content. Not grouped by allocated size: a file system may give one of two equal
    // files more blocks (ext4 does for plain copies and preallocated files).
    QHash<std::int64_t, QList<Candidate>> byLength;
    // Remembers the lengths in the order they first appear, as a QHash has no dependable order.
    // The fingerprints below are kept in the same way, so the result follows the order of the
    // candidates.
    QList<std::int64_t> lengths;
    for (const Candidate& c : distinctFiles(duplicates)) {
        if (listed.contains(c.path)) continue;
        QList<Candidate>& group = byLength[c.length];
        if (group.isEmpty()) lengths << c.length;
        group << c;
    }
    for (const std::int64_t length : std::as_const(lengths)) {
        const QList<Candidate>& group = byLength[length];
        // A length that occurs once cannot have a copy, so its file is never read.
        if (group.size() < 2) continue;
        QHash<QString, QList<Candidate>> byFingerprint;
        QStringList fingerprints;
        for (const Candidate& c : group) {
            const std::optional<QString> fingerprint = headTailFingerprint(c.path);
            // A file without a fingerprint drops out: it is neither reported nor named as the one
            // to keep.
            if (!fingerprint) continue;
            QList<Candidate>& alike = byFingerprint[*fingerprint];
            if (alike.isEmpty()) fingerprints << *fingerprint;
            alike << c;
        }
        for (const QString& fingerprint : std::as_const(fingerprints)) {
            const QList<Candidate>& alike = byFingerprint[fingerprint];
            if (alike.size() < 2) continue;
            QStringList paths;
            for (const Candidate& c : alike) paths << c.path;
            for (const QList<qsizetype>& same : sameContentGroups(paths)) {
                QList<QPair<QDateTime, Candidate>> copies;
                // The groups hold positions in paths, which was filled in the order of alike, so
                // one index fits both.
                for (const qsizetype i : same) copies.append({creationDate(alike[i].path), alike[i]});
                // Oldest first: the front one is kept and named in the reason. Of copies made on
                // 2, 5 and 9 May, the last two are reported as copies of the first.
                std::stable_sort(copies.begin(), copies.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
                const QString& kept = copies.front().second.path;
                const QString reason = QStringLiteral("Copy of ") + lastPathComponent(kept) + QStringLiteral(" in ") +
                                       displayPath(folderOf(kept), home_);
                for (qsizetype i = 1; i < copies.size(); ++i) add(copies[i].second, reason, kept);
            }
        }
    }

    // Equal sizes keep the order of the passes: installers, zips, copies.
    std::stable_sort(found.begin(), found.end(), [](const Leftover& a, const Leftover& b) { return a.size > b.size; });
    return found;
}

} // namespace tavimo
