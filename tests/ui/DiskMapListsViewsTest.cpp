#include "ViewHarness.h"
#include "ViewLooks.h"
#include "disk/ScannerRig.h"
#include "disk/SystemCleanerRig.h"

#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace tavimo;
using test::FakeFolderReader;

namespace {

using Entries = QList<FolderReader::Entry>;
FolderReader::Entry f(const char* name, std::int64_t bytes) { return FakeFolderReader::file(QLatin1String(name), bytes); }
FolderReader::Entry d(const char* name) { return FakeFolderReader::folder(QLatin1String(name)); }

// Decimal, not 2^30: the expected texts such as "7.16 GB" are worked out with a thousand million
// bytes to the GB.
constexpr std::int64_t GB = 1'000'000'000;

using test::kLooks;
using test::Look;
using test::settleFrame;

using test::click;
using test::visibleNamed;

// A home folder with films, downloads and documents, scanned through the real
// scanner, with suggestions and growth handed in by a stand-in advisor.
struct MapListsViews : ::testing::Test, test::ScannerRig {
    // Filled by each test, not by the constructor. As a member of the derived struct it is
    // destroyed before the ScannerRig base, so the scanner goes before the fakes it was made with.
    std::unique_ptr<DiskMapScanner> scanner;
    // Kept beside the scanner because the test makes a new scanner for each look and hands every
    // one the same advice.
    DiskMapScanner::Advisor advisor;

    // Lays out the tree and the advice only; no scan runs until scanHome(). The sizes are picked
    // so that the rows sort in a known order and the collector's totals come out as the exact
    // texts the test looks for.
    MapListsViews() {
        // Maps a full path to that folder's entries. A folder appears twice: as an entry of its
        // parent, and as a key with its own contents.
        auto& t = folders.folders;
        t["/"] = Entries{d("home"), d("usr")};
        t["/usr"] = Entries{f("lib.so", 3 * GB), f("share.dat", 1 * GB)};
        t["/home"] = Entries{d("al")};
        t["/home/al"] = Entries{d("Movies"), d("Downloads"), d("Documents"), f("notes.txt", 300'000'000), d("Empty")};
        t["/home/al/Empty"] = Entries{};
        // Sorted by size this folder reads Trip 5.16 GB, clip.mov 2 GB, trailer.mp4 0.8 GB. The
        // test picks rows by index, so a change here that alters the order breaks those clicks.
        t["/home/al/Movies"] = Entries{d("Trip"), f("clip.mov", 2 * GB), f("trailer.mp4", 800'000'000)};
        // Trip adds up to 4 + 1 + 0.16 GB, the last part being the two photos one folder further
        // down.
        t["/home/al/Movies/Trip"] = Entries{f("day1.mov", 4 * GB), f("day2.mov", 1 * GB), d("photos")};
        t["/home/al/Movies/Trip/photos"] = Entries{f("a.jpg", 90'000'000), f("b.jpg", 70'000'000)};
        t["/home/al/Downloads"] = Entries{f("installer.iso", 3 * GB), f("old.zip", 600'000'000), f("song.mp3", 9'000'000)};
        t["/home/al/Documents"] = Entries{f("report.pdf", 50'000'000), f("budget.xlsx", 2'000'000)};
        volumes.capacities["/"] = {500'000'000'000, 300'000'000'000, 312'000'000'000, 200'000'000'000};
        // Only the scanned root matters here; the other arguments are swallowed. Nodes are looked
        // up in the root passed in, so the suggestions refer to the tree of the scan being advised
        // on, not to an earlier one.
        advisor = [](const MapNode::Ptr& root, auto&&...) {
            auto at = [&](const char* p) { return test::nodeAt(root, QLatin1String(p)); };
            DiskMapScanner::Advice a;
            a.suggestions << DiskAdvisor::Suggestion{QUuid::createUuid(), "clock.arrow.circlepath",
                                                     "Big files not opened in 6+ months",
                                                     "~/Movies/Trip/day1.mov, ~/Movies/clip.mov", 6 * GB,
                                                     {at("/home/al/Movies/Trip/day1.mov"), at("/home/al/Movies/clip.mov")},
                                                     std::nullopt};
            // The amount is installer.iso and old.zip, 3 + 0.6 GB. song.mp3 is left out of the
            // nodes, so collecting this suggestion takes two files and not the whole folder.
            a.suggestions << DiskAdvisor::Suggestion{QUuid::createUuid(), "arrow.down.circle", "Old downloads",
                                                     "~/Downloads", 3'600'000'000,
                                                     {at("/home/al/Downloads/installer.iso"), at("/home/al/Downloads/old.zip")},
                                                     QStringLiteral("/home/al/Downloads")};
            // Has a path and a size but no nodes in the tree, which gives the test a suggestion
            // that can be shown but not collected.
            a.suggestions << DiskAdvisor::Suggestion{QUuid::createUuid(), "brain.head.profile", "Ollama models",
                                                     "~/.ollama/models", 900'000'000, {},
                                                     QStringLiteral("/home/al/.ollama/models")};
            // Built in the system's own time zone, so the title shows 5 November wherever the test
            // runs.
            a.growthSince = QDateTime(QDate(2026, 11, 5), QTime(9, 30), QTimeZone::systemTimeZone());
            a.growth << DiskAdvisor::Growth{QUuid::createUuid(), "Trip", "~/Movies/Trip", 5 * GB}
                     << DiskAdvisor::Growth{QUuid::createUuid(), "Downloads", "~/Downloads", 1'200'000'000};
            return a;
        };
    }
    // Returns with both the tree and the advice in place: the test asserts straight afterwards
    // that the scanner has stopped thinking and holds three suggestions. That is why the queues
    // are drained a second time here.
    void scanHome() {
        scanner->setSelectedTargetID(QStringLiteral("/"));
        scanner->startScan();
        held.drain();
        held.drain();
    }
    // Looks in the current root, so it needs a finished scan, and the node it gives belongs to
    // that scan's tree.
    MapNode::Ptr node(const char* path) const { return test::nodeAt(scanner->root(), QLatin1String(path)); }
};

} // namespace

// The folder list with a row collected and, one level down, rows covered through
// their parent; the suggestions with one collected; growth and kinds; the collector
// confirming, cancelled, cleared while confirming and back armed; the move.
TEST_F(MapListsViews, ListsCollectorAndAdviceInBothModesAndAppearances) {
    // The growth title's date in the locale of the Part's example.
    const QLocale before;
    // `before` was constructed ahead of this call and so holds the earlier default, which is put
    // back after the loop.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const Look& look : kLooks) {
        SCOPED_TRACE(look.suffix().toStdString());
        // A new scanner per look starts with an empty collector. Replacing the old one here is
        // fine because the harness that showed it was destroyed at the end of the previous pass.
        scanner = make(nullptr, advisor);
        test::ViewHarness::setDark(look.dark);
        test::ViewHarness h;
        QQuickItem* card = h.load(QStringLiteral("disk/DiskMapSection.qml"),
                                  {{"scanner", QVariant::fromValue<QObject*>(scanner.get())}, {"geek", look.geek}},
                                  QSize(420, 1250));
        ASSERT_NE(card, nullptr) << h.warnings().join('\n').toStdString();
        scanHome();
        ASSERT_TRUE(scanner->root());
        ASSERT_FALSE(scanner->isThinking());
        ASSERT_EQ(scanner->suggestions().size(), 3);
        scanner->setCurrent(node("/home/al/Movies"));
        const MapNode::Ptr trip = node("/home/al/Movies/Trip");
        scanner->collect(trip);
        settleFrame(h);

        // Folder rows in Geek mode only: Trip collected, the files beside it not.
        const QList<QQuickItem*> rows = visibleNamed(card, "folderRow");
        const QList<QQuickItem*> toggles = visibleNamed(card, "folderRowToggle");
        // Trip, clip.mov and trailer.mp4 in Geek mode. Simple mode has no rows to click, so there
        // the same file is collected through the scanner below, and both modes reach the same
        // totals.
        EXPECT_EQ(rows.size(), look.geek ? 3 : 0);
        if (look.geek) {
            ASSERT_EQ(toggles.size(), 3);
            EXPECT_EQ(toggles[0]->property("tip").toString(), "Take out of the collector");
            EXPECT_EQ(toggles[1]->property("tip").toString(), "Add to the collector to remove later");
            click(toggles[1]);  // clip.mov joins
            settleFrame(h);
            // Trip's 5.16 GB plus 2 GB for clip.mov. Trip counts as one item, whatever it holds.
            EXPECT_NE(h.findText("2 items · 7.16 GB"), nullptr);
        } else {
            scanner->collect(node("/home/al/Movies/clip.mov"));
            settleFrame(h);
        }
        // The suggestion of old downloads, collected whole.
        const QList<QQuickItem*> suggestionToggles = visibleNamed(card, "suggestionToggle");
        ASSERT_EQ(suggestionToggles.size(), 2) << "the third has no nodes, so no button";
        EXPECT_EQ(suggestionToggles[0]->property("tip").toString(), "Take out of the collector")
            << "day1.mov is covered through Trip, clip.mov directly";
        // Adds installer.iso and old.zip as two separate items, which takes the collector from two
        // to four.
        click(suggestionToggles[1]);
        settleFrame(h);
        EXPECT_EQ(scanner->collected().size(), 4u);
        EXPECT_NE(h.findText("Suggestions"), nullptr);
        EXPECT_EQ(h.findText("Looking for space to get back…"), nullptr) << "the advice is ready";
        // Comparing "found" with the mode checks both directions: the text has to be there in Geek
        // mode and has to be absent in Simple mode.
        EXPECT_EQ(h.findText("Grew since Nov 5, 2026") != nullptr, look.geek);
        EXPECT_EQ(h.findText("+5 GB") != nullptr, look.geek);
        EXPECT_NE(h.findText("Collector"), nullptr);
        // 5.16 + 2 + 3.6 GB. day1.mov lies inside Trip and is not counted a second time, although
        // the first suggestion names it too.
        EXPECT_NE(h.findText("4 items · 10.76 GB"), nullptr);
        h.screenshot("DiskMapLists-collected" + look.suffix());

        if (look.geek) {
            // One level down, every row is covered through its parent.
            scanner->setCurrent(trip);
            settleFrame(h);
            const QList<QQuickItem*> inner = visibleNamed(card, "folderRowToggle");
            ASSERT_EQ(inner.size(), 3);
            // day1.mov, day2.mov and photos were not collected themselves; the mark comes from
            // Trip, their parent.
            for (QQuickItem* t : inner) EXPECT_EQ(t->property("symbol").toString(), "checkmark.circle.fill");
            h.screenshot("DiskMapLists-inside" + look.suffix());
        }

        // The confirmation steps.
        click(h.findObject("collectorMove"));
        settleFrame(h);
        EXPECT_TRUE(h.findObject("collectorCancel")->isVisible());
        EXPECT_NE(h.findText("Move 10.76 GB to Trash"), nullptr);
        h.screenshot("DiskMapLists-confirming" + look.suffix());
        click(h.findObject("collectorCancel"));
        settleFrame(h);
        EXPECT_TRUE(h.findObject("collectorMove")->isVisible());
        // Clear while confirming: the card goes, and comes back still confirming.
        click(h.findObject("collectorMove"));
        settleFrame(h);
        click(h.findObject("collectorClear"));
        settleFrame(h);
        EXPECT_TRUE(scanner->collected().empty());
        EXPECT_EQ(h.findText("Collector"), nullptr);
        // Something has to be collected for the card to return. It returns at the confirming step,
        // so the confirm button can be clicked without pressing the move button again.
        scanner->collect(node("/home/al/Movies/clip.mov"));
        settleFrame(h);
        EXPECT_TRUE(h.findObject("collectorCancel")->isVisible());
        click(h.findObject("collectorConfirm"));
        held.drain();
        settleFrame(h);
        // Just the one file collected after the clear: Trip and the downloads were dropped with it
        // and must not reach the Trash.
        EXPECT_EQ(trash.moved, QStringList{"/home/al/Movies/clip.mov"});
        EXPECT_NE(h.findText("Moved 1 item (2 GB) to the Trash. Empty the Trash to free the space."), nullptr);
        EXPECT_TRUE(h.warnings().isEmpty()) << h.warnings().join('\n').toStdString();
        // The trash belongs to the fixture, not to the look. Left filled, the next look would
        // compare two paths with a list of one.
        trash.moved.clear();
    }
    QLocale::setDefault(before);
}

// The "macOS system" card with two items ticked and its confirmation open. The Disk
// tab shows it in Geek mode only, so it has one face per appearance.
TEST(SystemCleanupViews, ConfirmationInBothAppearances) {
    // Rig, cleaner and harness are all built inside the loop, so no tick or scan result carries
    // over from the light pass to the dark one.
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        test::SystemCleanerRig rig;
        for (int i = 0; i < 40; ++i) rig.file(QStringLiteral("Library/Caches/c%1").arg(i));
        rig.file("Library/Logs/DiagnosticReports/app.crash");
        rig.platform.snapshots << "2026-12-01-101010" << "2026-12-02-101010";
        // The 3 GB of purgeable space checked further down is the difference between these two
        // figures, 43 - 40.
        rig.platform.capacity = SystemCleanupPlatform::Capacity{40 * GB, 43 * GB};
        // A system with purgeable space that it can be asked to release (macOS's).
        rig.platform.purge = QStringLiteral("/usr/bin/tmutil thinlocalsnapshots / 999999999999 4");
        test::HeldQueues held;
        SystemCleaner cleaner(rig.services(nullptr, held.queues()));

        test::ViewHarness::setDark(dark);
        test::ViewHarness h;
        QQuickItem* section = h.load(QStringLiteral("disk/SystemCleanupSection.qml"),
                                     {{"cleaner", QVariant::fromValue<QObject*>(&cleaner)}}, QSize(420, 480));
        ASSERT_NE(section, nullptr) << h.warnings().join('\n').toStdString();
        settleFrame(h);
        // Nothing in the test has asked for a scan; loading the card did. The held queue keeps it
        // unfinished until the drain below, so the scanning state can be looked at.
        EXPECT_TRUE(cleaner.isScanning()) << "nothing listed yet: the card scans as it appears";
        EXPECT_EQ(h.findText("Nothing to clean up here right now."), nullptr) << "only the spinner while scanning";
        held.drain();
        settleFrame(h);
        // A scan started again: its spinner takes the button's place at the header's
        // end, clear of the title (it stayed where the row's layout first put it).
        click(h.findObject("systemRescan"));
        settleFrame(h);
        ASSERT_TRUE(cleaner.isScanning());
        QQuickItem* spinner = h.findObject("systemSpinner");
        QQuickItem* header = h.findObject("systemHeader");
        ASSERT_TRUE(spinner && header && spinner->isVisible());
        // Maps the spinner's right edge into the header's coordinates, where it should meet the
        // header's own right edge to within a pixel.
        EXPECT_NEAR(spinner->mapToItem(header, QPointF(spinner->width(), 0)).x(), header->width(), 1);
        EXPECT_EQ(test::textsThatDoNotFit(section), QStringList());
        held.drain();
        settleFrame(h);
        ASSERT_EQ(cleaner.items().size(), 3);
        EXPECT_NE(h.findText("3 GB"), nullptr) << "purgeable space";
        EXPECT_TRUE(h.findObject("systemFreePurgeable")->isEnabled());
        EXPECT_FALSE(h.findObject("systemClean")->isEnabled()) << "nothing ticked";
        EXPECT_NE(h.findText("size not shown"), nullptr) << "the snapshots";

        ASSERT_EQ(visibleNamed(section, "systemItemTick").size(), 3);
        // A tick redraws the rows, so each click finds its box afresh.
        click(visibleNamed(section, "systemItemTick")[0]);
        click(visibleNamed(section, "systemItemTick")[2]);
        settleFrame(h);
        // Boxes 0 and 2 are the caches and the snapshots. The snapshots have no known size and add
        // nothing, so the sum is the 40 cache files alone, 2 MB each.
        EXPECT_NE(h.findText("Clean 80 MB of system files"), nullptr);
        h.screenshot("SystemCleanupSection-ticked" + QString(dark ? "-dark" : "-light"));
        click(h.findObject("systemClean"));
        settleFrame(h);
        EXPECT_NE(h.findText("You're about to clean:"), nullptr);
        EXPECT_NE(h.findText("• System caches: 40 items, 80 MB, moved to the Trash"), nullptr);
        EXPECT_NE(h.findText("• Time Machine local snapshots (2): deleted – snapshots can't go to the Trash"), nullptr);
        // The button still exists while the confirmation is open, so the test asks whether it is
        // visible, not whether it can be found.
        EXPECT_FALSE(h.findObject("systemClean")->isVisible());
        h.screenshot("SystemCleanupSection-confirm" + QString(dark ? "-dark" : "-light"));
        click(h.findObject("systemConfirmCancel"));
        settleFrame(h);
        EXPECT_TRUE(h.findObject("systemClean")->isVisible());
        EXPECT_TRUE(h.warnings().isEmpty()) << h.warnings().join('\n').toStdString();
    }
}

// Where the system keeps no purgeable space (Linux: no release command) the card has no
// purgeable row, not even one at zero with a button that stays disabled.
TEST(SystemCleanupViews, NoPurgeableRowWhereTheSystemKeepsNone) {
    test::SystemCleanerRig rig;
    rig.file("Library/Logs/DiagnosticReports/app.crash");
    test::HeldQueues held;
    SystemCleaner cleaner(rig.services(nullptr, held.queues()));
    // States the precondition: this rig has no release command unless a test sets one, as the test
    // above does.
    ASSERT_FALSE(rig.platform.purge);
    test::ViewHarness h;
    QQuickItem* section = h.load(QStringLiteral("disk/SystemCleanupSection.qml"),
                                 {{"cleaner", QVariant::fromValue<QObject*>(&cleaner)}}, QSize(420, 480));
    ASSERT_NE(section, nullptr) << h.warnings().join('\n').toStdString();
    held.drain();
    settleFrame(h);
    // With an item listed, the card has finished its scan and has content, so the missing row
    // cannot be put down to an empty card.
    ASSERT_FALSE(cleaner.items().isEmpty());
    EXPECT_EQ(h.findText("Purgeable space"), nullptr);
    EXPECT_EQ(h.findText("Held by macOS and freed by itself when an app needs room"), nullptr);
    EXPECT_FALSE(h.findObject("systemFreePurgeable")->isVisible());
    h.screenshot("SystemCleanupSection-nopurgeable");
    EXPECT_TRUE(h.warnings().isEmpty()) << h.warnings().join('\n').toStdString();
}
