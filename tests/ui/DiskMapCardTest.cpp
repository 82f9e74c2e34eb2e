/*
 * Checks the words, section rules and button behaviour of the disk map card. The text tests call
 * free functions with plain values and hand-built nodes, so they need no scan. The fixture tests
 * connect a presenter to a scanner that reads fake folders, press the presenter's buttons, then
 * read the outcome from both, because the scanner holds the state the presenter shows. Scan work
 * waits in the rig's held queues until a test drains them or runs a job on a thread, so a check
 * placed before that point sees the scan still under way.
 */
#include "disk/ScannerRig.h"
#include "ui/disk/DiskMapPresenter.h"
#include "ui/disk/DiskMapText.h"
#include "ui/disk/MapNodeRef.h"

#include <QLocale>
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

using namespace tavimo;
using test::FakeFolderReader;

namespace {

// The id also fills the third field, so the tests pass a path as the id. Leaving out total and
// free gives 0 for both, which the label functions treat as having no capacity to show.
ScanTarget target(const QString& id, const QString& name, ScanTarget::Kind kind, qint64 total = 0, qint64 free = 0) {
    return ScanTarget{id, name, id, QStringLiteral("internaldrive"), total, free, kind};
}

// Sums the children first, because the vector is moved away afterwards and the folder's size has
// to match its contents. Children go in through setChildren since the breadcrumb walks from a
// child to its parent. The path is just a slash and the name, however deep the folder sits.
MapNode::Ptr folder(const QString& name, std::vector<MapNode::Ptr> children) {
    std::int64_t size = 0;
    for (const auto& c : children) size += c->size;
    auto n = MapNode::make(name, QStringLiteral("/") + name, true, size, 1);
    n->setChildren(std::move(children));
    return n;
}

} // namespace

// A running scan outranks everything else in the title, and a missing target outranks the earlier
// scan: with no target the last argument is true and the title is still "Scan", not "Rescan".
TEST(DiskMapText, ButtonTitlesAndTips) {
    const ScanTarget home = target(QStringLiteral("/"), QStringLiteral("Home"), ScanTarget::Kind::main);
    EXPECT_EQ(scanButtonTitle(true, &home, true), "Stop scanning");
    EXPECT_EQ(scanButtonTitle(false, nullptr, true), "Scan") << "no targets yet, or the chosen one is gone";
    EXPECT_EQ(scanButtonTitle(false, &home, false), "Scan Home");
    EXPECT_EQ(scanButtonTitle(false, &home, true), "Rescan Home");
    EXPECT_EQ(scanButtonSymbol(true), "stop.fill");
    EXPECT_EQ(scanButtonSymbol(false), "viewfinder");
    EXPECT_EQ(scanButtonTip(true), "Stop scanning");
    EXPECT_EQ(scanButtonTip(false),
              "Reads only names and sizes – no file contents. Nothing leaves this Mac. Cloud drives aren't downloaded.");
    EXPECT_EQ(diskMapTitle(true), "Disk map");
    EXPECT_EQ(diskMapTitle(false), "Find space");
}

TEST(DiskMapText, FiguresAndLines) {
    EXPECT_EQ(scannedInText(0.49), "Scanned in 0 s");
    // The half is the telling case: 2.5 becomes 3, where rounding to the even neighbour would give
    // 2.
    EXPECT_EQ(scannedInText(2.5), "Scanned in 3 s");
    EXPECT_EQ(unreadableFoldersText(1, true), "1 folder need Full Disk Access.");
    EXPECT_EQ(unreadableFoldersText(2, true), "2 folders need Full Disk Access.");
    EXPECT_EQ(unreadableFoldersText(1, false), "1 folder can't be read by your user account.");
    EXPECT_EQ(unreadableFoldersText(40, false), "40 folders can't be read by your user account.");
    EXPECT_EQ(scanProgressText(1234), "Scanning… " + QLocale().toString(1234) + " files");
    // The limit is inclusive at 100,000,000 bytes. One byte less gives no value at all, the same
    // as an unknown figure, so the row can be left out.
    EXPECT_EQ(notInMapValue(99'999'999), std::nullopt);
    EXPECT_EQ(notInMapValue(100'000'000), "100 MB");
    EXPECT_EQ(notInMapValue(std::nullopt), std::nullopt);
    // Unknown and zero must stay distinct: a dash means there is no figure, while "Zero KB" is a
    // measured result.
    EXPECT_EQ(purgeableValue(std::nullopt), "–");
    EXPECT_EQ(purgeableValue(0), "Zero KB");
    const auto root = MapNode::make(QStringLiteral("iCloud"), QStringLiteral("/c"), true, 3'000'000'000, 4);
    // The second figure comes from the root's size, so without a root there is no text even though
    // the downloaded bytes are known.
    EXPECT_EQ(downloadedValue(1'200'000'000, root.get()), "1.2 GB of 3 GB");
    EXPECT_EQ(downloadedValue(1'200'000'000, nullptr), std::nullopt);
    EXPECT_EQ(diskMapEmptyHint(false), "Scan to find space you can get back.");
}

TEST(DiskMapText, TargetRowLabels) {
    // Sizes are decimal: 120,000,000,000 bytes read as 120 GB, where units of 1024 would give
    // about 112.
    const ScanTarget drive = target(QStringLiteral("/mnt/data"), QStringLiteral("Data"), ScanTarget::Kind::drive,
                                    500'000'000'000, 120'000'000'000);
    EXPECT_EQ(scanTargetFreeText(drive), "120 GB free");
    EXPECT_EQ(scanTargetAccessibleName(drive), "Data, Internal, 120 GB free");
    const ScanTarget cloud = target(QStringLiteral("/c"), QStringLiteral("iCloud Drive"), ScanTarget::Kind::cloud);
    EXPECT_EQ(scanTargetFreeText(cloud), "");
    EXPECT_EQ(scanTargetAccessibleName(cloud), "iCloud Drive, Cloud, ") << "no capacity: the label ends after the kind";
    // The drive and cloud labels are missing from this list because the accessible names above
    // already contain them as "Internal" and "Cloud".
    const QStringList labels{scanTargetKindLabel(ScanTarget::Kind::main), scanTargetKindLabel(ScanTarget::Kind::external),
                             scanTargetKindLabel(ScanTarget::Kind::network), scanTargetKindLabel(ScanTarget::Kind::image)};
    EXPECT_EQ(labels, (QStringList{"Startup disk", "External", "Network", "Disk image"}));
}

TEST(DiskMapText, BreadcrumbOneAndTwoLevelsDown) {
    // Builds Data › Pictures › Photos from the inside out, since each folder needs its finished
    // children to add up its size.
    auto inner = folder(QStringLiteral("Photos"), {MapNode::make("a.jpg", QStringLiteral("/a.jpg"), false, 5, 1)});
    auto pictures = folder(QStringLiteral("Pictures"), {inner});
    auto root = folder(QStringLiteral("Data"), {pictures});
    EXPECT_FALSE(diskMapBreadcrumb(root.get(), true).shown) << "at the top";
    const DiskMapBreadcrumb one = diskMapBreadcrumb(pictures.get(), true);
    EXPECT_TRUE(one.shown);
    EXPECT_EQ(one.backTitle, "Home") << "whatever the target is called";
    EXPECT_EQ(one.currentName, "Pictures");
    // One level down, the back button already leads to the top, so the house would repeat it. It
    // appears from the second level on.
    EXPECT_FALSE(one.showsHouse);
    const DiskMapBreadcrumb two = diskMapBreadcrumb(inner.get(), true);
    EXPECT_EQ(two.backTitle, "Pictures");
    EXPECT_EQ(two.currentName, "Photos");
    EXPECT_TRUE(two.showsHouse);
    EXPECT_FALSE(diskMapBreadcrumb(inner.get(), false).showsHouse) << "no tree to go back to";
}

// The phase table, in both modes.
TEST(DiskMapText, SectionsPerPhase) {
    // Holds the expected sections for Geek mode only; the loop derives the Simple ones from them,
    // so a new phase needs just one row.
    struct Phase {
        const char* name;
        DiskMapCardState state;
        DiskMapSections geek;
    };
    // The arguments follow the order scanning, root, seconds, unreadable, message. Three targets
    // are enough for the target list to show, and the collector keeps its default, which is why
    // its column is false in each row. Compare "finished" with "another scan": both have a root
    // and a scan time, but scanning hides the time and the advice while the earlier map stays.
    auto state = [](bool scanning, bool root, bool seconds, int unreadable, bool message) {
        DiskMapCardState s;
        s.scanning = scanning;
        s.hasRoot = s.hasCurrent = root;
        s.hasScanSeconds = seconds;
        s.targetCount = 3;
        s.unreadableFolders = unreadable;
        s.hasMessage = message;
        return s;
    };
    //          scannedIn targets progress advice map   hint   access collector hidden message
    const Phase phases[] = {
        {"before", state(false, false, false, 0, false), {false, true, false, false, false, true, false, false, true, false}},
        {"first scan", state(true, false, false, 0, false), {false, true, true, false, false, false, false, false, true, false}},
        {"finished", state(false, true, true, 2, true), {true, true, false, true, true, false, true, false, true, true}},
        {"another scan", state(true, true, true, 0, false), {false, true, true, false, true, false, false, false, true, false}},
        {"stopped first", state(false, false, false, 1, true), {false, true, false, false, false, true, true, false, true, true}},
    };
    for (const Phase& p : phases) {
        // Works on a copy because the same state, with geek still unset, is checked again below as
        // Simple mode.
        DiskMapCardState geek = p.state;
        geek.geek = true;
        EXPECT_EQ(diskMapSections(geek), p.geek) << p.name;
        // Simple mode: no targets, no map, no hidden space; the hint takes the map's place.
        DiskMapSections simple = p.geek;
        simple.targetList = simple.hiddenSpace = simple.map = false;
        // The hint depends on the missing root and not on the hidden map: after a finished scan
        // Simple mode shows neither map nor hint.
        simple.hint = !p.state.scanning && !p.state.hasRoot;
        EXPECT_EQ(diskMapSections(p.state), simple) << p.name;
    }
    DiskMapCardState one = state(false, false, false, 0, false);
    one.geek = true;
    one.targetCount = 1;
    EXPECT_FALSE(diskMapSections(one).targetList) << "a single target is not listed";
    // The collector section follows its contents alone, so it shows here although nothing has been
    // scanned.
    one.collectorEmpty = false;
    EXPECT_TRUE(diskMapSections(one).collector);
}

namespace {

// Gives each test a small fake disk with a scanner and a presenter already joined. Nothing is
// scanned until the test asks for it.
struct DiskMapCard : ::testing::Test, test::ScannerRig {
    // Atomic because the folder reader adds to it on the worker thread while the test resets and
    // reads it on its own.
    std::atomic<int> listed{0};
    std::unique_ptr<DiskMapScanner> scanner;
    // Declared after the scanner so that it is destroyed first, while the scanner it points to
    // still exists.
    DiskMapPresenter presenter;

    DiskMapCard() {
        folders.folders["/"] << FakeFolderReader::file("a.mov", 1000) << FakeFolderReader::folder("docs")
                             << FakeFolderReader::folder("empty");
        folders.folders["/docs"] << FakeFolderReader::folder("sub") << FakeFolderReader::file("d.txt", 100);
        folders.folders["/docs/sub"] << FakeFolderReader::file("s.pdf", 300);
        // The lookup by itself creates an entry with no contents, which makes this a readable
        // folder without children.
        folders.folders["/empty"];
        folders.onList = [this](const QString&) { ++listed; };
        // No advice: this card only shows that it is being worked out.
        scanner = make(nullptr, [](auto&&...) { return DiskMapScanner::Advice{}; });
        presenter.setScanner(scanner.get());
    }
    // The scan's background work on a thread of its own, as the worker threads run it.
    void runScanOnWorker() {
        // Takes a single job and leaves the rest to the drain. The join comes first, so the worker
        // has finished before its results are delivered on the test's thread. The assertion leaves
        // only this helper, not the calling test.
        std::function<void()> work = held.takeBackground();
        ASSERT_TRUE(work);
        std::thread worker(work);
        worker.join();
        held.drain();
    }
    // Returns null when no child has the name; the node passed in must not be null.
    MapNode::Ptr child(const MapNode::Ptr& node, const QString& name) {
        for (const auto& c : node->children)
            if (c->name == name) return c;
        return nullptr;
    }
};

} // namespace

TEST_F(DiskMapCard, ScanOrStopStartsThenOnlyStops) {
    // Starts from another target so that the switch to the main disk in Simple mode can be seen.
    scanner->setSelectedTargetID(QStringLiteral("/mnt/data"));
    presenter.setGeek(false);
    presenter.scanOrStop();
    EXPECT_EQ(scanner->selectedTargetID(), "/") << "Simple mode scans the main disk";
    EXPECT_TRUE(presenter.scanning());
    EXPECT_EQ(presenter.scanButtonTitle(), "Stop scanning");
    runScanOnWorker();
    ASSERT_TRUE(scanner->root());
    EXPECT_GT(listed.load(), 0) << "a start leaves the new scan's flag clear";
    EXPECT_EQ(presenter.scanButtonTitle(), "Scan") << "no targets listed yet";

    // Keeps the finished tree to compare by pointer at the end: a stopped scan must leave this
    // very tree in place, not a rebuilt one.
    const MapNode::Ptr earlier = scanner->root();
    // Counts from zero again, so the check after the stop sees only folders listed by the second
    // scan.
    listed = 0;
    presenter.setGeek(true);
    scanner->setSelectedTargetID(QStringLiteral("/mnt/data"));
    presenter.scanOrStop();
    EXPECT_EQ(scanner->selectedTargetID(), "/mnt/data") << "Geek mode keeps the choice";
    presenter.scanOrStop();
    EXPECT_TRUE(presenter.scanning()) << "stopping waits for the scan to notice";
    EXPECT_EQ(held.background.size(), 2u) << "the second press queued no scan (scan and purgeable figure, once each)";
    runScanOnWorker();
    EXPECT_EQ(listed.load(), 0) << "the worker saw the flag before its first folder";
    EXPECT_FALSE(presenter.scanning());
    EXPECT_EQ(presenter.message(), "Scan stopped.");
    EXPECT_EQ(scanner->root(), earlier);
}

TEST_F(DiskMapCard, OpensFoldersWithChildrenOnlyAndGoesUp) {
    presenter.setGeek(true);
    presenter.scanOrStop();
    held.drain();
    const MapNode::Ptr root = scanner->root();
    ASSERT_TRUE(root);
    const MapNode::Ptr docs = child(root, "docs");
    const MapNode::Ptr sub = child(docs, "sub");
    // Stands for several entries at once and has no path, so there is no folder behind it to open.
    const MapNode::Ptr folded = MapNode::make(QStringLiteral("3 smaller items"), std::nullopt, false, 10, 3);
    // Three ways of having nothing to open: a file, a folder without children and a folded node.
    // Each must leave the current folder as it was.
    for (const MapNode::Ptr& n : {child(root, "a.mov"), child(root, "empty"), folded}) {
        presenter.openNode(MapNodeRef::wrap(n));
        EXPECT_EQ(scanner->current(), root) << n->name.toStdString();
    }
    presenter.goUp();
    EXPECT_EQ(scanner->current(), root) << "the top stays";
    presenter.openNode(MapNodeRef::wrap(docs));
    presenter.openNode(MapNodeRef::wrap(sub));
    EXPECT_EQ(scanner->current(), sub);
    EXPECT_EQ(presenter.backTitle(), "docs");
    EXPECT_TRUE(presenter.showHouse());
    presenter.goUp();
    EXPECT_EQ(scanner->current(), docs);
    EXPECT_EQ(presenter.backTitle(), "Home");
    presenter.showRoot();
    EXPECT_EQ(scanner->current(), root);
    EXPECT_FALSE(presenter.showBreadcrumb());
}

TEST_F(DiskMapCard, TargetRowsAndHiddenSpace) {
    presenter.setGeek(true);
    presenter.appeared();
    // The target list is fetched through the held queues, so it is empty until they are drained.
    held.drain();
    ASSERT_FALSE(scanner->targets().isEmpty());
    const QVariantMap first = presenter.targets().first().toMap();
    EXPECT_EQ(first.value("name").toString(), "Home");
    EXPECT_EQ(first.value("kindLabel").toString(), "Startup disk");
    EXPECT_TRUE(first.value("selected").toBool());
    EXPECT_EQ(presenter.scanButtonTitle(), "Scan Home");
    // An id that matches no target is accepted as the choice. No row is then selected and the
    // title loses its name.
    presenter.selectTarget(QStringLiteral("/gone"));
    EXPECT_EQ(presenter.scanButtonTitle(), "Scan");
    EXPECT_FALSE(presenter.targets().first().toMap().value("selected").toBool());
    EXPECT_EQ(presenter.purgeableText(), "–") << "no capacity figures";
    // A missing figure reaches the view as an empty string.
    EXPECT_EQ(presenter.notInMapText(), "");
}
