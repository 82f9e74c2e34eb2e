/*
 * Holds the wording and the small decisions of a disk cleanup view as functions of their
 * arguments, so the same input gives the same answer apart from how sizes and paths are formatted
 * elsewhere. The cleanup texts share two helpers that pick the ticked categories and add up their
 * sizes, which keeps the line, the tooltip and the confirmation list about the same set.
 */
#include "ui/disk/DiskTabText.h"

#include "disk/CleanupCategory.h"
#include "disk/DisplayPath.h"
#include "disk/StorageSlice.h"
#include "platform/ByteCountFormatter.h"

#include <QFileInfo>

namespace tavimo {

// With categories and a breakdown present and nothing running, the steps are recordFreeSpace,
// refreshCapacity and refreshTrash. During a scan neither "scan" nor "refreshTrash" is added.
QStringList diskTabAppearSteps(bool haveCategories, bool scanning, bool haveBreakdown, bool measuring) {
    QStringList steps{QStringLiteral("recordFreeSpace"), QStringLiteral("refreshCapacity")};
    // A category scan measures the Trash too; otherwise it is measured on its own, since
    // other programs empty it and put things back while the tab is away.
    if (!haveCategories && !scanning) steps << QStringLiteral("scan");
    else if (!scanning) steps << QStringLiteral("refreshTrash");
    if (!haveBreakdown && !measuring) steps << QStringLiteral("measureStorage");
    return steps;
}

bool diskNearlyFull(double usedFraction) { return usedFraction > 0.9; }

QString diskFreeText(std::int64_t freeBytes) { return byteCountText(freeBytes) + QStringLiteral(" free"); }

// Used space is total minus free: 500 GB with 120 GB free reads as 380 GB used.
QString diskCaptionText(bool measuring, std::int64_t freeBytes, std::int64_t totalBytes) {
    if (measuring) return QStringLiteral("Measuring what's using the space…");
    return byteCountText(totalBytes - freeBytes) + QStringLiteral(" used of ") + byteCountText(totalBytes);
}

// Slices can add up to more than the bar: a total of 100 with slices of 60 and 50 leaves -10,
// which is returned as 0.
std::int64_t legendFreeBytes(std::int64_t barTotal, const QList<StorageSlice>& slices) {
    std::int64_t free = barTotal;
    for (const StorageSlice& s : slices) free -= s.bytes;
    return free < 1 ? 0 : free;
}

namespace {

// The pointers refer to elements of the caller's list, so they hold only while that list lives
// unchanged. The callers here use them up before they return.
QList<const CleanupCategory*> ticked(const QList<CleanupCategory>& categories) {
    QList<const CleanupCategory*> out;
    for (const CleanupCategory& c : categories)
        if (c.selected) out << &c;
    return out;
}

std::int64_t tickedBytes(const QList<CleanupCategory>& categories) {
    std::int64_t sum = 0;
    for (const CleanupCategory* c : ticked(categories)) sum += c->size;
    return sum;
}

} // namespace

// The number counts ticked categories, not the files in them. With nothing ticked the line still
// appears, with 0 for both.
QString simpleCleanupLine(const QList<CleanupCategory>& categories) {
    return QString::number(ticked(categories).size()) + QStringLiteral(" kinds of leftovers · ") +
           byteCountText(tickedBytes(categories));
}

QString simpleCleanupTip(const QList<CleanupCategory>& categories) {
    QStringList names;
    for (const CleanupCategory* c : ticked(categories)) names << c->name;
    return names.join(u'\n');
}

// Working wins over both wordings, so the size disappears from the button while files are being
// moved.
QString cleanupButtonTitle(bool working, bool geek, std::int64_t selectedBytes) {
    if (working) return QStringLiteral("Moving to Trash…");
    if (geek) return QStringLiteral("Move ") + byteCountText(selectedBytes) + QStringLiteral(" to Trash");
    return QStringLiteral("Free up ") + byteCountText(selectedBytes);
}

bool cleanupButtonEnabled(std::int64_t selectedBytes, bool working, bool scanning) {
    // The button stays off during a scan even with bytes selected, because the sizes it would name
    // may still change.
    return selectedBytes != 0 && !working && !scanning;
}

QStringList cleanupConfirmLines(const QList<CleanupCategory>& categories) {
    QStringList lines;
    // The number is the category's item count, with the singular for exactly 1, so 0 reads "0
    // items".
    for (const CleanupCategory* c : ticked(categories))
        lines << QStringLiteral("• ") + c->name + QStringLiteral(": ") + QString::number(c->items.size()) +
                     (c->items.size() == 1 ? QStringLiteral(" item, ") : QStringLiteral(" items, ")) + byteCountText(c->size);
    return lines;
}

QString cleanupConfirmQuestion(std::int64_t selectedBytes) {
    return QStringLiteral("Move ") + byteCountText(selectedBytes) + QStringLiteral(" to the Trash?");
}

// A list of 500 or fewer comes back whole, and an empty one stays empty.
QStringList categoryRevealPaths(const QStringList& items) { return items.mid(0, 500); }

QString trashSubtitle(std::optional<std::int64_t> trashSize) {
    if (!trashSize) return QStringLiteral("Empty it to free the space");
    return byteCountText(*trashSize) + QStringLiteral(" waiting to be freed");
}

// An unmeasured Trash leaves the button on, since it may hold something; only a measured size of 0
// turns it off.
bool emptyTrashEnabled(std::optional<std::int64_t> trashSize) { return !(trashSize && *trashSize == 0); }

QString findBigFilesTitle(bool haveBigFiles) {
    return haveBigFiles ? QStringLiteral("Search again") : QStringLiteral("Find");
}

QString filesCheckedText(std::int64_t checked) { return QString::number(checked) + QStringLiteral(" checked"); }

QString folderFileCountText(int count) {
    return QString::number(count) + QStringLiteral(" file") + (count == 1 ? QString() : QStringLiteral("s"));
}

QString bigFileFolderLine(const QString& path, const QString& home, bool isLibrary) {
    // The folder is cut from the path text alone, so the file need not exist.
    const QString line = displayPath(QFileInfo(path).path(), home);
    return isLibrary ? line + QStringLiteral(" – manage it in its app") : line;
}

QString fileNameOf(const QString& path) { return QFileInfo(path).fileName(); }

QString leftoversMoveTitle(std::int64_t selectedBytes) {
    return QStringLiteral("Move ") + byteCountText(selectedBytes) + QStringLiteral(" to Trash");
}

QString leftoversQuestion(std::int64_t selectedBytes) { return cleanupConfirmQuestion(selectedBytes); }

// The library test comes first, so a library never shows the pending buttons even when its url
// matches. An empty pendingUrl means nothing is pending and must not match an empty url.
BigFileActions bigFileActions(bool isLibrary, const QString& pendingUrl, const QString& url) {
    if (isLibrary) return BigFileActions::library;
    if (!pendingUrl.isEmpty() && pendingUrl == url) return BigFileActions::pending;
    return BigFileActions::normal;
}

} // namespace tavimo
