#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace tavimo {

struct CleanupCategory;
struct StorageSlice;

// The Disk tab's texts and rules, read from the cleaner's published state.

// What the tab starts each time it comes on screen, in order: "recordFreeSpace",
// "refreshCapacity", then "scan" and "measureStorage" only where their results are
// missing and the same work is not already running.
QStringList diskTabAppearSteps(bool haveCategories, bool scanning, bool haveBreakdown, bool measuring);

// The startup disk counts as nearly full above 90 % used (strictly).
bool diskNearlyFull(double usedFraction);
QString diskFreeText(std::int64_t freeBytes);
// The caption under the bar while no breakdown is there.
QString diskCaptionText(bool measuring, std::int64_t freeBytes, std::int64_t totalBytes);
// The legend's free space: what the slices leave of the bar's total, 0 below 1.
std::int64_t legendFreeBytes(std::int64_t barTotal, const QList<StorageSlice>& slices);

// Simple mode's one line for the ticked categories, and its tooltip.
QString simpleCleanupLine(const QList<CleanupCategory>& categories);
QString simpleCleanupTip(const QList<CleanupCategory>& categories);
QString cleanupButtonTitle(bool working, bool geek, std::int64_t selectedBytes);
bool cleanupButtonEnabled(std::int64_t selectedBytes, bool working, bool scanning);
// One "• name: N items, size" line per ticked category, in list order.
QStringList cleanupConfirmLines(const QList<CleanupCategory>& categories);
QString cleanupConfirmQuestion(std::int64_t selectedBytes);
// The files one click of the eye shows: the first 500.
QStringList categoryRevealPaths(const QStringList& items);

// The Trash card.
QString trashSubtitle(std::optional<std::int64_t> trashSize);
bool emptyTrashEnabled(std::optional<std::int64_t> trashSize);

// Big files and duplicates.
QString findBigFilesTitle(bool haveBigFiles);
QString filesCheckedText(std::int64_t checked);
QString folderFileCountText(int count);
// The folder that holds the file, a leading home path written "~"; a library adds
// where it is managed.
QString bigFileFolderLine(const QString& path, const QString& home, bool isLibrary);
QString fileNameOf(const QString& path);
QString leftoversMoveTitle(std::int64_t selectedBytes);
QString leftoversQuestion(std::int64_t selectedBytes);
// How a big file's row ends: the library's "Open", the pending file's "Trash" and
// "Keep it", else Show in Finder and Move to Trash.
enum class BigFileActions { library, pending, normal };
BigFileActions bigFileActions(bool isLibrary, const QString& pendingUrl, const QString& url);

} // namespace tavimo
