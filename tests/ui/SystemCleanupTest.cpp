/*
 * Checks the wording and the enabling rules of the system cleanup card, first as plain functions
 * with fixed values, then through a presenter on top of a SystemCleaner. The cleaner works on
 * files, snapshots and a disk capacity set up by the rig, and its background work waits in held
 * queues until the test drains them. That lets the test look at the card while a scan is still
 * running.
 */
#include "disk/SystemCleanerRig.h"
#include "support/FakeFileReveal.h"
#include "ui/disk/SystemCleanupPresenter.h"
#include "ui/disk/SystemCleanupText.h"

#include <gtest/gtest.h>

using namespace tavimo;

namespace {

SystemCleanupItem item(const char* id, const char* name, QStringList files, QStringList snapshots, qint64 size,
                       bool selected) {
    SystemCleanupItem i;
    i.id = QLatin1String(id);
    i.name = QLatin1String(name);
    i.files = std::move(files);
    i.snapshots = std::move(snapshots);
    i.size = size;
    i.selected = selected;
    return i;
}

} // namespace

// Sizes use decimal units, and zero or less reads as not shown. The clean button needs a selection
// and both other flags false. Freeing purgeable space starts at exactly 100,000,000 bytes.
TEST(SystemCleanupText, ButtonsAndSizes) {
    EXPECT_EQ(systemItemSizeText(0), "size not shown");
    EXPECT_EQ(systemItemSizeText(-5), "size not shown");
    EXPECT_EQ(systemItemSizeText(1), "1 byte");
    EXPECT_EQ(systemItemSizeText(2'500'000), "2.5 MB");
    EXPECT_EQ(systemCleanButtonTitle(false, 1'200'000'000), "Clean 1.2 GB of system files");
    EXPECT_EQ(systemCleanButtonTitle(true, 1'200'000'000), "Cleaning…");
    EXPECT_TRUE(systemCleanButtonEnabled(true, false, false));
    EXPECT_FALSE(systemCleanButtonEnabled(true, true, false));
    EXPECT_FALSE(systemCleanButtonEnabled(true, false, true));
    EXPECT_EQ(freePurgeableTitle(false), "Free it now");
    EXPECT_EQ(freePurgeableTitle(true), "Freeing…");
    EXPECT_FALSE(freePurgeableEnabled(false, 99'999'999));
    EXPECT_TRUE(freePurgeableEnabled(false, 100'000'000));
    EXPECT_FALSE(freePurgeableEnabled(true, 5'000'000'000));
    // A ticked item without files or snapshots: no selection to clean, its size in the title all the same.
    EXPECT_FALSE(systemCleanButtonEnabled(false, false, false));
    EXPECT_TRUE(systemScanOnAppear(true, false));
    EXPECT_FALSE(systemScanOnAppear(false, false)) << "items already listed";
    EXPECT_FALSE(systemScanOnAppear(true, true)) << "a scan runs";
}

// Two of the four items give no line: the logs are not ticked, and the last one is ticked but has
// neither files nor snapshots, whatever its size says.
TEST(SystemCleanupText, ConfirmationLines) {
    const QList<SystemCleanupItem> items{
        item("syscache", "System caches", {"/Library/Caches/a", "/Library/Caches/b"}, {}, 3'000'000, true),
        item("syslogs", "System logs and crash reports", {"/Library/Logs/x"}, {}, 1'000, false),
        item("snapshots", "Time Machine local snapshots (2)", {}, {"2024-01-05-101010", "2024-01-06-101010"}, 0, true),
        item("empty", "Nothing in it", {}, {}, 7'000'000, true),
    };
    EXPECT_EQ(systemConfirmationLines(items),
              (QStringList{"• System caches: 2 items, 3 MB, moved to the Trash",
                           "• Time Machine local snapshots (2): deleted – snapshots can't go to the Trash"}));
    // A copy of the logs item, ticked here without touching the list above, to get the singular "1
    // item".
    QList<SystemCleanupItem> one = items.mid(1, 1);
    one[0].selected = true;
    EXPECT_EQ(systemConfirmationLines(one),
              (QStringList{"• System logs and crash reports: 1 item, 1 KB, moved to the Trash"}));
    EXPECT_TRUE(systemConfirmationLines({}).isEmpty());
}

TEST(SystemCleanupText, RevealPassesTheFirst500) {
    QStringList files;
    for (int i = 0; i < 1200; ++i) files << QStringLiteral("/Library/Caches/f%1").arg(i);
    const QStringList passed = systemRevealPaths(files);
    ASSERT_EQ(passed.size(), 500);
    EXPECT_EQ(passed.front(), files.front());
    EXPECT_EQ(passed.back(), files[499]);
    EXPECT_EQ(systemRevealPaths({"/a"}), QStringList{"/a"});
}

// The queues are declared before the cleaner that uses them, so they are destroyed after it; the
// rig, as a base class, outlives both.
struct SystemCleanupCard : ::testing::Test, test::SystemCleanerRig {
    test::HeldQueues held;
    std::unique_ptr<SystemCleaner> cleaner;

    SystemCleanupCard() {
        for (int i = 0; i < 1200; ++i) file(QStringLiteral("Library/Caches/c%1").arg(i));
        platform.snapshots << "2024-01-05-101010";
        // The two figures differ by 99,999,999 bytes, one below what the free button needs.
        platform.capacity = SystemCleanupPlatform::Capacity{1'000'000'000, 1'099'999'999};
        cleaner = std::make_unique<SystemCleaner>(services(nullptr, held.queues()));
    }
};

// Scans on appearing only with nothing listed and no scan running; Show in the file manager
// passes 500 of 1,200 files; the button follows the ticks.
TEST_F(SystemCleanupCard, PresenterFollowsTheCleaner) {
    test::FakeFileReveal reveal;
    SystemCleanupPresenter p;
    p.setCleaner(cleaner.get());
    p.setFileReveal(reveal);
    EXPECT_TRUE(p.showNothing());
    p.appeared();
    EXPECT_TRUE(p.scanning());
    EXPECT_FALSE(p.showNothing()) << "while the first scan runs, only the spinner";
    // This second call comes while the first scan is still held in the queues, so it must not
    // start another. Draining then lets the scan finish.
    p.appeared();
    held.drain();
    ASSERT_FALSE(p.scanning());
    ASSERT_TRUE(p.hasItems());
    // The text rounds up to 100 MB while the button still goes by the exact byte count, so the two
    // can seem to disagree.
    EXPECT_EQ(p.purgeableText(), "100 MB");
    EXPECT_FALSE(p.freeEnabled()) << "99,999,999 bytes";
    EXPECT_FALSE(p.showAccess());

    const QVariantList items = p.items();
    ASSERT_EQ(items.size(), 2);
    const QVariantMap caches = items[0].toMap();
    const QVariantMap snaps = items[1].toMap();
    EXPECT_TRUE(caches["hasFiles"].toBool());
    EXPECT_FALSE(snaps["hasFiles"].toBool()) << "no eye button";
    EXPECT_EQ(snaps["sizeText"].toString(), "size not shown");

    p.appeared();
    EXPECT_FALSE(p.scanning()) << "items listed: no new scan";

    // Two reveals but one request: the snapshots item has no files to show, so its call must not
    // reach the file manager.
    p.revealFiles(caches["id"].toString());
    p.revealFiles(snaps["id"].toString());
    ASSERT_EQ(reveal.requests.size(), 1);
    EXPECT_EQ(reveal.requests[0].size(), 500);

    EXPECT_FALSE(p.cleanEnabled()) << "nothing ticked";
    p.setSelected(snaps["id"].toString(), true);
    EXPECT_TRUE(p.cleanEnabled()) << "snapshots count as something to clean";
    // A snapshot's size is unknown and counts as 0, so the title reads Zero KB although the button
    // is enabled. Ticking the caches adds their 1,200 files, 2.4 GB in all.
    EXPECT_EQ(p.cleanTitle(), "Clean Zero KB of system files");
    p.setSelected(caches["id"].toString(), true);
    EXPECT_EQ(p.cleanTitle(), "Clean 2.4 GB of system files");
    EXPECT_EQ(p.confirmLines().size(), 2);
}
