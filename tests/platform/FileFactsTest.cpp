/*
 * Checks the figures taken from files on disk: the allocated size of a tree, the creation time,
 * and what a walk over visible entries reports. The size and walk tests build real trees in a
 * temporary folder and compare results with block counts read through lstat, so the expected
 * numbers fit the file system they run on. The unreadable cases pass an in-memory fake as the
 * second argument instead, which closes folders without touching permissions on disk.
 */
#include "platform/FileFacts.h"
#include "support/FakeFileFacts.h"
#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavimo;

namespace {

// st_blocks counts units of 512 bytes whatever the file system's own block size, hence the factor.
// lstat measures a symbolic link itself. If the call fails, a test failure is recorded and the
// zeroed struct makes the result 0.
std::int64_t blocksOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return std::int64_t(st.st_blocks) * 512;
}

} // namespace

TEST(FileFactsTest, AllocatedSizeCountsBlocksOfEveryFileBelow) {
    test::TempDir d;
    // With blocks of 4096 bytes, 10,000 bytes take three of them, 12,288 in all; the comparisons
    // below also hold for other block sizes.
    const QString one = d.write("tree/one.bin", QByteArray(10'000, 'x'));
    const QString hidden = d.write("tree/.hidden/deep/two.bin", QByteArray(5000, 'y'));
    d.write("tree/empty.txt", {});
    const std::int64_t oneBlocks = blocksOf(one);

    EXPECT_GE(folderAllocatedSize(one), 10'000) << "a file takes whole blocks";
    EXPECT_EQ(folderAllocatedSize(one), oneBlocks);
    EXPECT_EQ(folderAllocatedSize(d.file("tree")), oneBlocks + blocksOf(hidden))
        << "hidden entries count, folders and empty files add nothing";

    QDir().mkpath(d.file("empty"));
    EXPECT_EQ(folderAllocatedSize(d.file("empty")), 0);
    // A missing path gives 0 just like an empty folder, so this function alone does not tell the
    // two apart.
    EXPECT_EQ(folderAllocatedSize(d.file("missing")), 0);
}

TEST(FileFactsTest, AllocatedSizeCountsEachHardLinkAndFollowsNoSymbolicLink) {
    test::TempDir d;
    const QString big = d.write("outside/big.bin", QByteArray(200'000, 'z'));
    const std::int64_t bigBlocks = blocksOf(big);
    QDir().mkpath(d.file("tree"));
    ASSERT_EQ(::link(QFile::encodeName(big).constData(), QFile::encodeName(d.file("tree/a")).constData()), 0);
    ASSERT_EQ(::link(QFile::encodeName(big).constData(), QFile::encodeName(d.file("tree/b")).constData()), 0);
    ASSERT_TRUE(QFile::link(d.file("outside"), d.file("tree/linked-folder")));

    const std::int64_t linkBlocks = blocksOf(d.file("tree/linked-folder"));
    // Both names lead to one inode, yet its blocks are added once per name. The folder link adds
    // just its own blocks; had it been followed, big.bin would count a third time.
    EXPECT_EQ(folderAllocatedSize(d.file("tree")), 2 * bigBlocks + linkBlocks);
    EXPECT_EQ(folderAllocatedSize(d.file("tree/linked-folder")), linkBlocks) << "the link itself, not its folder";
}

TEST(FileFactsTest, WhatCannotBeReadCountsNothing) {
    test::FakeFileFacts files;
    // /t adds up to 4096 + 512 = 4608: the 8192 bytes of b lie behind the closed folder, while its
    // sibling /t/open still counts.
    files.entries = {{"/t", files.folder()},
                     {"/t/a", files.file(4096)},
                     {"/t/closed", files.folder()},
                     {"/t/closed/b", files.file(8192)},
                     {"/t/open", files.folder()},
                     {"/t/open/c", files.file(512)},
                     {"/shut", files.folder()},
                     {"/shut/d", files.file(512)}};
    files.closedFolders = {"/t/closed", "/shut"};

    EXPECT_EQ(folderAllocatedSize("/t", files), 4096 + 512) << "an unreadable folder is passed over";
    EXPECT_EQ(folderAllocatedSize("/shut", files), 0);
    EXPECT_EQ(folderAllocatedSize("/unreadable", files), 0);
    // Here the failure stays visible: a top folder that cannot be listed gives no value, where
    // folderAllocatedSize turns the same case into 0.
    EXPECT_EQ(allocatedSizeBelow("/shut", files), std::nullopt);
    EXPECT_EQ(allocatedSizeBelow("/t/open", files), 512);
}

TEST(FileFactsTest, CreationDateIsTheBirthTimeOrNone) {
    test::TempDir d;
    const QString f = d.write("new.txt", "x");
    EXPECT_EQ(FileFacts::system().creationDate(d.file("missing")), std::nullopt);
    const std::optional<QDateTime> born = FileFacts::system().creationDate(f);
    // Having no birth time is a valid answer, so only a date that is present gets compared with
    // the clock.
    if (!born) GTEST_SKIP() << "this file system keeps no creation times";
    EXPECT_LE(std::abs(born->secsTo(QDateTime::currentDateTimeUtc())), 60);
}

TEST(FileFactsTest, WalkVisibleSkipsHiddenEntriesAndEntersOnlyWhatItIsAskedTo) {
    test::TempDir d;
    const QString file = d.write("home/Movies/clip.mov", QByteArray(10'000, 'x'));
    // Blocks given beyond the end, as a preallocating writer gives them: the length stays.
    const QString preallocated = d.write("home/Movies/prealloc.mov", QByteArray(10'000, 'x'));
    const int fd = ::open(QFile::encodeName(preallocated).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Not every file system supports this call, so its result is kept and the block check further
    // down runs only when it worked.
    const bool preallocates = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, 1 << 20) == 0;
    ::close(fd);
    d.write("home/.cache/deep/x", "x");
    d.write("home/Movies/.thumb", "t");
    d.write("home/Skip/inside", "i");
    d.write("home/Pictures/Trip.PhotosLibrary/db", "d");
    d.write("home/Projects/my.app/Contents/bin", "b");
    d.write("home/Projects/notes.pages.txt", "n");
    QDir().mkpath(d.file("home/Projects/site.keys"));
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(d.file("home/Movies/again.mov")).constData()), 0);
    ASSERT_TRUE(QFile::link(d.file("home/Movies"), d.file("home/MoviesLink")));

    QHash<QString, FileFacts::Item> seen;
    const QString home = d.file("home");
    ASSERT_TRUE(FileFacts::system().walkVisible(home, [&](const FileFacts::Item& item) {
        // Keys are paths relative to home, without the slash. The return value decides whether a
        // folder is entered: Skip itself is reported, but Skip/inside never is.
        seen.insert(item.path.mid(home.size() + 1), item);
        return !item.path.endsWith("/Skip");
    }));
    QStringList paths = seen.keys();
    paths.sort();
    // The sort goes by character code, and '/' comes before 'L', so the contents of Movies precede
    // MoviesLink.
    EXPECT_EQ(paths, QStringList({"Movies", "Movies/again.mov", "Movies/clip.mov", "Movies/prealloc.mov", "MoviesLink",
                                  "Pictures",
                                  "Pictures/Trip.PhotosLibrary", "Pictures/Trip.PhotosLibrary/db", "Projects",
                                  "Projects/my.app", "Projects/my.app/Contents", "Projects/my.app/Contents/bin",
                                  "Projects/notes.pages.txt", "Projects/site.keys", "Skip"}))
        << "packages are entered when asked; the link is not followed";

    // operator[] inserts a default Item for a missing key, so the path list above is what proves
    // that these entries were really seen.
    const FileFacts::Item clip = seen["Movies/clip.mov"];
    EXPECT_TRUE(clip.isRegularFile);
    EXPECT_EQ(clip.entry.allocatedBytes, blocksOf(file));
    EXPECT_EQ(clip.length, 10'000);
    const FileFacts::Item more = seen["Movies/prealloc.mov"];
    EXPECT_EQ(more.length, 10'000) << "equal content, equal length";
    if (preallocates) {
        EXPECT_GE(more.entry.allocatedBytes, 1 << 20) << "whatever blocks it was given";
    }
    EXPECT_EQ(clip.inode, seen["Movies/again.mov"].inode) << "a hard link is the same file";
    EXPECT_EQ(clip.device, seen["Movies/again.mov"].device);
    EXPECT_FALSE(seen["MoviesLink"].isRegularFile);
    EXPECT_FALSE(seen["MoviesLink"].entry.isFolder);
    EXPECT_TRUE(seen["Movies"].entry.isFolder);
    // The end of the name matters: notes.pages.txt merely contains a package-like part, and
    // site.keys is a folder with an extension that does not make it a package.
    const struct {
        const char* path;
        bool package;
    } packages[] = {{"Movies", false},
                    {"Pictures/Trip.PhotosLibrary", true},
                    {"Projects/my.app", true},
                    {"Projects/notes.pages.txt", false},
                    {"Projects/site.keys", false}};
    for (const auto& p : packages) EXPECT_EQ(seen[p.path].entry.isPackage, p.package) << p.path;
    EXPECT_EQ(FileFacts::system().entry(d.file("home/Projects/my.app"))->isPackage, true);
    EXPECT_FALSE(FileFacts::system().walkVisible(d.file("missing"), [](const FileFacts::Item&) { return true; }));
}
