/*
 * Drives the disk map card through its phases, checks the storage bar and legend, and checks that
 * a move to the Trash redraws the map. Real scanners read fake folders laid out in memory, and
 * their work stays in the held queues until drain(), so a test can look at the card before, during
 * and after a scan. Pointer events go to the card's window at points computed from the chart's own
 * geometry, and the results are read back from the scanner, the chart and the texts on screen. The
 * fixtures' trash and queues are shared by all passes of a loop, while scanners and harnesses are
 * made anew for each.
 */
#include "ViewHarness.h"
#include "ViewLooks.h"
#include "disk/CleanerHome.h"
#include "disk/ScannerRig.h"
#include "disk/TrashMoves.h"
#include "platform/ByteCountFormatter.h"
#include "ui/disk/DiskMapListsPresenter.h"
#include "disk/StorageSlice.h"
#include "support/WaitUntil.h"
#include "ui/disk/MapNodeRef.h"
#include "ui/disk/SunburstItem.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace tavimo;
using test::FakeFolderReader;

namespace {

// A disk of the usual shape, a few hundred entries, deep enough for three rings.
void layOutDisk(FakeFolderReader& folders) {
    // A fixed seed gives the same sizes on every run, so the wedges and pictures stay comparable.
    // The unsigned 32-bit arithmetic wraps around by definition, with no overflow to guard
    // against.
    std::uint32_t seed = 7;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    // Each size is a quarter of the scale plus 0 to 999 thousandths of it, so between 0.25 and
    // just under 1.25 times the scale. The first draw ends in 898: with a scale of 5 GB that file
    // gets 1.25 + 4.49 = 5.74 GB. The draw is widened to 64 bits before the multiplication, which
    // would not fit in 32.
    auto files = [&](const QString& folder, int count, std::int64_t scale) {
        for (int i = 0; i < count; ++i)
            folders.folders[folder] << FakeFolderReader::file(QStringLiteral("file%1.dat").arg(i),
                                                              scale / 4 + std::int64_t(next() % 1000) * scale / 1000);
    };
    // `bytes` sets the scale of the files below the folder; the folder's real total is whatever
    // those files add up to.
    struct Top {
        const char* name;
        std::int64_t bytes;
        QStringList subfolders;
    };
    const Top top[] = {
        {"home", 60'000'000'000, {"al", "shared", "guest"}},
        {"usr", 18'000'000'000, {"lib", "share", "bin", "local", "include"}},
        {"var", 9'000'000'000, {"lib", "cache", "log", "tmp"}},
        {"opt", 6'000'000'000, {"google", "zoom", "cuda"}},
        {"snap", 4'000'000'000, {"firefox", "core22", "gnome-42-2204"}},
        {"boot", 800'000'000, {"grub", "efi"}},
    };
    // Sizes depend on the order of the calls to files(), since all of them draw from one sequence.
    // Adding or moving a folder changes every size drawn after it.
    for (const Top& t : top) {
        const QString path = QStringLiteral("/") + QLatin1String(t.name);
        folders.folders["/"] << FakeFolderReader::folder(QLatin1String(t.name));
        for (int i = 0; i < t.subfolders.size(); ++i) {
            const QString& sub = t.subfolders[i];
            folders.folders[path] << FakeFolderReader::folder(sub);
            for (int j = 0; j < 3; ++j) {
                const QString inner = QStringLiteral("%1 %2").arg(sub).arg(j + 1);
                folders.folders[path + u'/' + sub] << FakeFolderReader::folder(inner);
                // The scale halves with each later subfolder and each later inner folder, which
                // gives wedges of clearly different widths. For home, "al 1" gets 60 / 12 = 5 GB,
                // "al 2" 2.5 GB, and "shared 1" 2.5 GB as well.
                files(path + u'/' + sub + u'/' + inner, 5, t.bytes / (12 << (i + j)));
            }
            // Files beside the inner folders, so a subfolder is not made up of folders alone. In
            // home the scale is 1.5 GB for al, 0.75 GB for shared and 0.375 GB for guest.
            files(path + u'/' + sub, 4, t.bytes / (40 << i));
        }
        files(path, 3, t.bytes / 60);
    }
    files(QStringLiteral("/"), 2, 300'000'000);
}

// Holds the generated disk and a second drive, with an advisor that has nothing to suggest. Tests
// that need the card as it is before a first scan replace the scanner made here with a fresh one.
struct DiskMapViews : ::testing::Test, test::ScannerRig {
    std::unique_ptr<DiskMapScanner> scanner;

    DiskMapViews() {
        layOutDisk(folders);
        volumes.capacities["/"] = {500'000'000'000, 300'000'000'000, 312'000'000'000, 200'000'000'000};
        // A second drive, so Geek mode lists the targets.
        VolumeSource::Volume data;
        data.path = QStringLiteral("/mnt/data");
        data.name = QStringLiteral("Data");
        // The 1.4 TB here is what the "1.4 TB free" target row shows in Geek mode.
        data.capacity = VolumeSource::Capacity{2'000'000'000'000, 1'400'000'000'000, 1'400'000'000'000, 600'000'000'000};
        data.isInternal = true;
        volumes.shown << data;
        scanner = make(nullptr, [](auto&&...) { return DiskMapScanner::Advice{}; });
    }
    // Runs a whole scan of the startup disk in one go. Tests that want to see the card while it
    // scans start the scan another way and drain later.
    void scanHome() {
        scanner->setSelectedTargetID(QStringLiteral("/"));
        scanner->startScan();
        held.drain();
    }
};

using test::kLooks;
using test::Look;
using test::settleFrame;

} // namespace

// Before the first scan, during it, finished with a ring-0 wedge hovered, and two
// levels down, in both modes and appearances.
TEST_F(DiskMapViews, CardPhasesInBothModesAndAppearances) {
    for (const Look& look : kLooks) {
        SCOPED_TRACE(look.suffix().toStdString());
        // The previous look left its scanner finished and two levels down; a new one brings back
        // the state before the first scan.
        scanner = make(nullptr, [](auto&&...) { return DiskMapScanner::Advice{}; });
        test::ViewHarness::setDark(look.dark);
        test::ViewHarness h;
        QQuickItem* card = h.load(QStringLiteral("disk/DiskMapSection.qml"),
                                  {{"scanner", QVariant::fromValue<QObject*>(scanner.get())}, {"geek", look.geek}},
                                  QSize(400, 560));
        ASSERT_NE(card, nullptr) << h.warnings().join('\n').toStdString();
        held.drain();  // the targets and the purgeable figure the card asked for on screen
        settleFrame(h);
        EXPECT_NE(h.findText(look.geek ? "Disk map" : "Find space"), nullptr);
        EXPECT_NE(h.findText(look.geek ? "Scan to map what's using space. Click a ring to open it, the middle to go back."
                                       : "Scan to find space you can get back."),
                  nullptr);
        EXPECT_NE(h.findText("Scan Home"), nullptr);
        // Purgeable space and the target rows belong to Geek mode, so each line checks presence in
        // one mode and absence in the other.
        EXPECT_EQ(h.findText("Purgeable") != nullptr, look.geek);
        EXPECT_EQ(h.findText("1.4 TB free") != nullptr, look.geek) << "the target rows";
        h.screenshot("DiskMapSection-before" + look.suffix());

        // The card's button starts the scan; the scan stays held while we look.
        QMetaObject::invokeMethod(card->property("presenter").value<QObject*>(), "scanOrStop");
        settleFrame(h);
        EXPECT_NE(h.findText("Stop scanning"), nullptr);
        // No file has been counted because the scan's work is still waiting in the held queue.
        EXPECT_NE(h.findText(QStringLiteral("Scanning… 0 files")), nullptr);
        EXPECT_EQ(h.findText("Scan to find space you can get back."), nullptr);
        h.screenshot("DiskMapSection-scanning" + look.suffix());

        held.drain();
        settleFrame(h);
        EXPECT_NE(h.findText("Rescan Home"), nullptr);
        auto* chart = qobject_cast<SunburstItem*>(h.findObject("sunburstChart"));
        ASSERT_NE(chart, nullptr);
        // The chart object exists in both modes, so Simple mode is told apart by visibility, not
        // by a missing object.
        EXPECT_EQ(chart->isVisible(), look.geek) << "Simple mode shows no map";
        if (look.geek) {
            ASSERT_GT(chart->segments().size(), 50u);
            EXPECT_EQ(h.findText("Hidden space") != nullptr, true);
            // Hover the middle of the first ring-0 wedge: the card holds it, the tooltip names it.
            const SunburstSegment first = chart->segments().front();
            const SunburstGeometry g = SunburstGeometry::of(chart->size());
            // Halfway between the wedge's two angles and halfway between the ring's inner and
            // outer radius: the point furthest from every edge, so rounding to whole pixels does
            // no harm.
            const QPointF local = sunburstPoint(g.centre, (first.start + first.end) / 2, (g.inner(0) + g.outer(0)) / 2);
            const QPoint scene = chart->mapToScene(local).toPoint();
            // Two moves, the first one pixel off, so that the second is a real movement onto the
            // wedge even if the pointer was already there.
            QTest::mouseMove(card->window(), scene - QPoint(1, 1));
            QTest::mouseMove(card->window(), scene);
            // The hover and its tooltip arrive through the event loop, so the test waits for them
            // instead of checking at once. The nodes are compared by identity, not by name.
            EXPECT_TRUE(test::waitUntil([&] { return MapNodeRef::unwrap(card->property("hovered")) == first.node; }));
            const QString tip = first.node->name + QStringLiteral(" – ");
            EXPECT_TRUE(test::waitUntil([&] {
                return chart->pointerTip().startsWith(tip) && h.findTextInWindow(chart->pointerTip()) != nullptr;
            }));
            EXPECT_EQ(chart->property("centreName").toString(), first.node->name);
        }
        h.screenshot("DiskMapSection-finished" + look.suffix());
        if (look.geek) {
            // Into the hole: the wedge that set the hover lets it go. A click on the
            // wedge opens it; a click on the centre goes back up.
            const QPoint centre = chart->mapToScene(SunburstGeometry::of(chart->size()).centre).toPoint();
            QTest::mouseMove(card->window(), centre);
            EXPECT_TRUE(test::waitUntil([&] { return !MapNodeRef::unwrap(card->property("hovered")); }));
            const SunburstSegment first = chart->segments().front();
            const SunburstGeometry g = SunburstGeometry::of(chart->size());
            const QPointF local = sunburstPoint(g.centre, (first.start + first.end) / 2, (g.inner(0) + g.outer(0)) / 2);
            QTest::mouseClick(card->window(), Qt::LeftButton, {}, chart->mapToScene(local).toPoint());
            // Clicking the wedge makes its folder the current one; the click on the middle then
            // goes to that folder's parent, which is the root because the wedge lay in ring 0.
            EXPECT_EQ(scanner->current(), first.node);
            QTest::mouseClick(card->window(), Qt::LeftButton, {}, centre);
            EXPECT_EQ(scanner->current(), scanner->root());
        }

        // Two levels down: the largest folder, then its largest.
        const MapNode::Ptr top = scanner->root()->children.front();
        ASSERT_EQ(top->name, "home");
        // Set through the scanner, not by clicks on wedges, so that Simple mode, where the chart
        // is hidden, goes through the same steps.
        scanner->setCurrent(top);
        scanner->setCurrent(top->children.front());
        // Clears the hover and parks the pointer in the corner, so that neither a highlighted
        // wedge nor a tooltip gets into the picture.
        card->setProperty("hovered", QVariant());
        QTest::mouseMove(card->window(), QPoint(2, 2));
        settleFrame(h);
        if (look.geek) {
            EXPECT_NE(h.findText("home"), nullptr) << "the back button names the parent";
            EXPECT_NE(h.findObject("diskMapHouse"), nullptr);
            EXPECT_TRUE(h.findObject("diskMapHouse")->isVisible());
        }
        h.screenshot("DiskMapSection-twolevels" + look.suffix());
        EXPECT_TRUE(h.warnings().isEmpty()) << h.warnings().join('\n').toStdString();
    }
}

// A system that keeps no purgeable space (Linux) has no "Purgeable" row: before a scan
// the hidden space has nothing to show and is left out; after a scan of the startup disk
// it holds "Not in the map", whose tooltip says what that is here.
TEST_F(DiskMapViews, NoPurgeableRowWhereTheSystemKeepsNone) {
    // Set before the scanner is made and the card loaded. The capacities of the fixture stay as
    // they are, so the row is left out because of this flag and not because of a zero figure.
    volumes.purgeable = false;
    scanner = make(nullptr, [](auto&&...) { return DiskMapScanner::Advice{}; });
    test::ViewHarness h;
    QQuickItem* card = h.load(QStringLiteral("disk/DiskMapSection.qml"),
                              {{"scanner", QVariant::fromValue<QObject*>(scanner.get())}, {"geek", true}}, QSize(400, 560));
    ASSERT_NE(card, nullptr) << h.warnings().join('\n').toStdString();
    held.drain();
    settleFrame(h);
    EXPECT_EQ(h.findText("Purgeable"), nullptr);
    EXPECT_EQ(h.findText("Hidden space"), nullptr) << "no heading over nothing";
    scanHome();
    settleFrame(h);
    EXPECT_NE(h.findText("Hidden space"), nullptr);
    QQuickItem* notInMap = h.findText("Not in the map");
    ASSERT_NE(notInMap, nullptr);
    // The tooltip sits on the row, so it is read from the label's parent item.
    EXPECT_EQ(notInMap->parentItem()->property("tip").toString(),
              QStringLiteral("Used space the scan can't see: folders without access, deleted files a program still holds "
                             "open, and the file system's own records."));
    EXPECT_EQ(h.findText("Purgeable"), nullptr);
    h.screenshot("DiskMapSection-nopurgeable");
    EXPECT_TRUE(h.warnings().isEmpty()) << h.warnings().join('\n').toStdString();
}

// The four slices come to 80 GB of a 100 GB disk, and the 20 GB passed to the legend as free fills
// the rest. "Other" is added apart from the loop because it has no slot number, while the first
// three take 0, 1 and 2. Bar and legend get the same list in both appearances.
TEST(StorageViews, BarAndLegendInBothAppearances) {
    QVariantList slices;
    const std::pair<const char*, qint64> parts[] = {{"Apps", 30}, {"Documents", 20}, {"System", 25}};
    int slot = 0;
    for (const auto& [name, bytes] : parts)
        slices << QVariant::fromValue(StorageSlice{QLatin1String(name), QLatin1String(name), bytes * 1'000'000'000,
                                                   slot++, QStringLiteral("Help.")});
    slices << QVariant::fromValue(StorageSlice{"other", "Other", 5'000'000'000, std::nullopt, "Help."});
    for (const bool dark : {false, true}) {
        test::ViewHarness::setDark(dark);
        test::ViewHarness bar;
        QQuickItem* b = bar.load(QStringLiteral("disk/StorageBar.qml"),
                                 {{"slices", slices}, {"total", 100'000'000'000.0}}, QSize(306, 14));
        ASSERT_NE(b, nullptr) << bar.warnings().join('\n').toStdString();
        bar.screenshot(dark ? "StorageBar-dark" : "StorageBar-light");
        EXPECT_TRUE(bar.warnings().isEmpty()) << bar.warnings().join('\n').toStdString();

        test::ViewHarness legend;
        QQuickItem* l = legend.load(QStringLiteral("disk/StorageLegend.qml"),
                                    {{"slices", slices}, {"free", 20'000'000'000.0}}, QSize(320, 60));
        ASSERT_NE(l, nullptr) << legend.warnings().join('\n').toStdString();
        legend.settle();
        EXPECT_NE(legend.findText("Free"), nullptr);
        EXPECT_NE(legend.findText("20 GB"), nullptr);
        EXPECT_NE(legend.findText("Documents"), nullptr);
        legend.screenshot(dark ? "StorageLegend-dark" : "StorageLegend-light");
        EXPECT_TRUE(legend.warnings().isEmpty()) << legend.warnings().join('\n').toStdString();
    }
}

namespace {

// A home of videos, documents and music, and an advisor that suggests the biggest video.
struct MapAfterMoves : ::testing::Test, test::ScannerRig {
    // One spelling of the path for the tree lookup, the big-files list and the expected trash
    // entry, so the three cannot drift apart.
    static constexpr auto kBig = "/home/al/Videos/big.mp4";

    // Videos holds 4.56 GB, Documents 1 GB and Music 0.5 GB, 6.06 GB together. By kind it splits
    // differently: notes.txt lies in Videos but counts as a document, so Video is 4.51 GB and
    // Documents 1.05 GB.
    MapAfterMoves() {
        folders.folders["/"] << FakeFolderReader::folder("home");
        folders.folders["/home"] << FakeFolderReader::folder("al");
        folders.folders["/home/al"] << FakeFolderReader::folder("Videos") << FakeFolderReader::folder("Documents")
                                    << FakeFolderReader::folder("Music");
        folders.folders["/home/al/Videos"] << FakeFolderReader::file("big.mp4", 2'310'000'000)
                                           << FakeFolderReader::file("keep.mp4", 2'200'000'000)
                                           << FakeFolderReader::file("notes.txt", 50'000'000);
        folders.folders["/home/al/Documents"] << FakeFolderReader::file("report.pdf", 1'000'000'000);
        folders.folders["/home/al/Music"] << FakeFolderReader::file("song.mp3", 500'000'000);
    }
    // Makes a fresh scanner for each case. The advisor looks for the big file in the root it is
    // given and suggests nothing when the file is not there, so it also copes with a tree the file
    // has left.
    std::unique_ptr<DiskMapScanner> suggesting() {
        return make(nullptr, [](const MapNode::Ptr& root, const ScanTarget&, bool, const DiskAdvisor::Context&) {
            DiskMapScanner::Advice advice;
            const MapNode::Ptr big = test::nodeAt(root, kBig);
            if (big) advice.suggestions << DiskAdvisor::Suggestion{QUuid::createUuid(), "film", "A big video", {}, big->size,
                                                                   {big}, {}};
            return advice;
        });
    }
};

// The size shown beside a kind's name in the kinds legend; empty when it has no entry.
QString legendBytes(const test::ViewHarness& h, const QString& kind) {
    QQuickItem* name = h.findText(kind);
    if (!name || !name->parentItem()) return {};
    QString bytes;
    // The legend entry is a row of sibling items, and the amount is whichever other sibling has a
    // text property. If several had one, the last would win, so a further label in that row would
    // need a change here.
    for (QQuickItem* sibling : name->parentItem()->childItems())
        if (sibling != name && sibling->property("text").isValid()) bytes = sibling->property("text").toString();
    return bytes;
}

// Gives the first wedge of that name, or null when the map has none. The pointer leads into the
// chart's list of segments, so look the wedge up again after a redraw instead of keeping it.
const SunburstSegment* wedgeOf(const SunburstItem& chart, const QString& name) {
    for (const SunburstSegment& s : chart.segments())
        if (s.node->name == name) return &s;
    return nullptr;
}

} // namespace

// After a move to the Trash from any list that can move, the map's middle, its wedges
// and the kinds legend show the tree as it now is, in a folder and at the top.
TEST_F(MapAfterMoves, AMoveFromAnyListRedrawsTheMap) {
    enum class From { collector, suggestion, bigFiles };
    const struct {
        const char* list;
        From from;
        // The folder the map shows while the file moves; empty: the top.
        QString shown;
        QString centreName;
    } cases[] = {
        {"the map's collector", From::collector, "/home/al", "al"},
        {"a suggestion, at the top", From::suggestion, {}, "Home"},
        {"big files", From::bigFiles, "/home/al", "al"},
        {"big files, at the top", From::bigFiles, {}, "Home"},
    };
    int shown = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        // Every other case in the dark scheme, for the pictures.
        const bool dark = shown++ % 2 == 1;
        test::ViewHarness::setDark(dark);
        const QString picture = QStringLiteral("DiskMapSection-moved%1%2").arg(shown).arg(dark ? "-dark" : "");
        std::unique_ptr<DiskMapScanner> scanner = suggesting();
        test::CleanerHome cleanerHome;
        // The cleaner gets the fixture's home, trash and queues, the same ones the scanner works
        // with. That way one drain runs the work of both and one list records the move, whichever
        // of them made it.
        DiskCleaner::Services cs = cleanerHome.services();
        cs.home = home;
        cs.trash = &trash;
        cs.queues = held.queues();
        DiskCleaner cleaner(std::move(cs));
        // Links the two so that a file the cleaner moves also leaves the scanner's tree. The
        // big-files cases depend on it, as they do not touch the scanner themselves.
        shareTrashMoves(cleaner, *scanner);
        DiskMapListsPresenter lists;
        lists.setScanner(scanner.get());

        test::ViewHarness h;
        QQuickItem* card = h.load(QStringLiteral("disk/DiskMapSection.qml"),
                                  {{"scanner", QVariant::fromValue<QObject*>(scanner.get())}, {"geek", true}},
                                  QSize(400, 760));
        ASSERT_NE(card, nullptr) << h.warnings().join('\n').toStdString();
        scanner->startScan();
        held.drain();
        // An empty path leaves the map at the top. home and al each hold all there is, so at the
        // top the Videos and Music wedges span the same angles as they do inside al.
        if (!c.shown.isEmpty()) scanner->setCurrent(test::nodeAt(scanner->root(), c.shown));
        settleFrame(h);
        auto* chart = qobject_cast<SunburstItem*>(h.findObject("sunburstChart"));
        ASSERT_NE(chart, nullptr);
        // The figures before the move are asserted, so that a wrong starting point stops the case
        // instead of looking like a failed redraw.
        ASSERT_EQ(chart->centreSize(), byteCountText(6'060'000'000));
        ASSERT_EQ(legendBytes(h, "Video"), byteCountText(4'510'000'000));
        ASSERT_NE(wedgeOf(*chart, "Videos"), nullptr);
        h.screenshot(picture + "-before");

        // Each branch only starts the move; the drain after the switch carries it out.
        switch (c.from) {
        case From::collector:
            scanner->collect(test::nodeAt(scanner->root(), kBig));
            scanner->trashCollected();
            break;
        case From::suggestion:
            ASSERT_EQ(scanner->suggestions().size(), 1);
            lists.toggleSuggestion(scanner->suggestions()[0].id.toString(), false);
            lists.trashCollected();
            break;
        case From::bigFiles:
            cleaner.trashBigFile(BigFile{kBig, 2'310'000'000, false});
            break;
        }
        held.drain();
        settleFrame(h);
        // Exactly this one file, whichever list it came from.
        ASSERT_EQ(trash.moved, QStringList{kBig});

        // What is left: Videos 2.25 GB, Documents 1 GB, Music 0.5 GB.
        EXPECT_EQ(chart->centreName(), c.centreName);
        // 6.06 GB less the 2.31 GB of the moved file.
        EXPECT_EQ(chart->centreSize(), byteCountText(3'750'000'000)) << "the middle";
        EXPECT_EQ(wedgeOf(*chart, "big.mp4"), nullptr) << "no wedge for the moved file";
        const SunburstSegment* videos = wedgeOf(*chart, "Videos");
        ASSERT_NE(videos, nullptr);
        // 2.25 of 3.75 GB is 216 degrees. Before the move it was 4.56 of 6.06 GB, about 271, so a
        // map that was not redrawn fails here.
        EXPECT_NEAR(videos->end - videos->start, 360.0 * 2.25 / 3.75, 0.01) << "the Videos wedge's share";
        const SunburstSegment* music = wedgeOf(*chart, "Music");
        ASSERT_NE(music, nullptr);
        // Wedges follow one another by size, so Music starts after Videos and Documents: 3.25 of
        // 3.75 GB, or 312 degrees, where it began at about 330 before.
        EXPECT_NEAR(music->start, 360.0 * 3.25 / 3.75, 0.01) << "the wedges after it moved round";
        // keep.mp4 is the one video left. The documents figure stays at 1.05 GB, which shows that
        // the move took nothing from another kind.
        EXPECT_EQ(legendBytes(h, "Video"), byteCountText(2'200'000'000)) << "the kinds legend";
        EXPECT_EQ(legendBytes(h, "Documents"), byteCountText(1'050'000'000));
        h.screenshot(picture + "-after");
        EXPECT_TRUE(h.warnings().isEmpty()) << h.warnings().join('\n').toStdString();
        // The list is shared by the cases, and each expects to find its own move alone in it.
        trash.moved.clear();
    }
    // The setting is not tied to a harness and the last case is a dark one, so later tests would
    // otherwise start out dark.
    test::ViewHarness::setDark(false);
}
