/*
 * Checks what SystemCleaner offers for removal and what it refuses to touch. Most tests build
 * small system folders on disk with SystemCleanerRig, scan them and compare the items found, while
 * sizes, snapshots and the clock come from fakes. The rig's queues run work at once by default, so
 * results can be read straight after scan(); one test holds them to look at a scan under way. The
 * guard tests ask about single paths, and the last test reads snapshot dates out of canned tmutil
 * output.
 */
#include "disk/SystemCleanerRig.h"

#include "platform/macos/MacSystemCleanup.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace tavimo;
using namespace tavimo::test;

namespace {

// Null when the scan left the item out. The pointer leads into the cleaner's list, so tests look
// an item up again after each scan instead of keeping it.
const SystemCleaner::Item* findItem(const SystemCleaner& cleaner, const QString& id) {
    for (const SystemCleaner::Item& item : cleaner.items())
        if (item.id == id) return &item;
    return nullptr;
}

// Sorted, so that a comparison does not depend on the order in which folders are read.
QStringList names(const QStringList& paths) {
    QStringList out;
    for (const QString& p : paths) out << QFileInfo(p).fileName();
    out.sort();
    return out;
}

} // namespace

// This form of the guard judges the path text against the given roots, so none of these files has
// to exist.
TEST(SystemCleanerGuard, OnlyDirectEntriesOfTheRootsAndInstallerApps) {
    SystemCleanupPlatform::Roots roots;
    roots.caches = QStringLiteral("/Library/Caches");
    roots.logs = QStringLiteral("/Library/Logs");
    roots.crashReports = QStringLiteral("/Library/Logs/DiagnosticReports");
    roots.systemLogs = QStringLiteral("/private/var/log");
    // One root ends in a slash and the other doesn't; both must match, and allowedRoots() gives
    // both back without it.
    roots.temporary << QStringLiteral("/private/var/folders/xy/abc/T/") << QStringLiteral("/private/var/folders/xy/abc/C");
    roots.applications = QStringLiteral("/Applications");
    // An entry must sit directly in a root: com.example.app passes, com.example.app/inner does
    // not. Doubled slashes and "." are tolerated, but the paths with ".." here are refused.
    // Protected cache names match in any letter case, while an installer needs its exact "Install
    // macOS" start and ".app" ending.
    const struct {
        const char* path;
        bool safe;
    } cases[] = {
        {"/Library/Caches/com.example.app", true},
        {"/Library/Caches/com.apple.iconservices.store", false},
        {"/Library/Caches/com.apple.IconServices", false},
        {"/Library/Caches/com.apple.SpOtLiGhT", false},
        {"/Library/Caches/com.apple.tcc.db", false},
        {"/Library/Caches/com.example.app/inner", false},
        {"/Library/Caches", false},
        {"/Library/Caches/../Keychains/x", false},
        {"/Library/Caches/x/..", false},
        {"/Library/Caches//./com.example.app", true},
        {"/Library/Logs/DiagnosticReports/a.crash", true},
        {"/Library/Logs/old.log", true},
        {"/private/var/log/system.log.0.gz", true},
        {"/private/var/folders/xy/abc/T/tmp.123", true},
        {"/private/var/folders/xy/abc/C/com.example", true},
        {"/private/var/folders/xy/abc/X/com.example", false},
        {"/Applications/Install macOS Sonoma.app", true},
        {"/Applications/Install macOS Sonoma.App", false},
        {"/Applications/Xcode.app", false},
        {"/Applications/Install macOS notes.txt", false},
        {"/Applications/Utilities/Install macOS Sonoma.app", false},
        {"/System/Library/Caches/x", false},
        {"/usr/local/x", false},
        {"/bin/sh", false},
        {"/binX/x", false},
        {"/sbinaries/x", false},
        {"Library/Caches/x", false},
        {"/", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemCleaner::isSafeToRemove(QString::fromUtf8(c.path), roots), c.safe) << c.path;

    // Applications is missing on purpose: its entries pass by name alone, so it must not count as
    // a root whose every entry may go.
    EXPECT_EQ(SystemCleaner::allowedRoots(roots),
              QStringList({"/Library/Caches", "/Library/Logs", "/Library/Logs/DiagnosticReports", "/private/var/log",
                           "/private/var/folders/xy/abc/T", "/private/var/folders/xy/abc/C"}));
}

// By its text the link's path would pass as a direct entry of the caches; the member form also
// looks at the disk and refuses it. The real file beside it shows that the folder itself is
// accepted.
TEST(SystemCleanerGuard, ALinkInARootFails) {
    SystemCleanerRig rig;
    const QString caches = *rig.platform.fixtureRoots.caches;
    const QString real = rig.file("Library/Caches/com.example.real");
    ASSERT_TRUE(QFile::link(rig.dir.file("home"), caches + "/com.example.link"));
    SystemCleaner cleaner(rig.services(nullptr));
    EXPECT_TRUE(cleaner.isSafeToRemove(real));
    EXPECT_FALSE(cleaner.isSafeToRemove(caches + "/com.example.link"));
}

TEST(SystemCleanerItems, EachItemTakesOnlyItsOwnKindOfEntry) {
    SystemCleanerRig rig;
    // Only the first and the hidden file may be offered: the next two have protected names, and
    // the link leads out to the home folder.
    rig.file("Library/Caches/com.example.app");
    rig.file("Library/Caches/com.apple.iconservices.store");
    rig.file("Library/Caches/com.apple.Spotlight");
    rig.file("Library/Caches/.hidden");
    QFile::link(rig.home(), rig.dir.file("Library/Caches/link"));
    rig.file("Library/Logs/DiagnosticReports/app.crash");
    rig.file("Library/Logs/install.log");
    // In this folder only rotated or compressed logs may go. A live system.log or auth.log stays,
    // and so does x.log.1a, whose ending is not a plain number.
    for (const char* name : {"system.log", "system.log.0", "wifi.log.12", "kern.log.2.gz", "dpkg.log.BZ2", "old.zip",
                             "x.log.1a", "auth.log"})
        rig.file(QStringLiteral("private/var/log/") + name);
    // The limit is strict: an entry exactly seven days old stays, one of eight days goes.
    rig.file("T/eight-days", 8 * 86400.0);
    rig.file("T/six-days", 6 * 86400.0);
    rig.file("T/seven-days", 7 * 86400.0);
    rig.file("C/com.example.cache", 30 * 86400.0);
    rig.folder("Applications/Install macOS Sonoma.app");
    rig.folder("Applications/Pages.app");
    rig.file("Applications/Install macOS notes.txt");
    rig.platform.snapshots = {"2026-03-01-090000", "2026-03-01-100000", "2026-03-01-110000"};

    SystemCleaner cleaner(rig.services(nullptr));
    cleaner.scan();
    QStringList ids;
    for (const SystemCleaner::Item& item : cleaner.items()) ids << item.id;
    EXPECT_EQ(ids, QStringList({"syscache", "syslogs", "temp", "installers", "snapshots"}));

    EXPECT_EQ(names(findItem(cleaner, "syscache")->files), QStringList({".hidden", "com.example.app"}));
    // One item gathers three folders. In Library/Logs a plain install.log is taken, unlike the
    // live logs of the system log folder, and the DiagnosticReports folder inside it is not listed
    // as an entry of its own.
    EXPECT_EQ(names(findItem(cleaner, "syslogs")->files),
              QStringList({"app.crash", "dpkg.log.BZ2", "install.log", "kern.log.2.gz", "old.zip", "system.log.0",
                           "wifi.log.12"}));
    EXPECT_EQ(names(findItem(cleaner, "temp")->files), QStringList({"com.example.cache", "eight-days"}));
    EXPECT_EQ(names(findItem(cleaner, "installers")->files), QStringList({"Install macOS Sonoma.app"}));

    // Snapshots have no files and no known size, so the count in the name is all the user gets to
    // see.
    const SystemCleaner::Item* snaps = findItem(cleaner, "snapshots");
    EXPECT_EQ(snaps->name, "Time Machine local snapshots (3)");
    EXPECT_EQ(snaps->size, 0);
    EXPECT_TRUE(snaps->files.isEmpty());
    // Nothing starts ticked, and each file needs its size at the same index in the parallel list.
    for (const SystemCleaner::Item& item : cleaner.items()) {
        EXPECT_FALSE(item.selected) << qPrintable(item.id);
        EXPECT_EQ(item.fileSizes.size(), item.files.size());
    }
    // Two files at the rig's 2,000,000 bytes each.
    EXPECT_EQ(findItem(cleaner, "temp")->size, 4000000);
}

// Taking the later date protects an entry when either date is recent: with 9 and 2 days ago the
// age is 2 days, below the seven-day limit for temporary files.
TEST(SystemCleanerItems, LastTouchedIsTheLaterDateOrNow) {
    const QDateTime now(QDate(2026, 3, 2), QTime(10, 0), QTimeZone::utc());
    const QDateTime older = now.addDays(-9), newer = now.addDays(-2);
    EXPECT_EQ(SystemCleaner::lastTouched(older, newer, now), newer);
    EXPECT_EQ(SystemCleaner::lastTouched(newer, older, now), newer);
    EXPECT_EQ(SystemCleaner::lastTouched(older, {}, now), older);
    EXPECT_EQ(SystemCleaner::lastTouched({}, older, now), older);
    EXPECT_EQ(SystemCleaner::lastTouched({}, {}, now), now) << "an undated entry counts as touched now, so it stays";
}

TEST(SystemCleanerItems, ATemporaryEntryOfAnotherUserStays) {
    if (::geteuid() != 0) GTEST_SKIP() << "handing a fixture to another user needs root";
    SystemCleanerRig rig;
    const QString mine = rig.file("T/mine", 8 * 86400.0);
    // Both files are equally old and equally large, so the owner is the only thing that can tell
    // them apart.
    const QString theirs = rig.file("T/theirs", 8 * 86400.0);
    ASSERT_EQ(::chown(QFile::encodeName(mine).constData(), 4321, 4321), 0);
    ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 4322, 4322), 0);
    SystemCleaner::Services s = rig.services(nullptr);
    // The user has to be set before the cleaner is built, since the services are moved into it.
    s.uid = 4321;
    SystemCleaner cleaner(std::move(s));
    cleaner.scan();
    ASSERT_NE(findItem(cleaner, "temp"), nullptr);
    EXPECT_EQ(findItem(cleaner, "temp")->files, QStringList({mine}));
}

TEST(SystemCleanerItems, SmallItemsAreLeftOutButSnapshotsCountWithoutSize) {
    SystemCleanerRig rig;
    // The two caches add up to 999,999 bytes, one short of the 1,000,000 an item needs, while the
    // log reaches it exactly and is listed.
    rig.files.entries[rig.file("Library/Caches/a")] = FakeFileFacts::file(500000);
    rig.files.entries[rig.file("Library/Caches/b")] = FakeFileFacts::file(499999);
    rig.files.entries[rig.file("Library/Logs/a.log")] = FakeFileFacts::file(1000000);
    SystemCleaner cleaner(rig.services(nullptr));
    cleaner.scan();
    EXPECT_EQ(findItem(cleaner, "syscache"), nullptr) << "999,999 bytes";
    ASSERT_NE(findItem(cleaner, "syslogs"), nullptr);
    EXPECT_EQ(findItem(cleaner, "syslogs")->size, 1000000);
    EXPECT_EQ(findItem(cleaner, "snapshots"), nullptr);

    // One snapshot is enough for an item, though its size of 0 would fail the limit that files
    // must meet.
    rig.platform.snapshots = {"2026-03-01-090000"};
    cleaner.scan();
    ASSERT_NE(findItem(cleaner, "snapshots"), nullptr);
    EXPECT_EQ(findItem(cleaner, "snapshots")->name, "Time Machine local snapshots (1)");
}

TEST(SystemCleanerItems, TicksSurviveARescanAndNewItemsComeUnticked) {
    SystemCleanerRig rig;
    rig.file("Library/Logs/a.log");
    SystemCleaner cleaner(rig.services(nullptr));
    cleaner.scan();
    EXPECT_FALSE(cleaner.hasSelection());
    EXPECT_EQ(cleaner.selectedBytes(), 0);
    cleaner.setSelected("syslogs", true);
    // An unknown id is ignored: the selected bytes below are those of the one log file.
    cleaner.setSelected("nothing-like-it", true);
    EXPECT_TRUE(cleaner.hasSelection());
    EXPECT_EQ(cleaner.selectedBytes(), 2000000);

    // The rescan builds the list anew with a second item, so the tick has to be carried over by id
    // and must not spread to the newcomer.
    rig.folder("Applications/Install macOS Sonoma.app");
    cleaner.scan();
    ASSERT_NE(findItem(cleaner, "installers"), nullptr);
    EXPECT_TRUE(findItem(cleaner, "syslogs")->selected);
    EXPECT_FALSE(findItem(cleaner, "installers")->selected);
    EXPECT_EQ(cleaner.items().size(), 2);
}

TEST(SystemCleanerItems, AScanWhileOneRunsIsDropped) {
    SystemCleanerRig rig;
    HeldQueues held;
    SystemCleaner cleaner(rig.services(nullptr, held.queues()));
    cleaner.scan();
    cleaner.scan();
    EXPECT_TRUE(cleaner.isScanning());
    // The second call queues nothing, and the single snapshot read after draining confirms that
    // only one scan ran.
    EXPECT_EQ(held.background.size(), 1u);
    held.drain();
    EXPECT_FALSE(cleaner.isScanning());
    EXPECT_EQ(rig.platform.snapshotReads, 1);
}

TEST(SystemCleanerItems, StatusReadsPurgeableSpaceAndFullDiskAccess) {
    SystemCleanerRig rig;
    SystemCleaner cleaner(rig.services(nullptr));
    // Purgeable space is the second figure less the first, here 7,000,000,000 - 5,000,000,000.
    // Equal figures give 0, and so does a capacity that can't be read.
    rig.platform.capacity = SystemCleanupPlatform::Capacity{5000000000, 7000000000};
    cleaner.refreshStatus();
    EXPECT_EQ(cleaner.purgeableBytes(), 2000000000);
    rig.platform.capacity = SystemCleanupPlatform::Capacity{5000000000, 5000000000};
    cleaner.refreshStatus();
    EXPECT_EQ(cleaner.purgeableBytes(), 0);
    rig.platform.capacity.reset();
    cleaner.refreshStatus();
    EXPECT_EQ(cleaner.purgeableBytes(), 0);

    EXPECT_TRUE(cleaner.probeFullDiskAccess()) << "none of the probed folders exists, as on Linux";
    // A probed folder that exists and can be read also counts as access.
    rig.folder("home/Library/Mail");
    EXPECT_TRUE(cleaner.probeFullDiskAccess());
}

TEST(SystemCleanerItems, SnapshotDatesComeFromTmutilsList) {
    FakeCommandRunner runner;
    // The heading, the blank line and the update snapshot must be skipped; a date is what stands
    // between the Time Machine prefix and ".local".
    runner.defaultResult = {0, QStringLiteral("Snapshots for disk /:\n"
                                              "com.apple.TimeMachine.2026-03-01-090112.local\n"
                                              "\n"
                                              "com.apple.TimeMachine.2026-03-01-100233.local\n"
                                              "com.apple.TimeMachine.2026-03-01-11a233.local\n"
                                              "com.apple.os.update-4F3B.local\n")};
    macos::MacSystemCleanup mac(runner, QStringLiteral("/private/var/folders/xy/abc/T/"), {});
    EXPECT_EQ(mac.localSnapshots(), QStringList({"2026-03-01-090112", "2026-03-01-100233", "2026-03-01-11a233"}));
    ASSERT_EQ(runner.calls.size(), 1u);
    EXPECT_EQ(runner.calls[0].path, "/usr/bin/tmutil");
    EXPECT_EQ(runner.calls[0].arguments, QStringList({"listlocalsnapshots", "/"}));
    // Only the T folder was passed in; its sibling C is derived from it, and the trailing slash is
    // dropped.
    EXPECT_EQ(mac.roots().temporary,
              QStringList({"/private/var/folders/xy/abc/T", "/private/var/folders/xy/abc/C"}));
}
