/*
 * Drives a system cleaner from scan through ticking to the admin step and the message it leaves,
 * against a faked platform and a scripted admin runner. RunRig puts a real DiskCleaner beside it,
 * so a test can also see whether a run made the storage figures be read again. Items exist only
 * after a scan, so each cleanup test scans, ticks and then cleans. The fakes are set up before the
 * call that reads them, and counters such as snapshotReads are noted just before the call under
 * test. The purge tests follow the same runner path but need no ticked items.
 */
#include "disk/CleanerHome.h"
#include "disk/SystemCleanerRig.h"

#include <gtest/gtest.h>

using namespace tavimo;
using namespace tavimo::test;

namespace {

// Step order is not part of what the tests promise, so lists of paths are compared sorted.
QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

// The rig's cleaner beside a disk cleaner whose storage figures it refreshes.
struct RunRig : SystemCleanerRig {
    // The order of these members matters: disk is built from diskHome and diskQueues, and cleaner
    // is handed a pointer to disk. Moving disk or cleaner up would use members that are not built
    // yet.
    CleanerHome diskHome;
    // The tests never run these queues, so a measurement that the cleaner starts stays pending and
    // isMeasuring() can still see it after the run.
    HeldQueues diskQueues;
    DiskCleaner disk;
    SystemCleaner cleaner;

    RunRig()
        : disk([this] {
              DiskCleaner::Services s = diskHome.services();
              s.queues = diskQueues.queues();
              return s;
          }()),
          cleaner(services(&disk)) {
        // Set after disk is built, so finding this free figure later proves a read that came after
        // construction.
        diskHome.system.volume = SystemSource::VolumeCapacity{123456789, 987654321};
        runStepsInShell();
    }

    // Three log files of 1, 2 and 3 MB, and `dates` as snapshots; all ticked.
    QStringList tickAll(const QStringList& dates = {}) {
        // The paths come back in name order, which lets tests compare them directly with a sorted
        // list and pick a file by its size: paths[1] is the 2 MB one.
        QStringList paths;
        for (int i = 1; i <= 3; ++i) {
            paths << file(QStringLiteral("Library/Logs/%1.log").arg(i));
            files.entries[paths.last()] = FakeFileFacts::file(i * 1000000);
        }
        // Has to come before the scan, which is what turns snapshots into an item that can be
        // ticked.
        platform.snapshots = dates;
        cleaner.scan();
        for (const SystemCleaner::Item& item : cleaner.items()) cleaner.setSelected(item.id, true);
        return paths;
    }
    // Both halves are needed: the free figure shows that the volume was read, the pending
    // measurement that the folders are being measured again.
    bool storageRefreshed() const { return disk.isMeasuring() && disk.freeBytes() == 123456789; }
};

} // namespace

// The log is found by the scan but never ticked, so clean() returns before any prompt and leaves
// the message unset rather than empty.
TEST(SystemCleanerRun, NothingTickedAsksNothing) {
    RunRig rig;
    rig.file("Library/Logs/a.log");
    rig.cleaner.scan();
    rig.cleaner.clean();
    EXPECT_TRUE(rig.runner.adminCalls.empty());
    EXPECT_FALSE(rig.cleaner.isCleaning());
    EXPECT_FALSE(rig.cleaner.message());
}

// The sizes add up as 1 + 2 + 3 = 6 MB. The snapshot sentence is left out at zero, singular at one
// and plural at two, and follows the first after a single space.
TEST(SystemCleanerRun, EverythingMovedAndRemovedIsReportedInBothSentences) {
    const struct {
        QStringList dates;
        const char* message;
    } cases[] = {
        {{}, "Moved about 6 MB to the Trash, in a folder named \"Tavimo cleanup\". Empty the Trash to free the space."},
        {{"2026-03-01-090000"},
         "Moved about 6 MB to the Trash, in a folder named \"Tavimo cleanup\". Empty the Trash to free the space. "
         "Removed 1 Time Machine snapshot."},
        {{"2026-03-01-090000", "2026-03-01-100000"},
         "Moved about 6 MB to the Trash, in a folder named \"Tavimo cleanup\". Empty the Trash to free the space. "
         "Removed 2 Time Machine snapshots."},
    };
    for (const auto& c : cases) {
        RunRig rig;
        const QStringList paths = rig.tickAll(c.dates);
        // Read after tickAll(), whose own scan would otherwise be counted as the rescan.
        const int scansBefore = rig.platform.snapshotReads;
        rig.cleaner.clean();
        EXPECT_EQ(rig.runner.adminCalls.size(), 1u) << "one prompt";
        EXPECT_EQ(sorted(rig.platform.stepFiles), paths);
        EXPECT_EQ(rig.platform.preparedNames, QStringList({"Tavimo cleanup 2026-03-02 10.00"}));
        // The reserved folder name is given back once after a successful run too, not just after a
        // failed one.
        EXPECT_EQ(rig.platform.released.size(), 1u);
        EXPECT_FALSE(rig.cleaner.isCleaning());
        EXPECT_EQ(rig.cleaner.message(), QString::fromUtf8(c.message));
        EXPECT_TRUE(rig.storageRefreshed());
        EXPECT_EQ(rig.platform.snapshotReads, scansBefore + 1) << "a rescan follows";
    }
}

// With no files ticked, no Trash folder is prepared and the message consists of the snapshot
// sentence alone.
TEST(SystemCleanerRun, OnlySnapshotsTickedNeedNoFolder) {
    RunRig rig;
    rig.platform.snapshots = {"2026-03-01-090000", "2026-03-01-10a000"};
    rig.cleaner.scan();
    rig.cleaner.setSelected("snapshots", true);
    rig.cleaner.clean();
    EXPECT_TRUE(rig.platform.preparedNames.isEmpty());
    EXPECT_EQ(rig.cleaner.message(), "Removed 1 Time Machine snapshot.")
        << "the date with a letter got no step, so it is not counted";

    // When the only date is malformed no step is left, so the user is told why without being asked
    // for a password.
    RunRig bad;
    bad.platform.snapshots = {"2026-03-01-10a000"};
    bad.cleaner.scan();
    bad.cleaner.setSelected("snapshots", true);
    bad.cleaner.clean();
    EXPECT_TRUE(bad.runner.adminCalls.empty());
    EXPECT_EQ(bad.cleaner.message(), "System cleanup didn't run: None of the ticked snapshots can be removed.");
}

// The 2 MB file and one of two snapshots fail, leaving 1 + 3 = 4 MB and one snapshot. The failures
// are not mentioned, and the storage figures are still refreshed because something did go.
TEST(SystemCleanerRun, APartialRunCountsWhatMovedOnly) {
    RunRig rig;
    const QStringList paths = rig.tickAll({"2026-03-01-090000", "2026-03-01-100000"});
    rig.platform.failingFiles = {paths[1]};
    rig.platform.failingSnapshots = {"2026-03-01-100000"};
    rig.cleaner.clean();
    EXPECT_EQ(rig.cleaner.message(),
              "Moved about 4 MB to the Trash, in a folder named \"Tavimo cleanup\". Empty the Trash to free the "
              "space. Removed 1 Time Machine snapshot.");
    EXPECT_TRUE(rig.storageRefreshed());
}

TEST(SystemCleanerRun, NothingWentSaysWhyAndChangesNoFigures) {
    RunRig rig;
    const QStringList paths = rig.tickAll();
    rig.platform.failingFiles = {paths[0], paths[1], paths[2]};
    rig.cleaner.clean();
    // Stops the test here if there is no message, since the next line dereferences the optional.
    ASSERT_TRUE(rig.cleaner.message());
    EXPECT_TRUE(rig.cleaner.message()->startsWith("System cleanup didn't run: cannot move ")) << qPrintable(*rig.cleaner.message());
    EXPECT_FALSE(rig.storageRefreshed());
}

// A cancelled prompt is the user's own choice and leaves no message, while the other outcomes give
// their reason after a fixed opening. Whatever the outcome, the run ends, rescans and leaves the
// storage figures alone.
TEST(SystemCleanerRun, RunnerOutcomesBecomeMessages) {
    const struct {
        AdminOutcome outcome;
        std::optional<QString> message;
    } cases[] = {
        {AdminOutcome::cancelled(), std::nullopt},
        {AdminOutcome::noPrompt(), "System cleanup didn't run: No administrator prompt is available on this system."},
        {AdminOutcome::failed(QStringLiteral("Not authorized.")), "System cleanup didn't run: Not authorized."},
    };
    for (const auto& c : cases) {
        RunRig rig;
        rig.tickAll();
        // RunRig installed a handler that runs the steps; emptying it lets the outcome queued in
        // adminResults answer instead.
        rig.runner.adminHandler = {};
        rig.runner.adminResults = {c.outcome};
        const int scansBefore = rig.platform.snapshotReads;
        rig.cleaner.clean();
        EXPECT_EQ(rig.cleaner.message(), c.message);
        EXPECT_FALSE(rig.cleaner.isCleaning());
        EXPECT_EQ(rig.platform.snapshotReads, scansBefore + 1) << "a rescan follows";
        EXPECT_FALSE(rig.storageRefreshed());
        EXPECT_EQ(rig.platform.released.size(), 1u) << "the reserved folder name is given back";
    }
}

// A run the app stopped waiting for while it ran as root tells nothing of its steps: what
// moved is read on disk and said, and the run is not called one that didn't run.
TEST(SystemCleanerRun, AnUnfinishedRunSaysWhatMovedAsItStandsOnDisk) {
    const QString stillRunning = QStringLiteral("System cleanup didn't finish: The admin step is still running.");
    // Covers nothing, a part and all of the files moved by the time the app stops waiting.
    for (const int movedBefore : {0, 1, 3}) {
        SCOPED_TRACE(movedBefore);
        RunRig rig;
        rig.tickAll();
        QStringList announced;
        QObject::connect(&rig.cleaner, &SystemCleaner::movedToTrash, [&](const QStringList& p) { announced = p; });
        // The first files of the run moved (the n MB file is "n.log").
        QStringList movedPaths;
        int movedMB = 0;
        // Stands in for the root step: it moves the files itself, then reports an outcome that
        // carries no list of them. The cleaner can therefore learn what moved only from the disk.
        rig.runner.adminHandler = [&](const QStringList&) {
            const QString folder = rig.home() + QStringLiteral("/Trash/") + rig.platform.preparedNames.last();
            QDir().mkpath(folder);
            for (int i = 0; i < movedBefore; ++i) {
                const QString name = QFileInfo(rig.platform.stepFiles[i]).fileName();
                // The moved file is named by its place in the step list and its old name, such as
                // "0-1.log" for a first step on 1.log. The cleaner's search of the folder depends
                // on this form.
                QFile::rename(rig.platform.stepFiles[i], folder + QStringLiteral("/%1-%2").arg(i).arg(name));
                movedPaths << rig.platform.stepFiles[i];
                // The text before the first dot is the size in MB, so "2.log" adds 2. Summing from
                // the names keeps the expected figure right whatever order the steps come in.
                movedMB += name.section(u'.', 0, 0).toInt();
            }
            return AdminOutcome::unfinished(QStringLiteral("The admin step is still running."));
        };
        rig.cleaner.clean();
        const QString moved = QStringLiteral("Moved about %1 MB to the Trash, in a folder named \"Tavimo cleanup\". Empty "
                                             "the Trash to free the space. ")
                                  .arg(movedMB);
        // With nothing moved only the unfinished sentence appears; with all three moved, "about 6
        // MB" comes before it.
        EXPECT_EQ(rig.cleaner.message(), (movedBefore == 0 ? QString() : moved) + stillRunning);
        EXPECT_EQ(announced, movedPaths);
        // The figures are refreshed only if something moved, even though the run itself did not
        // finish.
        EXPECT_EQ(rig.storageRefreshed(), movedBefore > 0);
    }
}

// The folder is prepared before the prompt, so a failure there ends the run without asking for a
// password.
TEST(SystemCleanerRun, ATrashThatCannotBePreparedRunsNothing) {
    RunRig rig;
    rig.tickAll();
    rig.platform.destinationFails = true;
    rig.cleaner.clean();
    EXPECT_TRUE(rig.runner.adminCalls.empty());
    EXPECT_EQ(rig.cleaner.message(), "System cleanup didn't run: Couldn't prepare the cleanup.");
}

// The file is swapped for a link to the home folder after the scan accepted it, so clean() has to
// check each path again. Only 2.log and 3.log get steps, which gives 2 + 3 = 5 MB.
TEST(SystemCleanerRun, FilesThatFailTheGuardNowStayBehind) {
    RunRig rig;
    const QStringList paths = rig.tickAll();
    // The link can't be created while a file of that name exists.
    QFile::remove(paths[0]);
    ASSERT_TRUE(QFile::link(rig.home(), paths[0]));
    rig.cleaner.clean();
    EXPECT_EQ(sorted(rig.platform.stepFiles), paths.mid(1));
    EXPECT_EQ(rig.cleaner.message(),
              "Moved about 5 MB to the Trash, in a folder named \"Tavimo cleanup\". Empty the Trash to free the space.");
}

TEST(SystemCleanerRun, ASecondCleanWhileOneRunsIsDropped) {
    RunRig rig;
    rig.tickAll();
    HeldQueues held;
    // A second cleaner on held queues, because rig.cleaner finishes its work within the call and
    // could not be caught halfway.
    SystemCleaner cleaner(rig.services(&rig.disk, held.queues()));
    cleaner.scan();
    // The scan's result has to arrive before there is a "syslogs" item to tick.
    held.drain();
    cleaner.setSelected("syslogs", true);
    cleaner.clean();
    cleaner.clean();
    EXPECT_TRUE(cleaner.isCleaning());
    // Only the first call queued work; the second found the run in progress and added nothing.
    EXPECT_EQ(held.background.size(), 1u);
    held.runBackground();
    held.runMain();
    EXPECT_FALSE(cleaner.isCleaning());
    EXPECT_EQ(rig.runner.adminCalls.size(), 1u);
}

// The two cases sit one byte apart on either side of the 100,000,000 byte limit from which a
// release is announced as a figure.
TEST(SystemCleanerPurge, ReleasedSpaceDecidesTheSentence) {
    const struct {
        std::int64_t released;
        const char* message;
    } cases[] = {
        {99999999,
         "macOS kept the rest of its purgeable space for now. It frees it by itself as soon as an app needs the room."},
        {100000000, "macOS released about 100 MB of purgeable space."},
    };
    for (const auto& c : cases) {
        RunRig rig;
        rig.platform.purge = QStringLiteral("/usr/bin/tmutil thinlocalsnapshots / 999999999999 4 >/dev/null 2>&1 || true");
        // Purgeable space is the difference of the two figures, 500,000,000 at first. Releasing
        // 100,000,000 lowers importantUsage to 1,400,000,000 and leaves 400,000,000.
        rig.platform.capacity = SystemCleanupPlatform::Capacity{1000000000, 1500000000};
        rig.cleaner.refreshStatus();
        // The capacity changes inside the admin call, so readings taken before and after it differ
        // by exactly the released amount.
        rig.runner.adminHandler = [&](const QStringList&) {
            rig.platform.capacity->importantUsage -= c.released;
            return AdminOutcome::ran();
        };
        const int scansBefore = rig.platform.snapshotReads;
        rig.cleaner.freePurgeable();
        ASSERT_EQ(rig.runner.adminCalls.size(), 1u);
        EXPECT_EQ(rig.runner.adminCalls[0], QStringList({*rig.platform.purge}));
        EXPECT_EQ(rig.cleaner.message(), c.message);
        EXPECT_EQ(rig.cleaner.purgeableBytes(), 500000000 - c.released);
        EXPECT_EQ(rig.disk.freeBytes(), 123456789);
        EXPECT_EQ(rig.platform.snapshotReads, scansBefore + 1);
    }
}

TEST(SystemCleanerPurge, CancelKeepsTheMessageAndAFailureSaysSo) {
    RunRig rig;
    rig.platform.purge = QStringLiteral("purge");
    rig.tickAll();
    rig.runner.adminHandler = {};
    // Used up in order: the first answers clean(), the other three the freePurgeable() calls
    // below.
    rig.runner.adminResults = {AdminOutcome::ran(), AdminOutcome::cancelled(), AdminOutcome::failed(QStringLiteral("Oops.")),
                               AdminOutcome::failed(QStringLiteral("Cancelled."))};
    rig.cleaner.clean();
    const std::optional<QString> before = rig.cleaner.message();
    ASSERT_TRUE(before);
    const int scansBefore = rig.platform.snapshotReads;
    // A new free figure, so that a fresh read after the cancelled purge can be told from the
    // earlier 123456789.
    rig.diskHome.system.volume = SystemSource::VolumeCapacity{222, 987654321};
    rig.cleaner.freePurgeable();
    EXPECT_EQ(rig.cleaner.message(), before);
    EXPECT_EQ(rig.platform.snapshotReads, scansBefore) << "no rescan after a cancelled purge";
    EXPECT_EQ(rig.disk.freeBytes(), 222) << "the space figures are read again all the same";
    rig.cleaner.freePurgeable();
    EXPECT_EQ(rig.cleaner.message(), "Couldn't free purgeable space: Oops.");
    rig.cleaner.freePurgeable();
    EXPECT_EQ(rig.cleaner.message(), "Couldn't free purgeable space: Cancelled.")
        << "a failure whose text reads like a dismissed prompt is reported";
}

// Without a command the call is dropped at once. With one, the second call finds the first still
// queued and adds neither background work nor a prompt.
TEST(SystemCleanerPurge, ADoubleCallRunsOnceAndWithoutACommandNothingRuns) {
    RunRig rig;
    rig.cleaner.freePurgeable();
    EXPECT_FALSE(rig.cleaner.isFreeingPurgeable());
    EXPECT_TRUE(rig.runner.adminCalls.empty()) << "no prompt at all where the platform has no purge";

    rig.platform.purge = QStringLiteral("purge");
    HeldQueues held;
    SystemCleaner cleaner(rig.services(&rig.disk, held.queues()));
    cleaner.freePurgeable();
    cleaner.freePurgeable();
    EXPECT_TRUE(cleaner.isFreeingPurgeable());
    EXPECT_EQ(held.background.size(), 1u);
    held.drain();
    EXPECT_FALSE(cleaner.isFreeingPurgeable());
    EXPECT_EQ(rig.runner.adminCalls.size(), 1u);
}

TEST(SystemCleanerRun, TellsTheOtherListsWhatMoved) {
    RunRig rig;
    const QStringList paths = rig.tickAll();
    rig.platform.failingFiles = {paths[1]};
    // A list of lists, so that a second announcement would show up instead of overwriting the
    // first.
    QList<QStringList> told;
    QObject::connect(&rig.cleaner, &SystemCleaner::movedToTrash, [&](const QStringList& p) { told << p; });
    rig.cleaner.clean();
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(sorted(told[0]), sorted({paths[0], paths[2]})) << "what moved, not what failed";
}

// A file another list moved leaves its item with its size; an item left with nothing
// goes; a file that lost only part of itself is measured again by a new scan.
TEST(SystemCleanerRun, WhatAnotherListMovedLeavesTheItems) {
    const struct {
        const char* how;
        // A function rather than a fixed list, because the paths are known only once each case has
        // built its own rig.
        std::function<QStringList(const QStringList& logs, const QString& folder)> moved;
        QStringList items;
        int scans;
    } cases[] = {
        {"one file", [](const QStringList& logs, const QString&) { return QStringList{logs[0]}; },
         {"syslogs 2 5000000"}, 0},
        {"every file", [](const QStringList& logs, const QString&) { return logs; }, {}, 0},
        {"their folder", [](const QStringList&, const QString& folder) { return QStringList{folder + "/"}; }, {}, 0},
        {"something inside one file", [](const QStringList& logs, const QString&) { return QStringList{logs[2] + "/x"}; },
         {"syslogs 3 6000000"}, 1},
        {"another file", [](const QStringList& logs, const QString&) { return QStringList{logs[0] + ".old"}; },
         {"syslogs 3 6000000"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        RunRig rig;
        const QStringList logs = rig.tickAll();
        const int scansBefore = rig.platform.snapshotReads;
        rig.cleaner.forgetTrashed(c.moved(logs, *rig.platform.fixtureRoots.logs));
        // Each item is written as id, file count and bytes. Losing logs[0] turns "syslogs 3
        // 6000000" into "syslogs 2 5000000" with no scan, as its size is simply taken off.
        QStringList items;
        for (const SystemCleaner::Item& item : rig.cleaner.items())
            items << item.id + " " + QString::number(item.files.size()) + " " + QString::number(item.size);
        EXPECT_EQ(items, c.items);
        // Only the path inside a log asks for a scan. "1.log.old" merely starts with the same text
        // as 1.log, so it must match nothing.
        EXPECT_EQ(rig.platform.snapshotReads - scansBefore, c.scans);
    }
}
