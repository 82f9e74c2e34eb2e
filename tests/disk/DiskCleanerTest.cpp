/*
 * Checks how DiskCleaner turns faked files, Trash and volume figures into categories, ticks, sizes
 * and a closing message. A scan or a clean has a background half and a main-thread half, and both
 * wait in held queues, so a test can look at the state between them or let everything run with
 * drain. The usual order is to create items, scan, tick categories by id and then clean; a clean
 * ends by starting another scan. The last test leaves the queues out and waits for real threads
 * instead.
 */
#include "disk/CleanerHome.h"
#include "platform/ByteCountFormatter.h"
#include "support/HeldQueues.h"
#include "support/QtPrinters.h"
#include "support/WaitUntil.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tavimo;

namespace {

// The cleaner is declared after the queues, so it is destroyed first, while the queues it was
// given still exist.
struct Cleaner : ::testing::Test, test::CleanerHome {
    test::HeldQueues held;
    std::unique_ptr<DiskCleaner> cleaner;

    void SetUp() override {
        DiskCleaner::Services s = services(dir.file("data/Tavimo"));
        // The queues have to be swapped before the cleaner is built, because it receives its
        // services through the constructor.
        s.queues = held.queues();
        cleaner = std::make_unique<DiskCleaner>(s);
    }
    // The tick is appended to the id, so one comparison covers which categories exist, their order
    // and their ticks: "caches✓" is a ticked one.
    QStringList ids() const {
        QStringList out;
        for (const auto& c : cleaner->categories()) out << c.id + (c.selected ? "✓" : "");
        return out;
    }
    void scanNow() {
        cleaner->scan();
        held.drain();
    }
};

} // namespace

TEST_F(Cleaner, KeepsCategoriesOfAtLeastOneMillionBytes) {
    // One byte under the limit. The logs reach it exactly with 600,000 + 400,000, which shows that
    // the limit applies to the category's sum and not to single items.
    item("Library/Caches/a", 999'999);
    item("Library/Logs/a", 600'000);
    item("Library/Logs/b", 400'000);
    scanNow();
    EXPECT_EQ(ids(), QStringList{"logs"});
    EXPECT_EQ(cleaner->categories()[0].size, 1'000'000);
}

TEST_F(Cleaner, ScanPublishesTrashAndCapacityAndNeverOverlaps) {
    item("Library/Caches/a", 2'000'000);
    trash.size = 123;
    system.volume = SystemSource::VolumeCapacity{400, 1000};
    EXPECT_EQ(cleaner->usedFraction(), 0) << "before the first capacity refresh";

    QSignalSpy changes(cleaner.get(), &DiskCleaner::changed);
    cleaner->scan();
    cleaner->scan();
    EXPECT_TRUE(cleaner->isScanning());
    ASSERT_EQ(held.background.size(), 1u) << "a second scan is never queued";
    held.drain();
    EXPECT_FALSE(cleaner->isScanning());
    EXPECT_EQ(ids(), QStringList{"caches"});
    EXPECT_EQ(cleaner->trashSize(), 123);
    EXPECT_EQ(cleaner->freeBytes(), 400);
    EXPECT_EQ(cleaner->totalBytes(), 1000);
    // Used is what is not free: (1000 - 400) / 1000.
    EXPECT_DOUBLE_EQ(cleaner->usedFraction(), 0.6);
    EXPECT_GE(changes.count(), 2);

    // Two failures with different outcomes: an unknown Trash size replaces the earlier 123, while
    // an unknown capacity leaves the earlier figures standing.
    trash.size = std::nullopt;
    system.volume = std::nullopt;
    scanNow();
    EXPECT_EQ(cleaner->trashSize(), std::nullopt) << "a Trash that cannot be listed";
    EXPECT_EQ(cleaner->freeBytes(), 400) << "a failed capacity query keeps the last figures";

    // This query does succeed, only without a free figure, so free drops to 0. A total of 0 must
    // give a fraction of 0, as there is nothing to divide by.
    system.volume = SystemSource::VolumeCapacity{std::nullopt, 0};
    cleaner->refreshCapacity();
    EXPECT_EQ(cleaner->freeBytes(), 0);
    EXPECT_EQ(cleaner->usedFraction(), 0);
}

TEST_F(Cleaner, TicksAreKeptByIdAcrossScans) {
    const QString logs = item("Library/Logs/a", 2'000'000);
    item("Library/Caches/a", 2'000'000);
    scanNow();
    EXPECT_EQ(ids(), QStringList({"caches", "logs"})) << "every category starts unticked";

    QSignalSpy changes(cleaner.get(), &DiskCleaner::changed);
    cleaner->setSelected("nosuch", true);
    // Ids are matched with their case: "Caches" is not "caches".
    cleaner->setSelected("Caches", true);
    EXPECT_EQ(changes.count(), 0) << "an unknown id changes nothing";
    cleaner->setSelected("caches", true);
    cleaner->setSelected("logs", true);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(cleaner->selectedBytes(), 4'000'000);

    // At 10 bytes the logs fall below the limit, so the next scan leaves the category out.
    files.entries[logs] = test::FakeFileFacts::file(10);
    scanNow();
    EXPECT_EQ(ids(), QStringList{"caches✓"}) << "the shrunk category drops out with its tick";

    files.entries[logs] = test::FakeFileFacts::file(2'000'000);
    cleaner->scan();
    // Only the background half runs, so its result is waiting when the tick is taken away. If the
    // ticks were copied when the scan began, "caches✓" would come back.
    held.runBackground();
    cleaner->setSelected("caches", false);
    held.drain();
    EXPECT_EQ(ids(), QStringList({"caches", "logs"})) << "a tick given during the scan counts; logs comes back unticked";
}

TEST_F(Cleaner, CleaningNothingOnlyTellsTheRoutines) {
    item("Library/Caches/a", 2'000'000);
    scanNow();
    QSignalSpy told(cleaner.get(), &DiskCleaner::cleaning);
    QSignalSpy changes(cleaner.get(), &DiskCleaner::changed);
    cleaner->cleanSelected();
    ASSERT_EQ(told.count(), 1);
    EXPECT_EQ(told[0][0].toStringList(), QStringList());
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(held.background.empty());
    EXPECT_EQ(cleaner->message(), std::nullopt);
}

TEST_F(Cleaner, CleaningMovesTheTickedItemsAndReports) {
    // The amount is the same in each case; only the count in brackets follows the refusals, with
    // "item" for one, "items" for two and no brackets for none.
    const struct {
        int failed;
        const char* message;
    } cases[] = {
        {0, "Moved about 6 MB to the Trash. Empty the Trash to free the space."},
        {1, "Moved about 6 MB to the Trash (1 item in use were skipped). Empty the Trash to free the space."},
        {2, "Moved about 6 MB to the Trash (2 items in use were skipped). Empty the Trash to free the space."},
    };
    item("Library/Caches/a", 1'000'000);
    const QString cacheB = item("Library/Caches/b", 2'000'000);
    const QString log = item("Library/Logs/a", 2'000'000);
    // This category is never ticked, so it must appear neither in the signal nor among the moved
    // items.
    item(".cache/pip/x", 3'000'000);
    // Earlier app versions kept outside the home folder: the guard refuses them.
    QDir().mkpath(dir.file("data/Tavimo/before_update_1"));
    QDir().mkpath(dir.file("data/Tavimo/before_update_2"));
    files.others = test::FakeFileFacts::file(1'000'000);
    const QList<QString> failing{cacheB, log};

    for (const auto& c : cases) {
        SCOPED_TRACE(c.failed);
        // The same fakes and cleaner serve all three cases, so what an earlier case moved has to
        // be cleared.
        trash.moved.clear();
        // Refuses the first c.failed entries of `failing`: none, then the cache item, then the log
        // as well.
        trash.refuse = QSet<QString>(failing.begin(), failing.begin() + c.failed);
        scanNow();
        ASSERT_EQ(ids(), QStringList({"caches", "logs", "devcaches", "oldbackups"}));
        cleaner->setSelected("logs", true);
        cleaner->setSelected("caches", true);
        cleaner->setSelected("oldbackups", true);
        // Taken before the clean, because the rescan that follows replaces the categories.
        // Positions 0 and 1 are caches and logs, as just asserted; the backups are not added,
        // since the guard keeps them from moving.
        QStringList expected = cleaner->categories()[0].items + cleaner->categories()[1].items;
        for (const QString& f : failing.mid(0, c.failed)) expected.removeOne(f);
        QSignalSpy told(cleaner.get(), &DiskCleaner::cleaning);

        cleaner->cleanSelected();
        ASSERT_EQ(told.count(), 1);
        EXPECT_EQ(told[0][0].toStringList(), QStringList({"caches", "logs", "oldbackups"}));
        EXPECT_TRUE(cleaner->isWorking());
        held.runBackground();
        EXPECT_TRUE(cleaner->isWorking()) << "published only back on the main thread";

        system.volume = SystemSource::VolumeCapacity{777, 1000};
        held.runMain();
        EXPECT_FALSE(cleaner->isWorking());
        EXPECT_TRUE(cleaner->isMeasuring()) << "the storage figures are measured again";
        EXPECT_EQ(cleaner->message(), QString::fromUtf8(c.message));
        EXPECT_TRUE(cleaner->isScanning()) << "and the categories rescanned";
        EXPECT_EQ(trash.moved, expected) << "in category and item order, the guard's refusals left out";
        held.drain();
        // Ticks outlive a rescan, so without this the next case would see "caches✓" where it
        // expects "caches".
        for (const char* id : {"caches", "logs", "oldbackups"}) cleaner->setSelected(id, false);
    }
}

// No held queues here, so the work really runs elsewhere and each step has to be awaited before
// its result is read.
TEST(DiskCleanerThreads, ScansAndCleansOffTheMainThread) {
    test::CleanerHome h;
    const QString log = h.dir.write("home/Library/Logs/big.log", QByteArray(1'200'000, 'l'));
    DiskCleaner::Services s = h.services();
    s.files = nullptr;  // the real file system's sizes
    s.clock = nullptr;
    DiskCleaner cleaner(s);

    cleaner.scan();
    ASSERT_TRUE(test::waitUntil([&] { return !cleaner.isScanning(); }));
    ASSERT_EQ(cleaner.categories().size(), 1);
    // Compared with the space allocated on disk, not with 1,200,000, because that depends on the
    // file system's block size.
    EXPECT_EQ(cleaner.categories()[0].size, folderAllocatedSize(log));

    cleaner.setSelected("logs", true);
    cleaner.cleanSelected();
    // Both flags matter: the end of a clean starts a rescan, so waiting for isWorking alone could
    // return in the middle of it.
    ASSERT_TRUE(test::waitUntil([&] { return !cleaner.isWorking() && !cleaner.isScanning(); }));
    EXPECT_EQ(h.trash.moved, QStringList{log});
    EXPECT_EQ(cleaner.message(), "Moved about " + byteCountText(folderAllocatedSize(log)) +
                                     " to the Trash. Empty the Trash to free the space.");
}
