// The home search for big files, library packages and leftovers, and moving what it
// found to the Trash.
#include "disk/DiskCleaner.h"
#include "disk/DisplayPath.h"
#include "disk/Ticks.h"
#include "disk/TrashMoves.h"

#include "disk/VariantList.h"
#include "platform/ByteCountFormatter.h"
#include "platform/FileFacts.h"
#include "platform/Trash.h"

#include <QDir>
#include <QHash>

#include <algorithm>
#include <utility>

namespace tavimo {

namespace {

constexpr std::int64_t kDuplicateMinimum = 100'000'000;
constexpr std::int64_t kZipMinimum = 50'000'000;
constexpr std::int64_t kInstallerMinimum = 20'000'000;
constexpr qsizetype kBigFilesShown = 40;
constexpr std::int64_t kProgressStep = 2'000;

// A dot counts only after the first character of the last path component. "/x/a.ZIP" gives "zip",
// while "/x/.zip" and "/a.b/c" give an empty text.
QString lowerExtensionOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot > slash + 1 ? path.mid(dot + 1).toLower() : QString();
}

} // namespace

// Entries must be in lower case, since lowerExtensionOf() lowers the extension before it is looked
// up here or among the installers.
const QSet<QString>& DiskCleaner::libraryExtensions() {
    static const QSet<QString> extensions{QStringLiteral("photoslibrary"), QStringLiteral("musiclibrary"),
                                          QStringLiteral("tvlibrary"),     QStringLiteral("fcpbundle"),
                                          QStringLiteral("imovielibrary"), QStringLiteral("photolibrary")};
    return extensions;
}

const QSet<QString>& DiskCleaner::installerExtensions() {
    static const QSet<QString> extensions{QStringLiteral("dmg"), QStringLiteral("pkg"), QStringLiteral("zip"),
                                          QStringLiteral("iso"), QStringLiteral("xip")};
    return extensions;
}

// Runs the search through the background queue and hands progress and results back through the
// main queue, where the members are written. A call during a running search is ignored, even with
// another minimum size.
void DiskCleaner::findBigFiles(qint64 minSize) {
    if (isFindingBigFiles_) return;
    isFindingBigFiles_ = true;
    // From here until the results arrive, drop() collects in this list what is moved to the Trash.
    movedWhileSearching_.clear();
    filesChecked_ = 0;
    emit changed();
    queues_.background([this, minSize] {
        HomeSearch found = searchHome(minSize, [this](std::int64_t count) {
            queues_.main(this, [this, count] {
                filesChecked_ = count;
                emit changed();
            });
        });
        queues_.main(this, [this, minSize, found = std::move(found)]() mutable {
            bigFiles_ = std::move(found.bigFiles);
            allBigFiles_ = std::move(found.allBigFiles);
            leftovers_ = std::move(found.leftovers);
            folderTotals_ = std::move(found.folderTotals);
            filesChecked_ = found.checked;
            // Must be cleared before drop() runs, which would otherwise note the same paths again
            // for a search that is already over.
            isFindingBigFiles_ = false;
            // The results may still hold items moved during the search, so these are taken out
            // now. The exchange empties the member and gives drop() a list of its own.
            drop(std::exchange(movedWhileSearching_, {}));
            if (bigFiles_.isEmpty())
                message_ = QStringLiteral("No files over ") + byteCountText(minSize) + QStringLiteral(" found.");
            emit changed();
        });
    });
}

DiskCleaner::HomeSearch DiskCleaner::searchHome(std::int64_t minSize,
                                                const std::function<void(std::int64_t)>& progress) const {
    // Compared as text, so an entry whose name merely begins with "Library" is passed
    // over too; the Trash is where the platform keeps it as well as the Mac's place.
    const QStringList skipped{home_ + QStringLiteral("/Library"), home_ + QStringLiteral("/.Trash"),
                              QDir::cleanPath(trash_.location())};
    HomeSearch out;
    QList<BigFile> big;
    QList<Candidate> duplicates, zips, installers;
    std::int64_t count = 0;
    // The visitor returns true just for a plain folder, to have the walk go into it. A package is
    // never entered: a library is measured as one item, and other packages are passed over.
    const bool walked = files_.walkVisible(home_, [&](const FileFacts::Item& item) {
        for (const QString& prefix : skipped)
            if (item.path.startsWith(prefix)) return false;
        // Counts folders as well as files, but not the skipped entries, and reports once every
        // 2,000.
        if (++count % kProgressStep == 0 && progress) progress(count);
        if (item.entry.isFolder) {
            if (!item.entry.isPackage) return true;
            if (libraryExtensions().contains(lowerExtensionOf(item.path))) {
                const std::int64_t size = folderAllocatedSize(item.path, files_);
                if (size >= minSize) big << BigFile{item.path, size, true};
            }
            return false;
        }
        // Leaves out what is neither a folder nor a regular file, such as a symbolic link.
        if (!item.isRegularFile) return false;
        const std::int64_t s = item.entry.allocatedBytes;
        const QString extension = lowerExtensionOf(item.path);
        const Candidate candidate{item.path, s, item.device, item.inode, item.length};
        if (s >= minSize) big << BigFile{item.path, s, false};
        // The tests are independent, so one file can land in several lists: a zip of 120 MB is a
        // candidate for duplicates, zips and installers at once.
        if (s >= kDuplicateMinimum) duplicates << candidate;
        if (extension == QLatin1String("zip") && s >= kZipMinimum) zips << candidate;
        if (installerExtensions().contains(extension) && s >= kInstallerMinimum) installers << candidate;
        return false;
    });
    // If the walk fails, what it found so far is thrown away and an empty result is returned.
    if (!walked) return out;

    out.leftovers = findLeftovers(installers, zips, duplicates);
    out.folderTotals = totalsByTopFolder(big);
    std::stable_sort(big.begin(), big.end(), [](const BigFile& a, const BigFile& b) { return a.size > b.size; });
    // The full list is kept beside the 40 shown, because drop() needs it to work out the folder
    // totals again.
    out.allBigFiles = big;
    if (big.size() > kBigFilesShown) big.resize(kBigFilesShown);
    out.bigFiles = std::move(big);
    out.checked = count;
    return out;
}

QList<FolderTotal> DiskCleaner::totalsByTopFolder(const QList<BigFile>& files) const {
    // Maps a folder name to its index in the totals. An index stays valid when the list grows,
    // which a pointer to an entry might not.
    QHash<QString, qsizetype> byName;
    QList<FolderTotal> totals;
    for (const BigFile& f : files) {
        // Cuts off the home folder and its slash, so "/Users/a/Movies/x.mov" becomes
        // "Movies/x.mov" and counts towards "Movies".
        const QStringList parts = f.url.mid(home_.size() + 1).split(u'/', Qt::SkipEmptyParts);
        const QString name = parts.isEmpty() ? QStringLiteral("Home") : parts.front();
        auto it = byName.find(name);
        if (it == byName.end()) {
            it = byName.insert(name, totals.size());
            totals << FolderTotal{name, 0, 0};
        }
        totals[*it].size += f.size;
        totals[*it].count += 1;
    }
    std::stable_sort(totals.begin(), totals.end(),
                     [](const FolderTotal& a, const FolderTotal& b) { return a.size > b.size; });
    return totals;
}

// Unlike moved(), this sends no movedToTrash signal and scans even if no category was touched.
void DiskCleaner::forgetTrashed(const QStringList& paths) {
    if (paths.isEmpty()) return;
    drop(paths);
    // The Trash grew, and a category may have held what went: both are measured again,
    // and so are the storage bar's folders, which held it too.
    scan();
    measureStorage();
}

// Takes the paths, and all that lay below them, out of the lists in memory. The result tells
// whether a category held one of them or a folder around it; its size is then out of date until
// the next scan, which is left to the caller.
bool DiskCleaner::drop(const QStringList& paths) {
    // A search still running may have passed the moved items already.
    if (isFindingBigFiles_) movedWhileSearching_ << paths;
    const auto goneFile = [&paths](const BigFile& f) { return isAtOrBelow(f.url, paths); };
    const qsizetype counted = allBigFiles_.removeIf(goneFile);
    const qsizetype listed = bigFiles_.removeIf(goneFile);
    // A copy whose original went may be the last one left.
    const qsizetype leftovers = leftovers_.removeIf([&paths](const Leftover& l) {
        return isAtOrBelow(l.url, paths) || (!l.copyOf.isEmpty() && isAtOrBelow(l.copyOf, paths));
    });
    bool categoriesTouched = false;
    for (Category& c : categories_)
        for (const QString& item : std::as_const(c.items))
            if (isAtOrBelow(QDir::cleanPath(item), paths) || holdsAnyOf(QDir::cleanPath(item), paths)) {
                // An item that merely contains a moved path stays in the list, as it still exists,
                // but its category counts as touched because it shrank.
                categoriesTouched = true;
                // This changes the list the inner loop runs over, so the break after it is
                // required. One hit is enough, since all matching items go at once.
                c.items.removeIf([&paths](const QString& i) { return isAtOrBelow(QDir::cleanPath(i), paths); });
                break;
            }
    // The totals count every big file found, also those past the listed ones.
    if (counted > 0) folderTotals_ = totalsByTopFolder(allBigFiles_);
    if (counted + listed + leftovers > 0 || categoriesTouched) emit changed();
    return categoriesTouched;
}

void DiskCleaner::moved(const QStringList& paths) {
    if (paths.isEmpty()) return;
    // A category's items carry no sizes of their own: one that held a moved item is
    // measured again.
    if (drop(paths)) scan();
    emit movedToTrash(paths);
}

void DiskCleaner::trashBigFile(const BigFile& entry) {
    // A copy: the entry may be one of the list this removes it from.
    const BigFile file = entry;
    // Checked again here whatever the caller passed: libraries are never moved.
    if (file.isLibrary || !isSafeToTrash(file.url)) return;
    QString error;
    if (trash_.moveToTrash(file.url, &error)) {
        moved({file.url});
        message_ = QStringLiteral("Moved ") + lastPathComponent(file.url) +
                   QStringLiteral(" to the Trash. Empty the Trash to free ") + byteCountText(file.size) +
                   QLatin1Char('.');
        setTrashSize(measureTrash());
        measureStorage();
    } else {
        message_ = QStringLiteral("Couldn't move ") + lastPathComponent(file.url) + QStringLiteral(" to the Trash: ") + error;
    }
    emit changed();
}

void DiskCleaner::setLeftoverSelected(const QString& url, bool selected) {
    if (setTick(leftovers_, &Leftover::url, url, selected)) emit changed();
}

void DiskCleaner::trashSelectedLeftovers() {
    // The ticked entries are copied because moved() takes them out of the leftovers, while their
    // sizes and paths are still in use here.
    QList<Leftover> ticked;
    for (const Leftover& l : std::as_const(leftovers_))
        if (l.selected) ticked << l;
    if (ticked.isEmpty()) return;
    std::int64_t movedBytes = 0;
    QStringList movedPaths;
    int failures = 0;
    for (const Leftover& l : std::as_const(ticked)) {
        // An entry refused here is passed over and does not count as a failure.
        if (!isSafeToTrash(l.url)) continue;
        if (trash_.moveToTrash(l.url)) {
            movedBytes += l.size;
            movedPaths << l.url;
        } else {
            ++failures;
        }
    }
    // One call for the whole batch, so the lists are updated once, at most one scan starts and a
    // single signal names all paths. If nothing could be moved, it does nothing.
    moved(movedPaths);
    QString text = QStringLiteral("Moved ") + byteCountText(movedBytes) + QStringLiteral(" to the Trash");
    if (failures > 0) text += QStringLiteral(" (") + QString::number(failures) + QStringLiteral(" couldn't be moved)");
    message_ = text + QStringLiteral(". Empty the Trash to free the space.");
    setTrashSize(measureTrash());
    emit changed();
    measureStorage();
}

// Added up from the list at each call, so there is no stored sum to keep in step with ticks or
// removed entries.
qint64 DiskCleaner::selectedLeftoverBytes() const {
    qint64 sum = 0;
    for (const Leftover& l : leftovers_)
        if (l.selected) sum += l.size;
    return sum;
}

qint64 DiskCleaner::leftoverBytes() const {
    qint64 sum = 0;
    for (const Leftover& l : leftovers_) sum += l.size;
    return sum;
}

QVariantList DiskCleaner::bigFilesVariant() const { return variantList(bigFiles_); }
QVariantList DiskCleaner::folderTotalsVariant() const { return variantList(folderTotals_); }
QVariantList DiskCleaner::leftoversVariant() const { return variantList(leftovers_); }

} // namespace tavimo
