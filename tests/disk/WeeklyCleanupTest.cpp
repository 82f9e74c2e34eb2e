/*
 * Drives the disk cleaner's automatic cleanup and Trash emptying with its work held in queues
 * until a test lets it run. Each test arranges the files, the Trash or the volume, calls the
 * cleaner, and checks what holds while the work waits. It then drains the queues and checks what
 * moved, which completions ran or what message is shown. Completions append to one list that lasts
 * for the test, so a missing entry shows that a call was never answered.
 */
#include "disk/AutoCleanCategories.h"
#include "disk/CleanerHome.h"
#include "support/HeldQueues.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace tavimo;

namespace {

// The queues are declared before the cleaner, so they are destroyed after it and outlive the
// object built with them.
struct Weekly : ::testing::Test, test::CleanerHome {
    test::HeldQueues held;
    std::unique_ptr<DiskCleaner> cleaner;
    QString cacheA, cacheB, logA, logB, download;
    // Each completion: the bytes, the names, and whether a scan had started.
    QStringList reports;

    void SetUp() override {
        DiskCleaner::Services s = services();
        s.queues = held.queues();
        cleaner = std::make_unique<DiskCleaner>(s);
        cacheA = item("Library/Caches/a", 300'000'000);
        cacheB = item("Library/Caches/b", 200'000'000);
        logA = item("Library/Logs/a", 2'000'000);
        logB = item("Library/Logs/b", 3'000'000);
        download = item("Downloads/old.zip", 9'000'000);
        // Against this clock, anything stamped with the real present time is about a year old.
        clock.set(QDateTime::currentDateTimeUtc().addYears(1));
    }
    void drain() { held.drain(); }
    // In path order: a category's items come in the file system's listing order.
    QStringList moved() const {
        QStringList m = trash.moved;
        m.sort();
        return m;
    }
    // Bytes 500000000 with the one name "App caches" give "500000000 App caches (rescanning)";
    // with no names, two spaces remain after the number.
    DiskCleaner::CleanDone report() {
        return [this](qint64 bytes, const QStringList& names) {
            reports << QString::number(bytes) + " " + names.join(',') + (cleaner->isScanning() ? " (rescanning)" : "");
        };
    }
};

TEST_F(Weekly, CleansOnlyTheCategoriesThatMayBeCleanedAutomatically) {
    EXPECT_EQ(autoCleanCategories().keys(), QStringList({"adobecache", "caches", "containercaches", "devcaches",
                                                         "logs", "resolve", "xcode"}));
    EXPECT_EQ(autoCleanCategories().value("containercaches"), "App Store app caches");

    // Neither category is in the automatic list, so nothing is queued. The single report expected
    // further down also proves that this completion never ran.
    cleaner->autoClean({"downloads", "screenshots"}, report());
    EXPECT_FALSE(cleaner->isWorking());
    EXPECT_TRUE(held.background.empty());

    cleaner->autoClean({"caches", "downloads"}, report());
    EXPECT_TRUE(cleaner->isWorking());
    drain();
    // The downloads entry is dropped from the request: 300'000'000 + 200'000'000 makes the
    // reported sum, without the 9'000'000 of the zip file.
    EXPECT_EQ(moved(), QStringList({cacheA, cacheB}));
    EXPECT_EQ(reports, QStringList{"500000000 App caches (rescanning)"});
    EXPECT_FALSE(cleaner->isWorking());
}

TEST_F(Weekly, IgnoresTheTicksAndCountsTheScannedSizeOfWhatMovedAtAll) {
    cleaner->scan();
    drain();
    cleaner->setSelected("downloads", true);
    cleaner->setSelected("caches", true);
    // Only logB can move. The caches then add neither bytes nor a name, while Logs counts
    // 2'000'000 + 3'000'000, although the moved file has just 3'000'000.
    trash.refuse = {cacheA, cacheB, logA};

    cleaner->autoClean({"caches", "logs"}, report());
    drain();
    EXPECT_EQ(trash.moved, QStringList{logB});
    EXPECT_EQ(reports, QStringList{"5000000 Logs (rescanning)"}) << "one log moved: the whole category counts";

    trash.refuse.insert(logB);
    cleaner->autoClean({"caches", "logs"}, report());
    drain();
    EXPECT_EQ(reports.last(), "0  (rescanning)") << "nothing moved";
}

TEST_F(Weekly, RefusedWhileACleanupOrAScanRuns) {
    cleaner->scan();
    // The scan is still held in the queue, so this request finds it running and must add no work
    // of its own.
    cleaner->autoClean({"caches"}, report());
    EXPECT_EQ(held.background.size(), 1u) << "only the scan";
    drain();

    cleaner->setSelected("logs", true);
    cleaner->cleanSelected();
    ASSERT_TRUE(cleaner->isWorking());
    cleaner->autoClean({"caches"}, report());
    cleaner->autoClean({"caches"}, report());
    drain();
    EXPECT_EQ(reports, QStringList()) << "never queued, never answered";
    // The logs went through the cleanup of the ticked categories; the caches named in the refused
    // requests stayed.
    EXPECT_EQ(moved(), QStringList({logA, logB}));
}

TEST_F(Weekly, EmptyingTheTrash) {
    system.volume = SystemSource::VolumeCapacity{500, 1000};
    trash.size = 7;
    cleaner->emptyTrash();
    EXPECT_EQ(trash.emptied, 0) << "off the window's thread";
    // Running the two queues apart shows the split: the background step empties the Trash, and the
    // message and sizes are checked once the main step has run.
    held.runBackground();
    EXPECT_EQ(trash.emptied, 1);
    held.runMain();
    EXPECT_EQ(cleaner->message(), QStringLiteral("Trash emptied."));
    EXPECT_EQ(cleaner->trashSize(), 0);
    EXPECT_EQ(cleaner->freeBytes(), 500);
    EXPECT_TRUE(cleaner->isMeasuring());
    // Finishes the measuring begun after the first emptying, so the later isMeasuring check can
    // only be met by the second.
    drain();

    trash.emptyFailure = QStringLiteral("Operation not permitted");
    trash.size = 9;
    system.volume = SystemSource::VolumeCapacity{600, 1000};
    cleaner->emptyTrash();
    held.runBackground();
    held.runMain();
    EXPECT_EQ(cleaner->message(), QStringLiteral("Couldn't empty the Trash: Operation not permitted. You can also "
                                                 "empty it from the Trash in the file manager."));
    EXPECT_EQ(cleaner->trashSize(), 9) << "measured again all the same";
    EXPECT_EQ(cleaner->freeBytes(), 600);
    EXPECT_TRUE(cleaner->isMeasuring());
}

// Another program emptied the Trash or filled it: Empty answers what is there when it
// acts, and a fresh reading follows the Trash while nothing else measures it.
TEST_F(Weekly, TheTrashAsItIsWhenShownAndWhenEmptied) {
    trash.size = 161'500'000;
    cleaner->refreshTrash();
    drain();
    ASSERT_EQ(cleaner->trashSize(), 161'500'000);

    trash.size = 0;  // emptied by the file manager
    cleaner->refreshTrash();
    EXPECT_EQ(cleaner->trashSize(), 161'500'000) << "measured off the window's thread";
    drain();
    EXPECT_EQ(cleaner->trashSize(), 0);

    trash.size = 5'000;  // a file trashed elsewhere
    cleaner->refreshTrash();
    cleaner->refreshTrash();
    drain();
    EXPECT_EQ(cleaner->trashSize(), 5'000);

    // The cleaner still holds 5'000 from the last reading, so the "already empty" message cannot
    // come from that stored size.
    trash.size = 0;
    cleaner->emptyTrash();
    drain();
    EXPECT_EQ(cleaner->message(), QStringLiteral("The Trash is already empty."));
    EXPECT_EQ(cleaner->trashSize(), 0);

    trash.size = std::nullopt;  // a Trash that cannot be listed is not called empty
    cleaner->emptyTrash();
    drain();
    EXPECT_EQ(cleaner->message(), QStringLiteral("Trash emptied."));
}

} // namespace
