/*
 * Runs DiskCleaner's home search on files that really take up space, and checks what is found,
 * counted, cut off and published. Some tests call searchHome() and get the result directly. Others
 * start findBigFiles(), whose background work and main-thread updates wait in HeldQueues until the
 * test runs them. The last test goes on to move a duplicate to the Trash.
 */
#include "disk/CleanerHome.h"
#include "platform/ByteCountFormatter.h"
#include "platform/PathBytes.h"
#include "platform/Trash.h"
#include "support/DataFolder.h"
#include "support/HeldQueues.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavimo;

namespace {

// A home folder on the real disk; sizes are what the file system allocates, so big
// files are made with fallocate (a sparse file allocates nothing).
struct HomeSearch : ::testing::Test, test::CleanerHome {
    // Declared before cleaner and so destroyed after it, since the cleaner's queues point back to
    // this object.
    test::HeldQueues held;
    std::unique_ptr<DiskCleaner> cleaner;

    void SetUp() override {
        DiskCleaner::Services s = services();
        s.files = nullptr;
        s.queues = held.queues();
        // The Trash lies inside the home folder, so the walk would meet it and has to leave it
        // out.
        trash.where = path("Data/Trash");
        cleaner = std::make_unique<DiskCleaner>(s);
    }
    QString allocated(const QString& relative, qint64 bytes) {
        const QString f = file(relative);
        // There is no O_CREAT, so file() must already have created the file.
        const int fd = ::open(QFile::encodeName(f).constData(), O_WRONLY);
        // posix_fallocate returns the error number itself and does not set errno.
        EXPECT_EQ(::posix_fallocate(fd, 0, bytes), 0) << relative.toStdString();
        ::close(fd);
        return f;
    }
    QStringList names(const QList<BigFile>& files) const {
        QStringList out;
        for (const BigFile& f : files) out << f.url.mid(path().size() + 1) + (f.isLibrary ? " (library)" : "");
        return out;
    }
};

constexpr qint64 kMB = 1'000'000;

TEST_F(HomeSearch, FindsBigFilesAndLibrariesWhereTheWalkGoes) {
    allocated("Movies/film.mov", 5 * kMB);
    allocated("Movies/clip.mov", 3 * kMB);
    allocated("Movies/small.mov", kMB / 2);
    allocated("Pictures/Trip.photoslibrary/originals/a.heic", 2 * kMB);
    allocated("Pictures/Trip.photoslibrary/originals/b.heic", 2 * kMB);
    allocated("Pictures/Small.photoslibrary/a.heic", kMB / 2);
    allocated("Projects/Tool.app/Contents/big.bin", 9 * kMB);  // a package, not a library: never entered
    // 4.5 MB falls between film.mov and the library of two 2 MB files, which keeps the expected
    // order clear.
    allocated("direct.iso", 9 * kMB / 2);
    allocated("Library/huge.bin", 9 * kMB);
    allocated("Library Archive/old.bin", 9 * kMB);
    allocated("Data/Trash/files/gone.bin", 9 * kMB);
    allocated(".hidden/big.bin", 9 * kMB);
    allocated("Movies/.big.bin", 9 * kMB);
    QFile sparse(file("Movies/sparse.img"));
    // Gives the file a length of 50 MB without allocating blocks, so it must not be listed as big,
    // though it still counts as checked.
    ASSERT_TRUE(sparse.resize(50 * kMB));

    const DiskCleaner::HomeSearch found = cleaner->searchHome(kMB);
    EXPECT_EQ(names(found.bigFiles),
              QStringList({"Movies/film.mov", "direct.iso", "Pictures/Trip.photoslibrary (library)",
                           "Movies/clip.mov"}));
    EXPECT_GE(found.bigFiles[2].size, 4 * kMB) << "a library counts its whole tree";
    QStringList totals;
    for (const FolderTotal& t : found.folderTotals) totals << t.name + " " + QString::number(t.count);
    EXPECT_EQ(totals, QStringList({"Movies 2", "direct.iso 1", "Pictures 1"}))
        << "a file directly in home is its own total";
    // Movies and its 4 files, Pictures and its 2 libraries, Projects and the app,
    // direct.iso and Data; Library, Library Archive, the Trash and hidden items not.
    EXPECT_EQ(found.checked, 12);
}

TEST_F(HomeSearch, PublishesTheFortyLargestAndProgressEveryTwoThousand) {
    // Each file is 8,192 bytes larger than the one before, so no two sizes tie. Big/00.bin is the
    // smallest of the 41 and the one cut from the list.
    for (int i = 0; i < 41; ++i) allocated(QString("Big/%1.bin").arg(i, 2, 10, QChar('0')), kMB + i * 8192);
    const QByteArray many = QFile::encodeName(folder("Many"));
    // These 2,059 empty files and the 41 big ones make 2,100; with the folders Big and Many that
    // is 2,102 items. The walk passes 2,000 once and never reaches 4,000, hence a single progress
    // step.
    for (int i = 0; i < 2'059; ++i) ::close(::creat(many + "/" + QByteArray::number(i), 0644));

    cleaner->findBigFiles(kMB);
    cleaner->findBigFiles(kMB);
    EXPECT_TRUE(cleaner->isFindingBigFiles());
    ASSERT_EQ(held.background.size(), 1u) << "a second search is refused";
    held.runBackground();
    ASSERT_EQ(held.main.size(), 2u) << "one progress step, then the results";
    held.runMain();
    EXPECT_EQ(cleaner->filesChecked(), 2'000);
    EXPECT_TRUE(cleaner->bigFiles().isEmpty());
    held.runMain();
    EXPECT_FALSE(cleaner->isFindingBigFiles());
    EXPECT_EQ(cleaner->filesChecked(), 2'102) << "two folders and 2,100 files";
    ASSERT_EQ(cleaner->bigFiles().size(), 40);
    EXPECT_EQ(names({cleaner->bigFiles().front(), cleaner->bigFiles().back()}), QStringList({"Big/40.bin", "Big/01.bin"}));
    ASSERT_EQ(cleaner->folderTotals().size(), 1);
    EXPECT_EQ(cleaner->folderTotals()[0].count, 41) << "totals are taken before the cut";
    EXPECT_EQ(cleaner->message(), std::nullopt);
}

TEST_F(HomeSearch, NothingBigLeavesTheMessage) {
    allocated("Movies/film.mov", 5 * kMB);
    cleaner->findBigFiles(300'000'000);
    held.drain();
    EXPECT_TRUE(cleaner->bigFiles().isEmpty());
    EXPECT_TRUE(cleaner->folderTotals().isEmpty());
    EXPECT_EQ(cleaner->message(), QStringLiteral("No files over 300 MB found."));
}

TEST_F(HomeSearch, AHomeThatCannotBeListedFindsNothing) {
    DiskCleaner::Services s = services();
    s.files = nullptr;
    s.home = dir.file("missing");
    const DiskCleaner lost(s);
    const DiskCleaner::HomeSearch found = lost.searchHome(kMB);
    EXPECT_TRUE(found.bigFiles.isEmpty());
    EXPECT_EQ(found.checked, 0);
}

// Names from old archives are often Latin-1. Two equal copies so named are found by
// the walk, read to compare them, and the newer one moved to the real Trash (a
// private one here) by its own bytes.
TEST_F(HomeSearch, CopiesNamedInBytesThatAreNotUtf8AreFoundAndMovedByThoseBytes) {
    // Has to be in place before the Trash is used, so that trashed files end up below data/ and
    // not in the user's own Trash.
    const test::DataFolder trashHere(dir.file("data"));
    // The copy in Movies is written first, which makes the one in "Old \xff" the newer. Both hold
    // only allocated zeros, so their contents are equal.
    for (const QByteArray& relative : {QByteArray("home/Movies/f\xe9te.mov"), QByteArray("home/Old \xff/f\xe9te.mov")}) {
        ASSERT_TRUE(dir.writeBytes(relative, "")) << relative.toStdString();
        const int fd = ::open(dir.bytesOf(relative).constData(), O_WRONLY | O_CLOEXEC);
        EXPECT_EQ(::posix_fallocate(fd, 0, 100 * kMB), 0);
        ::close(fd);
    }
    DiskCleaner::Services s = services();
    s.files = nullptr;
    s.trash = &Trash::system();
    s.queues = held.queues();
    DiskCleaner moving(s);
    // The copies are 100 MB each, well below this limit, and are still offered as leftovers. The
    // limit for big files does not apply to them.
    moving.findBigFiles(300 * kMB);
    held.drain();

    ASSERT_EQ(moving.leftovers().size(), 1);
    // Copied out of the list, which is empty by the time the size is needed for the message.
    const Leftover copy = moving.leftovers().front();
    EXPECT_EQ(pathBytes(copy.url), dir.bytesOf("home/Old \xff/f\xe9te.mov")) << "the newer copy, by its own bytes";
    EXPECT_EQ(copy.reason, "Copy of " + pathFromBytes("f\xe9te.mov") + " in ~/Movies");

    moving.setLeftoverSelected(copy.url, true);
    // No queue is drained between this call and the checks, so the move and its message must be
    // complete when it returns.
    moving.trashSelectedLeftovers();
    EXPECT_EQ(moving.message(), "Moved " + byteCountText(copy.size) + " to the Trash. Empty the Trash to free the space.");
    struct stat st {};
    EXPECT_NE(::lstat(dir.bytesOf("home/Old \xff/f\xe9te.mov").constData(), &st), 0);
    EXPECT_EQ(::lstat(dir.bytesOf("data/Trash/files/f\xe9te.mov").constData(), &st), 0);
    EXPECT_EQ(::lstat(dir.bytesOf("home/Movies/f\xe9te.mov").constData(), &st), 0) << "the kept copy stays";
    EXPECT_TRUE(moving.leftovers().isEmpty());
}

} // namespace
