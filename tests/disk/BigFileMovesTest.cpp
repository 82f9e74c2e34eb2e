/*
 * Builds a small home folder with known big files, installers, copies, screenshots and caches,
 * then moves things to a fake Trash and checks that the cleaner's lists keep up. SetUp() ends with
 * a search that fills the big files, the folder totals and the leftovers. Moves come either
 * through the cleaner's own buttons or through forgetTrashed(), which is told of paths that
 * something else has moved. The fake Trash leaves the files where they are, so a test that runs
 * through a table can search again and start each case with full lists.
 */
#include "disk/CleanerHome.h"
#include "support/ImmediateQueues.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QTimeZone>
#include <functional>

using namespace tavimo;

namespace {

// Big files and leftovers found in a home folder whose sizes the test sets.
struct Moves : ::testing::Test, test::CleanerHome {
    std::unique_ptr<DiskCleaner> cleaner;
    QString dmg, zip, film, direct, library;

    void SetUp() override {
        DiskCleaner::Services s = services();
        // These queues run their work at once, so results are there when a call returns and no
        // test has to wait.
        s.queues = test::immediateQueues();
        cleaner = std::make_unique<DiskCleaner>(s);
        // Acme.dmg and ZetaTool.zip are offered as leftovers because of these two apps, which must
        // be in place before the search. Zeta Tool has a space that its archive lacks, so the
        // match does not need equal names.
        QDir().mkpath(apps.bundles[0] + "/Acme.app");
        QDir().mkpath(apps.bundles[0] + "/Zeta Tool.app");
        dmg = item("Downloads/Acme.dmg", 400'000'000);
        // Far below the 300 MB limit of the search, so it shows as a leftover but not as a big
        // file.
        zip = item("Desktop/ZetaTool.zip", 30'000'000);
        film = item("Movies/film.mov", 320'000'000);
        direct = item("direct.iso", 350'000'000);
        library = path("Pictures/P.photoslibrary");
        // Marked as a folder that is a package. It is listed as one big file with the size of what
        // lies in it, the 500 MB of db, and db itself does not appear.
        files.entries[library] = {true, 0, true};
        item("Pictures/P.photoslibrary/db", 500'000'000);
        trash.size = 42;
        cleaner->findBigFiles(300'000'000);
    }
    QStringList bigNames() const {
        QStringList out;
        for (const BigFile& f : cleaner->bigFiles()) out << QFileInfo(f.url).fileName();
        return out;
    }
    QStringList leftoverNames() const {
        QStringList out;
        // The mark folds the selection into the name, so one comparison covers both what is listed
        // and what is ticked.
        for (const Leftover& l : cleaner->leftovers()) out << QFileInfo(l.url).fileName() + (l.selected ? "✓" : "");
        return out;
    }
    QStringList totals() const {
        QStringList out;
        for (const FolderTotal& t : cleaner->folderTotals()) out << t.name + " " + QString::number(t.count);
        return out;
    }
    const BigFile& big(const QString& url) const {
        for (const BigFile& f : cleaner->bigFiles())
            if (f.url == url) return f;
        // There is no entry a reference could point to, so a wrong path ends the test here.
        throw std::runtime_error("no such big file");
    }
};

TEST_F(Moves, OneBigFile) {
    // Largest first: 500, 400, 350 and 320 MB.
    ASSERT_EQ(bigNames(), QStringList({"P.photoslibrary", "Acme.dmg", "direct.iso", "film.mov"}));
    ASSERT_EQ(leftoverNames(), QStringList({"Acme.dmg", "ZetaTool.zip"}));

    cleaner->trashBigFile(big(library));
    cleaner->trashBigFile(big(direct));
    EXPECT_EQ(trash.moved, QStringList()) << "a library package and a path the guard refuses stay";
    EXPECT_EQ(cleaner->message(), std::nullopt) << "silently";

    // A refusal by the Trash differs from one by the guard: it is reported with its reason, and
    // the file stays listed.
    trash.refuse = {film};
    cleaner->trashBigFile(big(film));
    EXPECT_EQ(cleaner->message(), QStringLiteral("Couldn't move film.mov to the Trash: Permission denied"));
    EXPECT_EQ(bigNames().size(), 4);

    cleaner->trashBigFile(big(dmg));
    EXPECT_EQ(trash.moved, QStringList{dmg});
    EXPECT_EQ(bigNames(), QStringList({"P.photoslibrary", "direct.iso", "film.mov"}));
    EXPECT_EQ(leftoverNames(), QStringList{"ZetaTool.zip"}) << "a file in both lists leaves both";
    // 400'000'000 bytes read as 400 MB, so these texts use decimal units.
    EXPECT_EQ(cleaner->message(), QStringLiteral("Moved Acme.dmg to the Trash. Empty the Trash to free 400 MB."));
    EXPECT_EQ(cleaner->trashSize(), 42);
}

TEST_F(Moves, TickedLeftovers) {
    cleaner->trashSelectedLeftovers();
    EXPECT_EQ(cleaner->message(), std::nullopt) << "nothing ticked: nothing happens";
    EXPECT_EQ(cleaner->leftoverBytes(), 430'000'000);

    cleaner->setLeftoverSelected(dmg, true);
    cleaner->setLeftoverSelected(zip, true);
    // A path that is not among the leftovers is ignored and adds nothing to the selected bytes.
    cleaner->setLeftoverSelected(path("nosuch"), true);
    EXPECT_EQ(leftoverNames(), QStringList({"Acme.dmg✓", "ZetaTool.zip✓"}));
    EXPECT_EQ(cleaner->selectedLeftoverBytes(), 430'000'000);

    // The zip fails while the dmg goes, so the message gives just the 400 MB that moved and counts
    // the failure apart.
    trash.refuse = {zip};
    cleaner->trashSelectedLeftovers();
    EXPECT_EQ(cleaner->message(),
              QStringLiteral("Moved 400 MB to the Trash (1 couldn't be moved). Empty the Trash to free the space."));
    // What could not be moved keeps its tick, which lets the second call below try it again
    // without a new selection.
    EXPECT_EQ(leftoverNames(), QStringList{"ZetaTool.zip✓"});
    EXPECT_EQ(bigNames(), QStringList({"P.photoslibrary", "direct.iso", "film.mov"})) << "gone from both lists";
    EXPECT_EQ(cleaner->trashSize(), 42);
    EXPECT_FALSE(cleaner->breakdown().isEmpty()) << "the storage is measured again";

    trash.refuse.clear();
    cleaner->trashSelectedLeftovers();
    EXPECT_EQ(cleaner->message(), QStringLiteral("Moved 30 MB to the Trash. Empty the Trash to free the space."));
    EXPECT_EQ(cleaner->leftoverBytes(), 0);
}

// However it went to the Trash, a file leaves the big files, the folder totals and the
// leftovers; a folder takes the files below it along.
TEST_F(Moves, ATrashedFileLeavesEveryListThatShowedIt) {
    // Sorted by bytes, not by count. A file directly in the home folder has no folder to be
    // counted under, so it gets a row with its own name.
    ASSERT_EQ(totals(), QStringList({"Pictures 1", "Downloads 1", "direct.iso 1", "Movies 1"}));
    const struct {
        const char* how;
        std::function<void()> move;
        QStringList big, leftovers, totals;
    } cases[] = {
        {"its row's Trash button", [&] { cleaner->trashBigFile(big(film)); },
         {"P.photoslibrary", "Acme.dmg", "direct.iso"}, {"Acme.dmg", "ZetaTool.zip"},
         {"Pictures 1", "Downloads 1", "direct.iso 1"}},
        {"the leftovers' Move button",
         [&] {
             cleaner->setLeftoverSelected(dmg, true);
             cleaner->trashSelectedLeftovers();
         },
         {"P.photoslibrary", "direct.iso", "film.mov"}, {"ZetaTool.zip"}, {"Pictures 1", "direct.iso 1", "Movies 1"}},
        {"its folder, moved by another list", [&] { cleaner->forgetTrashed({path("Movies"), path("Desktop")}); },
         {"P.photoslibrary", "Acme.dmg", "direct.iso"}, {"Acme.dmg"}, {"Pictures 1", "Downloads 1", "direct.iso 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // Brings back what the case before took out of the lists, so the cases do not depend on
        // their order.
        cleaner->findBigFiles(300'000'000);
        c.move();
        EXPECT_EQ(bigNames(), c.big);
        EXPECT_EQ(leftoverNames(), c.leftovers);
        EXPECT_EQ(totals(), c.totals);
    }
}

// More than 40 big files: the totals count them all, and lose one past the listed 40
// when it goes to the Trash through another list.
TEST_F(Moves, TheTotalsLoseAFileBeyondTheListedOnes) {
    // Forty files of 900 MB take all the listed places and push out the four from SetUp(), of
    // which the largest has 500 MB. film.mov is then counted in the totals without being in the
    // list.
    for (int i = 0; i < 40; ++i) item(QStringLiteral("Videos/v%1.mkv").arg(i), 900'000'000);
    cleaner->findBigFiles(300'000'000);
    ASSERT_EQ(cleaner->bigFiles().size(), 40);
    ASSERT_EQ(totals(), QStringList({"Videos 40", "Pictures 1", "Downloads 1", "direct.iso 1", "Movies 1"}));
    cleaner->forgetTrashed({film});
    EXPECT_EQ(totals(), QStringList({"Videos 40", "Pictures 1", "Downloads 1", "direct.iso 1"}));
}

// A file moved to the Trash, from this list or another, leaves the storage bar's slice.
TEST_F(Moves, AMoveLeavesTheStorageBar) {
    const auto media = [&] {
        for (const StorageSlice& slice : cleaner->breakdown())
            if (slice.id == "media") return slice.bytes;
        // A bar without this slice counts as 0 bytes.
        return qint64(0);
    };
    // Listed as a folder so that the measuring goes into it; a path without an entry would read as
    // `files.others`.
    files.entries[path("Movies")] = test::FakeFileFacts::folder();
    // The order matters: big() finds the film only while it is in the list from SetUp(). Either
    // move takes it out, and no new search runs between them.
    const std::pair<const char*, std::function<void()>> moves[] = {
        {"from the big files", [&] { cleaner->trashBigFile(big(film)); }},
        {"by another list", [&] { cleaner->forgetTrashed({film}); }},
    };
    for (const auto& [how, move] : moves) {
        SCOPED_TRACE(how);
        files.entries[film] = test::FakeFileFacts::file(320'000'000);
        cleaner->measureStorage();
        const qint64 before = media();
        // The film must have been counted at all, or the drop checked below would mean nothing.
        // Other files may add to the slice, hence no exact figure.
        ASSERT_GE(before, 320'000'000);
        files.entries.remove(film);  // what the move does to the disk
        move();
        EXPECT_EQ(media(), before - 320'000'000);
    }
}

} // namespace

namespace {

// "id count size" of each category.
QStringList categoryLines(const DiskCleaner& cleaner) {
    QStringList out;
    for (const CleanupCategory& c : cleaner.categories())
        out << c.id + " " + QString::number(c.items.size()) + " " + QString::number(c.size);
    return out;
}

} // namespace

// A copy is offered as a leftover of the file it copies. Once that file went to the
// Trash, from any list, its copies may be the last ones left and are no longer offered.
TEST_F(Moves, CopiesOfAMovedFileAreNoLongerOffered) {
    // Has the size of film.mov and, since item() writes the same single byte into each file, the
    // same content too.
    const QString copy = item("Backup/film copy.mov", 320'000'000);
    item("Old/film.mov", 320'000'000);
    // The earliest creation date makes the file in Movies the original and the other two its
    // copies.
    files.created[film] = QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc());
    const struct {
        const char* how;
        std::function<void()> move;
        QStringList leftovers;
    } cases[] = {
        {"the original, by its row's Trash button", [&] { cleaner->trashBigFile(big(film)); },
         {"Acme.dmg", "ZetaTool.zip"}},
        {"the original, by another list", [&] { cleaner->forgetTrashed({film}); }, {"Acme.dmg", "ZetaTool.zip"}},
        {"the original's folder, by another list", [&] { cleaner->forgetTrashed({path("Movies")}); },
         {"Acme.dmg", "ZetaTool.zip"}},
        {"one copy", [&] { cleaner->forgetTrashed({copy}); }, {"Acme.dmg", "film.mov", "ZetaTool.zip"}},
        {"another file", [&] { cleaner->forgetTrashed({direct}); },
         {"Acme.dmg", "film copy.mov", "film.mov", "ZetaTool.zip"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        cleaner->findBigFiles(300'000'000);
        // The copies of 320 MB sort between the dmg of 400 MB and the zip of 30 MB, which puts
        // film copy.mov at index 1 for the next check.
        ASSERT_EQ(leftoverNames(), QStringList({"Acme.dmg", "film copy.mov", "film.mov", "ZetaTool.zip"}));
        ASSERT_EQ(cleaner->leftovers()[1].reason, "Copy of film.mov in ~/Movies");
        c.move();
        EXPECT_EQ(leftoverNames(), c.leftovers);
    }
}

// What another list moved leaves the cleanup category that held it; a category item
// that lost part of itself is measured again.
TEST_F(Moves, ACategoryLosesWhatAnotherListMoved) {
    const QString shot1 = "Desktop/Screenshot 2024-01-01 at 10.00.00.png";
    const QString shot2 = "Desktop/Screenshot 2024-01-02 at 10.00.00.png";
    const QString blob = "Library/Caches/com.example.app/blob";
    // Deletes first and tells the cleaner last: forgetTrashed() measures an item that lost a part
    // again and has to find the new state.
    const auto remove = [&](const QString& relative) {
        // What the Trash does to the file itself.
        QDir(path(relative)).removeRecursively();
        QFile::remove(path(relative));
        // The added slash spares a neighbour whose name merely starts the same. keys() returns a
        // copy, so entries can be removed during the loop.
        for (const QString& key : files.entries.keys())
            if (key == path(relative) || key.startsWith(path(relative) + "/")) files.entries.remove(key);
        cleaner->forgetTrashed({path(relative)});
    };
    const struct {
        const char* moved;
        QStringList categories;
    } cases[] = {
        {"Desktop/Screenshot 2024-01-01 at 10.00.00.png", {"caches 1 5000000", "screenshots 1 3000000"}},
        {"Desktop", {"caches 1 5000000"}},
        {"Library/Caches/com.example.app/blob", {"caches 1 1000000", "screenshots 2 5000000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moved);
        // Written anew for each case, because remove() really deletes them.
        item(shot1, 2'000'000);
        item(shot2, 3'000'000);
        item(blob, 4'000'000);
        item("Library/Caches/com.example.app/keep", 1'000'000);
        // This folder is the one item of the caches, with 4 MB and 1 MB in it. Without blob it
        // stays at 1 MB, whereas losing Desktop empties the screenshots and the category itself
        // goes.
        files.entries[path("Library/Caches/com.example.app")] = {true, 0, false};
        cleaner->scan();
        ASSERT_EQ(categoryLines(*cleaner), QStringList({"caches 1 5000000", "screenshots 2 5000000"}));
        remove(c.moved);
        EXPECT_EQ(categoryLines(*cleaner), c.categories);
    }
}
