/*
 * Checks the plain functions that decide the Disk tab's wording, heights, button states and first
 * steps, without loading a view. They take values and return values, so each test is a table of
 * inputs and expected results, mostly at the points where the answer changes.
 */
#include "disk/CleanupCategory.h"
#include "disk/StorageSlice.h"
#include "support/QtPrinters.h"
#include "ui/PanelComponents.h"
#include "ui/disk/DiskTabText.h"

#include <gtest/gtest.h>

using namespace tavimo;

namespace {

// The size is that of the whole category, not of one item, and the paths are fillers whose number
// alone matters for the "3 items" text.
CleanupCategory category(const char* id, const char* name, qint64 size, bool selected, int items = 1) {
    CleanupCategory c;
    c.id = QLatin1String(id);
    c.name = QLatin1String(name);
    c.size = size;
    c.selected = selected;
    for (int i = 0; i < items; ++i) c.items << QStringLiteral("/home/al/x%1").arg(i);
    return c;
}

StorageSlice slice(qint64 bytes) {
    StorageSlice s;
    s.bytes = bytes;
    return s;
}

} // namespace

TEST(DiskTabText, AppearingStartsOnlyWhatIsMissingAndNotRunning) {
    // These two steps come first in each case, whatever is running. The lists are compared whole,
    // so the order of the steps counts too.
    const QStringList always{"recordFreeSpace", "refreshCapacity"};
    struct Case {
        bool categories, scanning, breakdown, measuring;
        QStringList extra;
    };
    // Missing categories start a scan unless one is running. Known categories refresh the Trash
    // instead, again unless a scan is running. Separately, a missing breakdown starts a
    // measurement unless one is under way.
    const Case cases[] = {
        {false, false, false, false, {"scan", "measureStorage"}},
        {true, false, true, false, {"refreshTrash"}},
        {false, true, false, false, {"measureStorage"}},
        {true, true, true, false, {}},
        {false, false, false, true, {"scan"}},
        {true, false, false, false, {"refreshTrash", "measureStorage"}},
        {false, false, true, false, {"scan"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(diskTabAppearSteps(c.categories, c.scanning, c.breakdown, c.measuring), always + c.extra)
            << c.categories << c.scanning << c.breakdown << c.measuring;
}

TEST(DiskTabText, ScrollHeightInThePanel) {
    // The third number less the second, kept between 140 and the first: 800 - 420 = 380, 500 - 420
    // = 80 is raised to 140, and 2000 - 420 = 1580 is cut to 460.
    EXPECT_EQ(fittedPanelHeight(460, 420, 800.0), 380);
    EXPECT_EQ(fittedPanelHeight(460, 420, 500.0), 140);
    EXPECT_EQ(fittedPanelHeight(460, 420, 2000.0), 460);
}

TEST(DiskTabText, Summary) {
    // The limit itself does not count as nearly full; the share has to be above 0.9.
    EXPECT_FALSE(diskNearlyFull(0.9));
    EXPECT_TRUE(diskNearlyFull(0.9001));
    EXPECT_FALSE(diskNearlyFull(0));
    EXPECT_EQ(diskFreeText(120'000'000'000), "120 GB free");
    EXPECT_EQ(diskCaptionText(true, 1, 2), "Measuring what's using the space…");
    // The first amount is the free space, so used is 500 - 200 = 300 GB. While measuring, as
    // above, the figures are ignored.
    EXPECT_EQ(diskCaptionText(false, 200'000'000'000, 500'000'000'000), "300 GB used of 500 GB");
    // Free is the total less the sum of the slices, 100 - 50. When they add up to 120 of 100 the
    // result stays at 0 instead of going negative.
    EXPECT_EQ(legendFreeBytes(100, {slice(30), slice(20)}), 50);
    EXPECT_EQ(legendFreeBytes(100, {slice(60), slice(40)}), 0);
    EXPECT_EQ(legendFreeBytes(100, {slice(80), slice(40)}), 0) << "slices above the total";
}

TEST(DiskTabText, Cleanup) {
    // Two of the three are ticked, so the expected amount is 2,000,000 + 1,000,000 = 3 MB in
    // decimal units. The unticked logs must stay out of the count, the tip and the confirmation.
    const QList<CleanupCategory> list{category("caches", "App caches", 2'000'000, true, 3),
                                      category("logs", "Logs", 5'000, false),
                                      category("shots", "Old screenshots", 1'000'000, true, 1)};
    EXPECT_EQ(simpleCleanupLine(list), "2 kinds of leftovers · 3 MB");
    EXPECT_EQ(simpleCleanupTip(list), "App caches\nOld screenshots");
    EXPECT_EQ(simpleCleanupLine({}), "0 kinds of leftovers · Zero KB");
    // The second flag picks the wording, and Simple mode uses "Free up". A move in progress, the
    // first flag, replaces the title and drops the amount.
    EXPECT_EQ(cleanupButtonTitle(false, true, 3'000'000), "Move 3 MB to Trash");
    EXPECT_EQ(cleanupButtonTitle(false, false, 3'000'000), "Free up 3 MB");
    EXPECT_EQ(cleanupButtonTitle(true, false, 3'000'000), "Moving to Trash…");
    EXPECT_EQ(cleanupButtonTitle(false, false, 0), "Free up Zero KB");
    // Needs a count of at least one and both flags off; each line below breaks one of these
    // conditions.
    EXPECT_TRUE(cleanupButtonEnabled(1, false, false));
    EXPECT_FALSE(cleanupButtonEnabled(0, false, false));
    EXPECT_FALSE(cleanupButtonEnabled(1, true, false));
    EXPECT_FALSE(cleanupButtonEnabled(1, false, true));
    EXPECT_EQ(cleanupConfirmLines(list),
              (QStringList{"• App caches: 3 items, 2 MB", "• Old screenshots: 1 item, 1 MB"}));
    EXPECT_EQ(cleanupConfirmQuestion(3'000'000), "Move 3 MB to the Trash?");

    QStringList many;
    // One path more than the limit of 500: the first 500 are kept in order and the last is
    // dropped.
    for (int i = 0; i < 501; ++i) many << QStringLiteral("/f%1").arg(i);
    EXPECT_EQ(categoryRevealPaths(many), many.mid(0, 500));
    EXPECT_TRUE(categoryRevealPaths({}).isEmpty());
}

TEST(DiskTabText, TrashCard) {
    // No value means not measured yet, which differs from a known 0. The button stays enabled for
    // an unknown size and is disabled for a Trash known to be empty.
    EXPECT_EQ(trashSubtitle(std::nullopt), "Empty it to free the space");
    EXPECT_EQ(trashSubtitle(0), "Zero KB waiting to be freed");
    EXPECT_EQ(trashSubtitle(2'500'000'000), "2.5 GB waiting to be freed");
    EXPECT_TRUE(emptyTrashEnabled(std::nullopt));
    EXPECT_FALSE(emptyTrashEnabled(0));
    EXPECT_TRUE(emptyTrashEnabled(1));
}

TEST(DiskTabText, BigFiles) {
    EXPECT_EQ(findBigFilesTitle(false), "Find");
    EXPECT_EQ(findBigFilesTitle(true), "Search again");
    EXPECT_EQ(filesCheckedText(4000), "4000 checked");
    EXPECT_EQ(folderFileCountText(1), "1 file");
    EXPECT_EQ(folderFileCountText(2), "2 files");
    EXPECT_EQ(folderFileCountText(0), "0 files");
    const QString home = "/home/al";
    EXPECT_EQ(bigFileFolderLine("/home/al/film.mov", home, false), "~");
    EXPECT_EQ(bigFileFolderLine("/home/al/Movies/film.mov", home, false), "~/Movies");
    EXPECT_EQ(bigFileFolderLine("/home/al/Backup/home/al/Movies/film.mov", home, false), "~/Backup/home/al/Movies")
        << "only a leading home path becomes ~";
    // "/home/alice" begins with the same letters as "/home/al", so the home path has to match as
    // whole folders, not as a text prefix.
    EXPECT_EQ(bigFileFolderLine("/home/alice/film.mov", home, false), "/home/alice");
    EXPECT_EQ(bigFileFolderLine("/home/al/Pictures/P.photoslibrary", home, true), "~/Pictures – manage it in its app");
    EXPECT_EQ(leftoversMoveTitle(0), "Move Zero KB to Trash");
    EXPECT_EQ(leftoversQuestion(40'000'000), "Move 40 MB to the Trash?");

    // The pending file is keyed by its URL; a library never shows Trash.
    EXPECT_EQ(bigFileActions(true, "/a", "/a"), BigFileActions::library);
    EXPECT_EQ(bigFileActions(false, "/a", "/a"), BigFileActions::pending);
    EXPECT_EQ(bigFileActions(false, "/b", "/a"), BigFileActions::normal);
    EXPECT_EQ(bigFileActions(false, "", "/a"), BigFileActions::normal);
}
