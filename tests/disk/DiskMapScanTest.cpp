/*
 * Checks the trees and figures that DiskMapScanner produces, from folders held in memory and from
 * real files in a temporary folder. The in-memory tests cover folding, order, sharing of work,
 * stopping and hidden space; the real ones cover hard and symbolic links, mounts, packages, sparse
 * files and names that are not UTF-8. A test sets up folders and volumes, lets the queued scan run
 * to its end and then reads the result. The spinning-disk check chooses between a walk on one
 * thread and a parallel one, which must agree. Listing callbacks can run on several workers at
 * once, so they share state only through a mutex or atomics.
 */
#include "disk/ScannerRig.h"
#include "platform/ByteCountFormatter.h"
#include "platform/FolderReader.h"
#include "platform/PathBytes.h"
#include "platform/Trash.h"
#include "support/DataFolder.h"
#include "support/QtPrinters.h"
#include "support/RootedFolderReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavimo;
using test::FakeFolderReader;
using test::FakeVolumeSource;
using test::nodeAt;

namespace {

using Entry = FolderReader::Entry;

struct MapScan : ::testing::Test, test::ScannerRig {
    // A folder of files named f01… with the given sizes, in that listing order.
    void filesIn(const QString& folder, const QList<std::int64_t>& sizes) {
        // The [] adds the folder if it is new, and files are appended to what is there, so a
        // folder can be filled in several steps.
        QList<Entry>& entries = folders.folders[folder];
        for (qsizetype i = 0; i < sizes.size(); ++i)
            entries << FakeFolderReader::file(QStringLiteral("f%1").arg(i + 1, 2, 10, QLatin1Char('0')), sizes[i]);
    }
    void subfolder(const QString& parent, const QString& name) {
        folders.folders[parent] << FakeFolderReader::folder(name);
        // Looks as if it did nothing, but [] creates an empty entry. Without it the new folder
        // would count as unreadable instead of empty. The check for "/" avoids paths such as
        // "//a".
        folders.folders[parent == "/" ? "/" + name : parent + "/" + name];
    }
    void scanAll(DiskMapScanner& scanner) {
        // Starting only queues the work; the tree exists after the drain.
        scanner.startScan();
        held.drain();
    }
    // A scan of the real folder `target`, one of the targets the scanner finds.
    std::unique_ptr<DiskMapScanner> scanReal(const QString& target) {
        auto scanner = make(&FolderReader::system());
        scanner->refreshTargets();
        // The targets arrive through the queue. They must be in before one is selected, because an
        // unknown target falls back to the startup disk and the real "/" would be walked.
        held.drain();
        scanner->setSelectedTargetID(target);
        scanAll(*scanner);
        return scanner;
    }
};

// Both ends are included, so range(1, 40) gives 40 sizes.
QList<std::int64_t> range(std::int64_t from, std::int64_t to) {
    QList<std::int64_t> out;
    for (std::int64_t i = from; i <= to; ++i) out << i;
    return out;
}

} // namespace

TEST_F(MapScan, KeepsTheFortyLargestChildrenAndFoldsTheRest) {
    // Each folder tries one side of the limit of 40 shown children: exactly at it, over it by one
    // and by five, and with empty files that must not use up a place.
    for (const char* name : {"forty", "zero41", "five45", "one41", "zeros", "folded"}) subfolder("/", name);
    filesIn("/forty", range(1, 40));
    filesIn("/zero41", range(1, 40) << 0);
    filesIn("/five45", range(1, 45));
    filesIn("/one41", range(1, 41));
    filesIn("/zeros", range(1, 40) << 0 << 0);
    filesIn("/folded", QList<std::int64_t>{0, 0} + range(1, 41));
    auto scanner = make();
    scanAll(*scanner);
    const MapNode::Ptr root = scanner->root();
    ASSERT_TRUE(root);

    const MapNode::Ptr forty = nodeAt(root, "/forty");
    EXPECT_EQ(forty->children.size(), 40u);
    EXPECT_FALSE(forty->children.back()->isSmallerItems());
    // f40 was listed last and has size 40, so the order comes from the sizes and not from the
    // listing.
    EXPECT_EQ(forty->children.front()->name, "f40") << "largest first";

    // 41 files, but only 40 with a size, so nothing is left to fold. The empty one shows up in the
    // file count alone.
    const MapNode::Ptr zero41 = nodeAt(root, "/zero41");
    EXPECT_EQ(zero41->children.size(), 40u);
    EXPECT_FALSE(zero41->children.back()->isSmallerItems());
    EXPECT_EQ(zero41->fileCount, 41);

    const MapNode::Ptr five45 = nodeAt(root, "/five45");
    ASSERT_EQ(five45->children.size(), 41u);
    const MapNode::Ptr folded = five45->children.back();
    EXPECT_TRUE(folded->isSmallerItems());
    EXPECT_EQ(folded->name, "5 smaller items");
    // The 40 largest, sizes 6 to 45, are shown; the five below them add up to 15 in the folded
    // entry.
    EXPECT_EQ(folded->size, 1 + 2 + 3 + 4 + 5);
    EXPECT_EQ(folded->fileCount, 5);
    EXPECT_FALSE(folded->isFolder);
    EXPECT_EQ(folded->parent.lock(), five45);
    // The folder's own size is 1035, with the 15 folded bytes included.
    EXPECT_EQ(five45->size, 45 * 46 / 2);

    EXPECT_EQ(nodeAt(root, "/one41")->children.back()->name, "1 smaller items");

    // Zero sizes are dropped from the shown children, yet counted.
    const MapNode::Ptr zeros = nodeAt(root, "/zeros");
    EXPECT_EQ(zeros->children.size(), 40u);
    EXPECT_EQ(zeros->fileCount, 42);
    const MapNode::Ptr withZeros = nodeAt(root, "/folded");
    // Of the 43 files, 41 have a size. The smallest of those is folded together with the two empty
    // ones, which makes 3 items with a size of 1.
    ASSERT_EQ(withZeros->children.size(), 41u);
    EXPECT_EQ(withZeros->children.back()->name, "3 smaller items");
    EXPECT_EQ(withZeros->children.back()->size, 1);
    EXPECT_EQ(withZeros->children.back()->fileCount, 3);

    // Folded and empty files all count, 252 in total.
    EXPECT_EQ(root->fileCount, 40 + 41 + 45 + 41 + 42 + 43);
    EXPECT_EQ(scanner->scannedFiles(), root->fileCount);
}

TEST_F(MapScan, EqualSizesKeepFilesThenFoldersInListingOrder) {
    // c is listed before the files and d after them, so the expected b, a, c, d can come only from
    // putting files before folders; b before a shows that names play no part.
    subfolder("/", "c");
    filesIn("/c", {5});
    folders.folders["/"] << FakeFolderReader::file("b", 5) << FakeFolderReader::file("a", 5)
                         << FakeFolderReader::file("empty", 0) << FakeFolderReader::link("l");
    subfolder("/", "d");
    filesIn("/d", {5});
    auto scanner = make();
    scanAll(*scanner);
    EXPECT_EQ(test::childNames(scanner->root()), (QStringList{"b", "a", "c", "d"}));
    // The files are b, a, empty and one each in c and d.
    EXPECT_EQ(scanner->root()->fileCount, 5) << "the empty file counts, the link does not";
    EXPECT_TRUE(nodeAt(scanner->root(), "/c")->isFolder);
}

namespace {

std::int64_t allocated(const QString& path) {
    struct stat st {};
    // st_blocks counts units of 512 bytes whatever the block size of the file system. lstat
    // measures a link itself and not its target, and -1 marks a failed call.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? std::int64_t(st.st_blocks) * 512 : -1;
}

} // namespace

TEST_F(MapScan, RealTreeAtEveryParallelDepth) {
    const QString base = dir.file("tree");
    const QString big = dir.write("tree/a/big.mov", QByteArray(300'000, 'v'));
    dir.write("tree/a/x/y/deep.txt", QByteArray(9'000, 'd'));
    QDir().mkpath(base + "/b");
    // A second name for the same file: both share one set of blocks, so the size may be added only
    // once although there are two names.
    ASSERT_EQ(::link(QFile::encodeName(big).constData(), QFile::encodeName(base + "/b/big-again.mov").constData()), 0);
    dir.write("tree/b/song.mp3", QByteArray(40'000, 's'));
    dir.write("tree/home/al/notes.md", QByteArray(20'000, 'n'));
    dir.write("tree/mnt/usb/photo.jpg", QByteArray(70'000, 'p'));
    QDir().mkpath(base + "/c");
    QFile::link(base + "/a", base + "/c/link-to-a");
    QFile::link(big, base + "/c/link-to-big");
    for (int i = 0; i < 12; ++i) dir.write(QStringLiteral("tree/many/d%1/f").arg(i), QByteArray(5'000 + i, 'm'));

    // "/" and "/home" are two volumes of the startup disk; /mnt/usb is another disk.
    volumes.disks.insert("/", "sda");
    // The USB mount point is entered twice: as /mnt/usb for the reader that shows the tree as "/",
    // and with its full path for the system reader.
    volumes.mountList << VolumeSource::Mount{"/", 1, true, "sda"} << VolumeSource::Mount{"/home", 2, true, "sda"}
                      << VolumeSource::Mount{"/mnt/usb", 3, true, "sdb"}
                      << VolumeSource::Mount{base + "/mnt/usb", 3, true, "sdb"};
    // The third figure is the one that hidden space is worked out from. The startup disk has two
    // volumes, so 600,000 + 100,000 = 700,000 is compared with the scanned size.
    volumes.capacities.insert("/", FakeVolumeSource::sized(1 << 30, 1 << 29, 600'000));
    volumes.capacities.insert("/home", FakeVolumeSource::sized(1 << 30, 1 << 29, 100'000));
    volumes.shown << VolumeSource::Volume{base, "Tree", volumes.capacities["/"], true, false, true, false, "sdc"};

    // The big file is added once, and the photo on the other disk not at all. Allocated sizes are
    // used because lengths would not match what the scan adds up.
    const std::int64_t expected = allocated(big) + allocated(base + "/a/x/y/deep.txt") +
                                  allocated(base + "/b/song.mp3") + allocated(base + "/home/al/notes.md") +
                                  [&] {
                                      std::int64_t sum = 0;
                                      for (int i = 0; i < 12; ++i) sum += allocated(QStringLiteral("%1/many/d%2/f").arg(base).arg(i));
                                      return sum;
                                  }();
    // Presents the temporary tree as if it began at "/", so the startup-disk rules can be tested
    // on it.
    test::RootedFolderReader rooted(base);
    struct Run {
        std::int64_t size;
        std::int64_t files;
        QList<KindTotal> kinds;
    };
    QList<Run> runs;
    // 0 is the walk on one thread and 2 the parallel walk of the startup disk, both through the
    // rooted reader. 1 is another disk, read through the system reader under its real path.
    for (const int depth : {0, 1, 2}) {
        SCOPED_TRACE(depth);
        auto scanner = make(depth == 1 ? &FolderReader::system() : &rooted);
        if (depth == 1) {
            // A volume of another internal disk is listed one level in parallel.
            scanner->refreshTargets();
            held.drain();
            scanner->setSelectedTargetID(base);
        }
        scanner->setSpinningDiskCheck([depth] { return depth == 0; });
        scanner->startScan();
        held.drain();
        const MapNode::Ptr root = scanner->root();
        ASSERT_TRUE(root);
        EXPECT_EQ(root->size, expected);
        // Paths in the tree carry the full prefix in run 1 only, so each lookup has to add it.
        const QString top = depth == 1 ? base : QString();
        EXPECT_FALSE(nodeAt(root, top + "/mnt")) << "the other disk's mount point is left out, so /mnt is empty";
        EXPECT_FALSE(nodeAt(root, top + "/c")) << "links are not followed and add nothing";
        ASSERT_TRUE(nodeAt(root, top + "/home/al/notes.md")) << "the home volume is part of the startup disk";
        // The two links of the big file: one counts, the other is 0 and so not shown.
        const bool inA = bool(nodeAt(root, top + "/a/big.mov"));
        const bool inB = bool(nodeAt(root, top + "/b/big-again.mov"));
        // Which name is met first can differ between runs, so either may carry the size, but never
        // both or neither.
        EXPECT_NE(inA, inB);
        // Both names of the big file count even though one adds no bytes: 2, then deep.txt,
        // song.mp3 and notes.md, then 12 in "many".
        EXPECT_EQ(root->fileCount, 17);
        EXPECT_EQ(scanner->unreadableFolders(), 0);
        if (depth != 1) {
            EXPECT_EQ(scanner->hiddenBytes(), std::max<std::int64_t>(0, 700'000 - expected));
        } else {
            EXPECT_EQ(scanner->hiddenBytes(), std::nullopt) << "only the startup disk has hidden space";
        }
        runs << Run{root->size, root->fileCount, scanner->kindTotals()};
    }
    // The two names of the big file are of the same kind, so these totals do not depend on which
    // one got the size.
    EXPECT_EQ(runs[0].kinds, runs[1].kinds);
    EXPECT_EQ(runs[0].kinds, runs[2].kinds);
    EXPECT_EQ(runs[0].kinds.first().name, "Video");
}

namespace {

// The tree as text, a line per node in child order, so two trees compare whole.
void describe(const MapNode::Ptr& node, const QString& indent, QString& out) {
    // A node without a path, such as a folded entry, is written with "-".
    out += QStringLiteral("%1%2 %3 folder=%4 size=%5 files=%6\n")
               .arg(indent, node->name, node->url.value_or(QStringLiteral("-")))
               .arg(node->isFolder)
               .arg(node->size)
               .arg(node->fileCount);
    for (const MapNode::Ptr& child : node->children) {
        // The text does not show the link back to the parent, so it is checked here for each child
        // on the way down.
        EXPECT_EQ(child->parent.lock(), node) << child->name.toStdString();
        describe(child, indent + QStringLiteral("  "), out);
    }
}

// A real tree whose folders named "locked" cannot be listed (the tests run as root,
// which reads any folder).
class LockedFolders final : public FolderReader {
public:
    explicit LockedFolders(QString base) : rooted_(std::move(base)) {}
    bool list(const QString& folder, const std::function<bool(const Entry&)>& visit) const override {
        // The name is tested before anything is read. Returning false reports a failed listing,
        // which the scan counts as an unreadable folder.
        return !folder.endsWith(u"/locked") && rooted_.list(folder, visit);
    }

private:
    test::RootedFolderReader rooted_;
};

} // namespace

TEST_F(MapScan, ParallelAndOneThreadWalksBuildTheSameTree) {
    const QString base = dir.file("tree");
    // Deep: a chain of 30 folders with a file on each level and a locked folder halfway.
    QString deep = "tree/deep";
    // Each folder lies inside the one before it. File sizes rise from 1,500 to 45,000 bytes, so a
    // file put on the wrong level would show in the text.
    for (int level = 1; level <= 30; ++level) {
        deep += QStringLiteral("/l%1").arg(level);
        dir.write(deep + QStringLiteral("/f%1.txt").arg(level), QByteArray(level * 1'500, 'd'));
        // The chain goes on below level 15 beside the locked folder, so an unreadable folder must
        // not end the walk around it.
        if (level == 15) dir.write(deep + "/locked/hidden.bin", QByteArray(90'000, 'h'));
    }
    // Wide: 120 folders, some with more than 40 files of equal and of different sizes.
    int wideFiles = 0;
    for (int w = 0; w < 120; ++w) {
        // Every tenth folder gets 45 files and has to fold some; the others get 1 to 4. In w030
        // all 45 have the same length, so the order among equal sizes alone decides which are
        // folded.
        const int files = w % 10 == 0 ? 45 : 1 + w % 4;
        wideFiles += files;
        for (int f = 0; f < files; ++f)
            dir.write(QStringLiteral("tree/wide/w%1/f%2.jpg").arg(w, 3, 10, QLatin1Char('0')).arg(f),
                      QByteArray(w % 3 == 0 ? 4'000 : 1'000 + 997 * f, 'w'));
        if (w % 7 == 0) QDir().mkpath(QStringLiteral("%1/wide/w%2/empty").arg(base).arg(w, 3, 10, QLatin1Char('0')));
    }
    // The second of the two locked folders. Its file is not in wideFiles, because it cannot be
    // seen.
    dir.write("tree/wide/w007/locked/secret.txt", QByteArray(5'000, 's'));
    dir.write("tree/wide/zero.txt", {});
    // Links: symbolic ones to a folder and a file, and two hard links of one file.
    const QString song = dir.write("tree/links/song.mp3", QByteArray(60'000, 'm'));
    // Both names lie in one folder and are met in listing order, so the same one gets the size in
    // either walk. In separate folders that could differ from run to run, and the texts would not
    // match.
    ASSERT_EQ(::link(QFile::encodeName(song).constData(), QFile::encodeName(base + "/links/song-again.mp3").constData()), 0);
    QFile::link(base + "/wide", base + "/links/to-wide");
    QFile::link(song, base + "/links/to-song");
    // A package counts as one item with everything inside it.
    dir.write("tree/apps/Tool.app/Contents/MacOS/tool", QByteArray(120'000, 't'));
    dir.write("tree/apps/Tool.app/Contents/Info.plist", QByteArray(700, 'p'));
    // The package is measured through these file facts and not by listing it, so they use the path
    // as seen from the rooted "/". Info.plist has no entry and adds nothing to the 122,880
    // expected below.
    files.entries.insert("/apps/Tool.app", test::FakeFileFacts::folder());
    files.entries.insert("/apps/Tool.app/Contents/MacOS/tool", test::FakeFileFacts::file(122'880));

    LockedFolders reader(base);
    QList<QString> trees;
    for (const bool oneThread : {true, false}) {
        SCOPED_TRACE(oneThread ? "one thread" : "parallel");
        auto scanner = make(&reader);
        scanner->setSpinningDiskCheck([oneThread] { return oneThread; });
        scanAll(*scanner);
        const MapNode::Ptr root = scanner->root();
        ASSERT_TRUE(root);
        EXPECT_EQ(scanner->unreadableFolders(), 2);
        EXPECT_EQ(scanner->scannedFiles(), root->fileCount);
        // One file on each of the 30 levels, the wide ones, zero.txt, the two names of the song
        // and the package.
        EXPECT_EQ(root->fileCount, 30 + wideFiles + 1 + 2 + 1) << "the package counts once, the symbolic links not";
        EXPECT_FALSE(nodeAt(root, "/links/to-wide"));
        const MapNode::Ptr package = nodeAt(root, "/apps/Tool.app");
        ASSERT_TRUE(package);
        EXPECT_EQ(package->size, 122'880);
        EXPECT_TRUE(package->children.empty());
        QString text;
        describe(root, {}, text);
        // Appended to the tree's text, so that the last comparison covers the totals by kind too.
        for (const KindTotal& k : scanner->kindTotals()) text += QStringLiteral("%1 %2\n").arg(k.name).arg(k.bytes);
        trees << text;
    }
    EXPECT_EQ(trees[0], trees[1]);
}

TEST_F(MapScan, WorkersShareFoldersOutAllTheWayDown) {
    // Two folders six levels down, each of which is listed only while the other is:
    // they are reached only when two workers list at that depth at once.
    QString path = "/";
    // Builds the chain /a/b/c/d/e, which leaves `path` at its deepest folder. Only "/" needs no
    // extra slash.
    for (const char* name : {"a", "b", "c", "d", "e"}) {
        subfolder(path, name);
        path = path == "/" ? "/" + QString(name) : path + "/" + name;
    }
    subfolder(path, "x");
    subfolder(path, "y");
    filesIn(path + "/x", {10});
    filesIn(path + "/y", {20});
    std::mutex lock;
    std::condition_variable wake;
    QSet<QString> listing;
    bool together = false;
    folders.onList = [&](const QString& folder) {
        // All other folders return before the lock is taken, so the way down is not held up.
        if (!folder.endsWith("/x") && !folder.endsWith("/y")) return;
        std::unique_lock guard(lock);
        listing.insert(folder);
        wake.notify_all();
        // The wait gives up the mutex while it lasts, so a worker in the other folder can enter
        // and add its own path.
        if (wake.wait_for(guard, std::chrono::seconds(10), [&] { return listing.size() == 2; })) together = true;
    };
    auto scanner = make();
    scanAll(*scanner);
    EXPECT_TRUE(together) << "the deep folders were listed one after another";
    EXPECT_EQ(scanner->root()->size, 30);
}

TEST_F(MapScan, AStopEndsTheParallelWalkWithinTheFoldersBeingListed) {
    for (int a = 0; a < 40; ++a) {
        const QString top = QStringLiteral("t%1").arg(a);
        subfolder("/", top);
        // 40 × 40 second-level folders leave plenty of work when the stop comes at the 200th
        // listing.
        for (int b = 0; b < 40; ++b) {
            subfolder("/" + top, QStringLiteral("s%1").arg(b));
            filesIn(QStringLiteral("/%1/s%2").arg(top).arg(b), {100, 200});
        }
    }
    auto scanner = make();
    std::atomic<int> listed{0};
    std::atomic<int> listedAfterStop{0};
    std::atomic<bool> stopped{false};
    folders.onList = [&](const QString&) {
        if (stopped) ++listedAfterStop;
        // The atomic increment gives each worker its own number, so exactly one of them sees 200
        // and makes the stop.
        if (++listed == 200) {
            scanner->stopScan();
            // Set only after stopScan has returned, so the other counter takes in just the
            // listings that began once the stop was in place.
            stopped = true;
        }
    };
    scanAll(*scanner);
    EXPECT_EQ(scanner->message(), "Scan stopped.");
    EXPECT_FALSE(scanner->isScanning());
    // This was the first scan, so there is no earlier tree to go back to.
    EXPECT_FALSE(scanner->root());
    EXPECT_EQ(scanner->unreadableFolders(), 0);
    // Only folders whose workers (two per core) took them before the stop are still listed.
    EXPECT_LT(listedAfterStop.load(), int(2 * std::max(1u, std::thread::hardware_concurrency())));
    EXPECT_LT(listed.load(), 1681);
}

TEST_F(MapScan, HiddenBytesNeverNegative) {
    filesIn("/", {5'000'000});
    volumes.mountList << VolumeSource::Mount{"/", 1, true, "sda"};
    // Used space of 1,000,000 is less than the 5,000,000 bytes found, and the difference of
    // -4,000,000 is held at 0.
    volumes.capacities.insert("/", FakeVolumeSource::sized(10'000'000, 8'000'000, 1'000'000));
    auto scanner = make();
    scanAll(*scanner);
    EXPECT_EQ(scanner->hiddenBytes(), 0);

    // Here 7,000,000 used less 5,000,000 found leaves 2,000,000. Total less free would be
    // 8,000,000 and give 3,000,000, so the result shows which figure is taken.
    volumes.capacities.insert("/", FakeVolumeSource::sized(10'000'000, 2'000'000, 7'000'000));
    scanAll(*scanner);
    EXPECT_EQ(scanner->hiddenBytes(), 2'000'000);

    // Without capacities the answer is no value at all, which is different from the 0 above.
    volumes.capacities.clear();
    scanAll(*scanner);
    EXPECT_EQ(scanner->hiddenBytes(), std::nullopt) << "unreadable capacities";
}

TEST_F(MapScan, SparseFileOnACloudTarget) {
    // Cloud folders are looked for below the home folder, so this has to be set before the targets
    // are refreshed.
    home = dir.file("home");
    const QString drive = home + "/Library/CloudStorage/GoogleDrive-al";
    QDir().mkpath(drive + "/Docs");
    QFile sparse(drive + "/Docs/offline.mov");
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
    // Growing the file without writing gives it a length of 5 MiB and no blocks, like a cloud file
    // whose contents are not on this disk.
    ASSERT_TRUE(sparse.resize(5 * 1024 * 1024));
    sparse.close();
    // The rest depends on this: on a file system that filled the hole with blocks, the local
    // figure below would be wrong.
    ASSERT_EQ(allocated(sparse.fileName()), 0) << "this file system keeps no blocks for a hole";
    const QString song = dir.write("home/Library/CloudStorage/GoogleDrive-al/song.mp3", QByteArray(8'000, 's'));

    auto scanner = scanReal(drive);
    ASSERT_TRUE(scanner->root());
    EXPECT_EQ(scanner->root()->name, "Google Drive");
    // On a cloud target a file counts with the larger of its length and its allocated space. With
    // 4 KiB blocks the song takes 8,192 bytes, so the sum would be 5,242,880 + 8,192.
    EXPECT_EQ(scanner->root()->size, 5 * 1024 * 1024 + std::max<std::int64_t>(8'000, allocated(song)));
    // Counts only what takes up space here, which is the song; the sparse file adds 0.
    EXPECT_EQ(scanner->cloudLocalBytes(), allocated(song));
    // The totals by kind use the full length as well, so the video comes first although it has no
    // local blocks.
    EXPECT_EQ(scanner->kindTotals().first().bytes, 5 * 1024 * 1024);
    EXPECT_EQ(scanner->hiddenBytes(), std::nullopt);
}

// A name from an old archive, in Latin-1: the map finds the file under its own bytes
// and moves it to the real Trash (a private one here) by them.
TEST_F(MapScan, ANameThatIsNotUtf8IsFoundAndMovedByItsBytes) {
    home = dir.file("home");
    const QString drive = home + "/Library/CloudStorage/GoogleDrive-al";
    // The byte E9 followed by a dot is not valid UTF-8, so an ordinary decoding would lose it. The
    // dot also ends the hex escape, as it is not a hex digit.
    const QByteArray file = "home/Library/CloudStorage/GoogleDrive-al/Docs/caf\xe9.txt";
    ASSERT_TRUE(dir.writeBytes(file, QByteArray(8'000, 'c')));
    // Has to be a named variable: a temporary would be gone at the end of this line, before the
    // file is moved.
    const test::DataFolder trashHere(dir.file("data"));
    // Chosen before scanReal builds the scanner, so that the move below is a real one and not one
    // by the fake Trash.
    movesTo = &Trash::system();

    auto scanner = scanReal(drive);
    const MapNode::Ptr node = nodeAt(scanner->root(), pathFromBytes(dir.bytesOf(file)));
    ASSERT_TRUE(node) << "listed under the path of its own bytes";
    // The node's name must turn back into exactly the same bytes, since the file can be reached
    // only by them.
    EXPECT_EQ(pathBytes(node->name), "caf\xe9.txt");
    EXPECT_GE(node->size, 8'000);

    // The test keeps its own pointer to the node, so its size can still be read for the message
    // after the move.
    scanner->collect(node);
    scanner->trashCollected();
    EXPECT_EQ(scanner->message(),
              "Moved 1 item (" + byteCountText(node->size) + ") to the Trash. Empty the Trash to free the space.");
    struct stat st {};
    // Asked with the raw bytes, so no conversion stands between the test and the disk. The name
    // must be gone from the old place and present, byte for byte, in the Trash.
    EXPECT_NE(::lstat(dir.bytesOf(file).constData(), &st), 0);
    EXPECT_EQ(::lstat(dir.bytesOf("data/Trash/files/caf\xe9.txt").constData(), &st), 0);
}
