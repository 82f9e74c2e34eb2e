/*
 * Follows a DiskMapScanner from start through finish, stop and destruction over a folder tree held
 * in memory. A scan walks the folders in the background, publishes the tree on the main queue and
 * hands it to an advisor, which is another background job whose answer also comes back through the
 * main queue. Held queues let a test pause between these steps, which is how late advice and an
 * early end are arranged. A scan that is stopped publishes no tree and asks for no advice. The
 * last test runs the walk on a real thread, because it must be destroyed while a listing is in
 * progress.
 */
#include "disk/DiskAdvisor.h"
#include "disk/ScannerRig.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace tavimo;
using test::FakeFolderReader;

namespace {

// The basic tree holds three files of three kinds, 1000 + 300 + 200 = 1500 bytes, and the tests
// below build their expected figures on it.
struct MapLifecycle : ::testing::Test, test::ScannerRig {
    int advised = 0;

    MapLifecycle() {
        folders.folders["/"] << FakeFolderReader::file("a.mov", 1000) << FakeFolderReader::folder("b")
                             << FakeFolderReader::folder("c");
        folders.folders["/b"] << FakeFolderReader::file("b.zip", 300);
        folders.folders["/c"] << FakeFolderReader::file("c.txt", 200);
    }
    // An advisor whose one suggestion names the tree's size.
    std::unique_ptr<DiskMapScanner> scanner() {
        // Putting the tree's size in the title lets a test tell which tree the advice was made
        // for: "1500" for the basic one, "2000" after 500 bytes are added.
        return make(nullptr, [this](const MapNode::Ptr& root, const ScanTarget&, bool, const DiskAdvisor::Context&) {
            ++advised;
            DiskMapScanner::Advice advice;
            advice.suggestions << DiskAdvisor::Suggestion{{}, "sparkles", QString::number(root->size), {}, root->size, {}, {}};
            advice.growthSince = clock.now();
            advice.growth << DiskAdvisor::Growth{{}, "b", "/b", 7};
            return advice;
        });
    }
};

QStringList titles(const DiskMapScanner& scanner) {
    QStringList out;
    for (const auto& s : scanner.suggestions()) out << s.title;
    return out;
}

} // namespace

TEST_F(MapLifecycle, FinishedScanPublishesTreeKindsAndAdvice) {
    auto s = scanner();
    s->startScan();
    EXPECT_TRUE(s->isScanning());
    s->startScan();
    EXPECT_EQ(held.background.size(), 2u) << "the scan and the purgeable figure; a second start is ignored";
    // The clock moves while the walk is still waiting in the queue, so the 3.0 seconds below are
    // counted from startScan.
    clock.advance(3);
    held.drain();
    EXPECT_FALSE(s->isScanning());
    ASSERT_TRUE(s->root());
    EXPECT_EQ(s->current(), s->root());
    EXPECT_EQ(s->root()->name, "Home") << "no targets yet: the startup disk";
    EXPECT_EQ(s->root()->url, "/");
    EXPECT_EQ(s->root()->size, 1500);
    EXPECT_EQ(s->scannedFiles(), 3);
    EXPECT_EQ(s->scanSeconds(), 3.0);
    EXPECT_EQ(s->scanningFolder(), "");
    EXPECT_EQ(s->kindTotals(), (QList<KindTotal>{{0, "Video", 1000}, {5, "Archives & installers", 300},
                                                  {6, "Documents", 200}}));
    EXPECT_EQ(advised, 1);
    EXPECT_FALSE(s->isThinking());
    EXPECT_EQ(titles(*s), QStringList{"1500"});
    EXPECT_EQ(s->growth().size(), 1);
    EXPECT_EQ(s->growthSince(), clock.now());
    EXPECT_EQ(DiskAdvisor::history(defaults).size(), 0) << "no free-space figure to record";

    // Once "/" has a capacity there is a free-space figure, so the second scan can record the
    // sample that the first could not.
    volumes.capacities.insert("/", test::FakeVolumeSource::sized(1000, 500));
    s->startScan();
    // Earlier results are cleared as soon as a scan starts, before the new one has found anything.
    EXPECT_TRUE(s->suggestions().isEmpty() && s->growth().isEmpty() && s->kindTotals().isEmpty());
    EXPECT_EQ(s->growthSince(), std::nullopt);
    held.drain();
    EXPECT_EQ(DiskAdvisor::history(defaults).size(), 1) << "a finished scan records a free-space sample";
}

TEST_F(MapLifecycle, StopKeepsTheEarlierTree) {
    auto s = scanner();
    s->startScan();
    held.drain();
    const MapNode::Ptr earlier = s->root();
    // Something has to be in the collection for the next start to empty it; the collected node
    // belongs to the earlier tree.
    s->setCollected({earlier->children.front()});

    // Listed one folder at a time; the stop comes while /b is read, so /c is never listed.
    s->setSpinningDiskCheck([] { return true; });
    // With /c gone from the fake, listing it would fail and count as unreadable, which the 0
    // further down rules out.
    folders.folders.remove("/c");
    folders.onList = [&](const QString& folder) {
        if (folder == "/b") s->stopScan();
    };
    s->startScan();
    EXPECT_TRUE(s->collected().empty());
    held.drain();
    EXPECT_EQ(s->message(), "Scan stopped.");
    EXPECT_EQ(s->root(), earlier);
    EXPECT_EQ(s->current(), earlier);
    EXPECT_TRUE(s->kindTotals().isEmpty());
    EXPECT_TRUE(s->suggestions().isEmpty());
    EXPECT_EQ(s->unreadableFolders(), 0) << "/c was skipped by the stop, not unreadable";
    // The one call comes from the first scan; the stopped one never reached the advisor.
    EXPECT_EQ(advised, 1);
    EXPECT_FALSE(s->isScanning());

    s->stopScan();
    EXPECT_EQ(s->message(), "Scan stopped.") << "nothing runs: nothing changes";
}

TEST_F(MapLifecycle, UnreadableRootFinishesNormally) {
    // Even "/" can no longer be listed, which makes it the one unreadable folder. The result is an
    // empty tree and not a stopped scan, so there is no message.
    folders.folders.clear();
    auto s = scanner();
    s->setSelectedTargetID("/Volumes/Gone");
    s->startScan();
    held.drain();
    ASSERT_TRUE(s->root());
    EXPECT_EQ(s->root()->name, "Home") << "an unknown target scans the startup disk";
    EXPECT_TRUE(s->root()->isFolder);
    EXPECT_TRUE(s->root()->children.empty());
    EXPECT_EQ(s->unreadableFolders(), 1);
    EXPECT_EQ(s->message(), std::nullopt);
    EXPECT_EQ(advised, 1);
}

TEST_F(MapLifecycle, ProgressAtMostFourTimesASecond) {
    folders.folders.clear();
    for (int i = 1; i <= 19; ++i) {
        // Padded to two digits, f01 to f19, so that listing order and name order agree.
        const QString name = QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0'));
        folders.folders["/"] << FakeFolderReader::folder(name);
        folders.folders["/" + name] << FakeFolderReader::file("x", 1);
    }
    // Makes f09 the home folder, which the progress line must show as "~".
    home = "/f09";
    // Each listing costs 0.1 s, so the 0.25 s limit is passed at every third folder. When /f03
    // comes up, 0.3 s after "/", the files of f01 and f02 have been counted, hence "2 /f03".
    folders.onList = [&](const QString&) { clock.advance(0.1); };
    auto s = scanner();
    s->setSpinningDiskCheck([] { return true; });
    QStringList reports;
    QObject::connect(s.get(), &DiskMapScanner::changed, [&] {
        const QString line = QStringLiteral("%1 %2").arg(s->scannedFiles()).arg(s->scanningFolder());
        // The signal also fires for other changes, so lines without a folder and repeats of the
        // last line are left out.
        if (!s->scanningFolder().isEmpty() && (reports.isEmpty() || reports.last() != line)) reports << line;
    });
    s->startScan();
    held.drain();
    // Folders are listed 0.1 s apart; a report needs more than 0.25 s since the last.
    EXPECT_EQ(reports, (QStringList{"0 /", "2 /f03", "5 /f06", "8 ~", "11 /f12", "14 /f15", "17 /f18"}));
}

TEST_F(MapLifecycle, StaleAdviceIsDroppedAndThinkingLastsUntilTheLastRun) {
    auto s = scanner();
    s->startScan();
    // The two background jobs are the walk and the purgeable figure. Both have to finish and
    // report back before the advice job is queued.
    held.runBackground();
    held.runBackground();
    held.runMain();  // the finish hands the tree to the advisor
    held.runMain();
    // Taken out of the queue but not run, so this advice is still pending while a second scan
    // comes and goes.
    const std::function<void()> firstAdvice = held.takeBackground();
    ASSERT_TRUE(firstAdvice);
    EXPECT_TRUE(s->isThinking());

    // Raises the second tree to 2000 bytes, so its advice can be told from the first.
    folders.folders["/b"] << FakeFolderReader::file("more.zip", 500);
    s->startScan();
    held.drain();
    EXPECT_TRUE(s->isThinking()) << "the first advice still reads its tree";
    EXPECT_EQ(titles(*s), QStringList{"2000"});

    firstAdvice();
    held.drain();
    EXPECT_FALSE(s->isThinking());
    EXPECT_EQ(titles(*s), QStringList{"2000"}) << "the first tree's advice came too late";
    // The late advisor did run; only its result was thrown away.
    EXPECT_EQ(advised, 2);
}

TEST_F(MapLifecycle, TheAdvisorSuggestsAndMeasuresGrowthBetweenScans) {
    folders.folders.clear();
    folders.folders["/"] << FakeFolderReader::folder("home");
    folders.folders["/home"] << FakeFolderReader::folder("al");
    folders.folders["/home/al"] << FakeFolderReader::folder("Downloads");
    folders.folders["/home/al/Downloads"] << FakeFolderReader::file("old.iso", 700'000'000);
    // Gives the file an age of 100 days since it was opened, which puts it among the old
    // downloads.
    dates.opened("/home/al/Downloads/old.iso", clock.now().addDays(-100));
    auto s = make();
    s->startScan();
    held.drain();
    ASSERT_EQ(s->suggestions().size(), 1);
    EXPECT_EQ(s->suggestions()[0].title, "Old downloads");
    // Each folder on the way has a single child, so four steps of index 0 lead through home, al
    // and Downloads to old.iso.
    EXPECT_EQ(s->suggestions()[0].nodes, QList<MapNode::Ptr>{s->root()->children[0]->children[0]->children[0]->children[0]});
    EXPECT_TRUE(s->growth().isEmpty());
    EXPECT_EQ(s->growthSince(), std::nullopt) << "the first scan of the target only writes its snapshot";

    const QDateTime first = clock.now();
    clock.advance(86'400);
    folders.folders["/home/al/Downloads"] << FakeFolderReader::file("new.iso", 600'000'000);
    s->startScan();
    held.drain();
    EXPECT_EQ(s->growthSince(), first);
    ASSERT_EQ(s->growth().size(), 1);
    EXPECT_EQ(s->growth()[0].path, "~/Downloads");
    // Only the new file counts as growth; the 700,000,000 bytes of old.iso were already in the
    // first snapshot.
    EXPECT_EQ(s->growth()[0].delta, 600'000'000);
}

TEST_F(MapLifecycle, AScannerEndedBeforeItsScanStartedSkipsIt) {
    int listed = 0;
    folders.onList = [&](const QString&) { ++listed; };
    auto s = scanner();
    s->startScan();
    // The job is held outside the queue, so it can still be called after the scanner is gone.
    const std::function<void()> scan = held.takeBackground();
    s.reset();
    scan();
    EXPECT_EQ(listed, 0) << "the walk would read the freed scanner";
}

TEST_F(MapLifecycle, AScannerEndedMidScanStopsTheWalkAndWaitsForIt) {
    // A deep chain below "/b", so a walk that went on would list many folders.
    QString path = "/b";
    for (int i = 0; i < 200; ++i) {
        folders.folders[path] << FakeFolderReader::folder("d");
        path += "/d";
    }
    std::mutex lock;
    std::condition_variable wake;
    // Both flags are guarded by `lock`. `gone` and the counter are atomic instead, because the
    // worker uses them before it takes the lock.
    bool reached = false, released = false;
    std::atomic<bool> gone{false};
    std::atomic<int> listedAfterEnd{0};
    folders.onList = [&](const QString& folder) {
        if (gone) ++listedAfterEnd;
        if (folder != "/b") return;
        std::unique_lock guard(lock);
        reached = true;
        wake.notify_all();
        // Holds the walk inside /b until the test lets go; the 10-second limit keeps a broken run
        // from hanging.
        wake.wait_for(guard, std::chrono::seconds(10), [&] { return released; });
    };
    auto s = scanner();
    s->startScan();
    // Needs a thread of its own, since the callback blocks and on the test's thread the reset
    // would never be reached.
    std::thread worker(held.takeBackground());
    {
        std::unique_lock guard(lock);
        ASSERT_TRUE(wake.wait_for(guard, std::chrono::seconds(10), [&] { return reached; }));
        // The worker must be released before the reset: the destructor waits for the walk, and a
        // walk still held in /b would keep it waiting.
        released = true;
        wake.notify_all();
    }
    s.reset();
    // Set only after the destructor has returned, so each listing counted from here on is one that
    // outlived the scanner.
    gone = true;
    worker.join();
    EXPECT_EQ(listedAfterEnd, 0) << "the walk outlived the scanner";
}
