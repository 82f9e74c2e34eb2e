#include "platform/linux/FreedesktopTrash.h"

#include "platform/FileFacts.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavimo;

namespace {

// The home folder and the current folder of the test, put back afterwards.
class TrashHome : public ::testing::Test {
protected:
    void SetUp() override {
        oldHome_ = qgetenv("HOME");
        oldData_ = qgetenv("XDG_DATA_HOME");
        hadData_ = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        oldCurrent_ = QDir::currentPath();
        QDir().mkpath(dir.file("home"));
        QDir().mkpath(dir.file("current"));
        qputenv("HOME", QFile::encodeName(dir.file("home")));
        qunsetenv("XDG_DATA_HOME");
        QDir::setCurrent(dir.file("current"));
    }
    void TearDown() override {
        QDir::setCurrent(oldCurrent_);
        qputenv("HOME", oldHome_);
        if (hadData_) qputenv("XDG_DATA_HOME", oldData_);
    }

    test::TempDir dir;
    // No mounted volume: the machine's own Trash folders stay out of the tests.
    FreedesktopTrash trash{FileFacts::system(), dir.file("no-mount-table")};

private:
    QByteArray oldHome_, oldData_;
    bool hadData_ = false;
    QString oldCurrent_;
};

} // namespace

TEST_F(TrashHome, MovesIntoTheHomeTrashWhenTheDataFolderIsMissing) {
    const QString trashFolder = dir.file("home/.local/share/Trash");
    EXPECT_EQ(trash.location(), trashFolder);
    EXPECT_EQ(trash.measure(), 0) << "no Trash yet is an empty Trash";

    const QString doc = dir.write("home/Documents/report.txt", QByteArray(6000, 'r'));
    const QString folder = dir.write("home/Documents/old/a.txt", "a");
    ASSERT_TRUE(trash.moveToTrash(doc));
    ASSERT_TRUE(trash.moveToTrash(QFileInfo(folder).path()));

    EXPECT_FALSE(QFileInfo::exists(doc));
    EXPECT_TRUE(QFileInfo::exists(trashFolder + "/files/report.txt"));
    EXPECT_TRUE(QFileInfo::exists(trashFolder + "/files/old/a.txt"));
    EXPECT_TRUE(QFileInfo::exists(trashFolder + "/info/report.txt.trashinfo"));
    EXPECT_TRUE(QFileInfo::exists(trashFolder + "/info/old.trashinfo"));
    EXPECT_EQ(QFileInfo(trashFolder).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0) << "private";
    EXPECT_TRUE(QDir(dir.file("current")).isEmpty()) << "nothing lands in the current folder";
    EXPECT_EQ(trash.measure(), folderAllocatedSize(trashFolder));
    EXPECT_GE(*trash.measure(), 6000);

    QString error;
    EXPECT_FALSE(trash.moveToTrash(dir.file("home/Documents/gone.txt"), &error));
    EXPECT_EQ(error, QStringLiteral("No such file or directory"));
}

TEST_F(TrashHome, ATrashThatCannotBeListedMeasuresNone) {
    dir.write("home/.local/share/Trash", "not a folder");
    EXPECT_EQ(trash.measure(), std::nullopt);
    EXPECT_FALSE(trash.moveToTrash(dir.write("home/x.txt", "x")));
    EXPECT_TRUE(QFileInfo::exists(dir.file("home/x.txt")));
}

namespace {

QStringList entriesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

TEST_F(TrashHome, EmptyingRemovesEverythingAndFollowsNoLink) {
    const QString trashFolder = dir.file("home/.local/share/Trash");
    const QString outside = dir.write("home/Projects/keep/kept.txt", "kept");
    dir.write("home/.local/share/Trash/files/report.txt", "r");
    dir.write("home/.local/share/Trash/files/old/deep/a.txt", "a");
    dir.write("home/.local/share/Trash/info/report.txt.trashinfo", "[Trash Info]");
    dir.write("home/.local/share/Trash/expunged/left/b", "b");
    ASSERT_TRUE(QFile::link(QFileInfo(outside).path(), trashFolder + "/files/link"));
    ASSERT_TRUE(QFile::link(outside, trashFolder + "/files/old/file-link"));
    // A tree the user made read-only, as module caches are.
    const QString locked = dir.write("home/.local/share/Trash/files/mod/cache/v1/x.go", "x");
    QFile::setPermissions(QFileInfo(locked).path(), QFile::ReadOwner | QFile::ExeOwner);
    QFile::setPermissions(dir.file("home/.local/share/Trash/files/mod"), QFile::ExeOwner);

    EXPECT_EQ(trash.empty(), std::nullopt);
    for (const char* part : {"files", "info", "expunged"}) {
        EXPECT_TRUE(QFileInfo(trashFolder + "/" + part).isDir()) << part << " stays";
        EXPECT_EQ(entriesIn(trashFolder + "/" + part), QStringList()) << part;
    }
    EXPECT_EQ(entriesIn(QFileInfo(outside).path()), QStringList{"kept.txt"}) << "the link's target is untouched";
    EXPECT_EQ(trash.measure(), folderAllocatedSize(trashFolder));
    EXPECT_EQ(trash.empty(), std::nullopt) << "an empty Trash empties again";
}

TEST_F(TrashHome, EmptyingWithoutATrashIsDone) { EXPECT_EQ(trash.empty(), std::nullopt); }

TEST_F(TrashHome, EmptyingReportsTheFirstFailureAndGoesOn) {
    dir.write("home/.local/share/Trash/files", "a file where the folder belongs");
    dir.write("home/.local/share/Trash/info/x.trashinfo", "[Trash Info]");
    EXPECT_EQ(trash.empty(), QStringLiteral("Not a directory"));
    EXPECT_EQ(entriesIn(dir.file("home/.local/share/Trash/info")), QStringList()) << "the rest is emptied";
}

TEST_F(TrashHome, EmptiesTheUsersTrashOnEachMountedVolume) {
    const QString uid = QString::number(::getuid());
    const QString volume = dir.file("media/USB Stick");
    dir.write("media/USB Stick/.Trash-" + uid + "/files/a.mov", "a");
    dir.write("media/USB Stick/.Trash/" + uid + "/files/b.mov", "b");
    ::chmod(QFile::encodeName(volume + "/.Trash").constData(), 01777);
    const QString other = dir.file("media/Other");
    const QString unsafe = dir.write("media/Other/.Trash/" + uid + "/files/c.mov", "c");
    QByteArray escaped = QFile::encodeName(volume);
    escaped.replace(" ", "\\040");
    const QString table = dir.write(
        "mountinfo", "22 1 8:1 / " + escaped + " rw,nosuid - vfat /dev/sdb1 rw\n" + "23 1 8:2 / " +
                         QFile::encodeName(other) + " rw - ext4 /dev/sdc1 rw\n");

    FreedesktopTrash volumes(FileFacts::system(), table);
    EXPECT_EQ(volumes.empty(), std::nullopt);
    EXPECT_EQ(entriesIn(volume + "/.Trash-" + uid + "/files"), QStringList());
    EXPECT_EQ(entriesIn(volume + "/.Trash/" + uid + "/files"), QStringList());
    EXPECT_TRUE(QFileInfo::exists(unsafe)) << "a shared .Trash without the sticky bit is not the user's";
}

TEST(FreedesktopTrashMounts, ReadsTheMountPointsOfAMountinfoTable) {
    const QByteArray table = "25 1 0:22 / / rw - ext4 /dev/vda rw\n"
                             "26 25 0:5 / /media/al/My\\040Disk rw - vfat /dev/sdb1 rw\n"
                             "27 25 0:40 / /net rw - autofs systemd-1 rw\n"
                             "28 25 0:22 /home /home rw shared:1 - ext4 /dev/vda rw\n"
                             "29 25 0:22 / / rw - ext4 /dev/vda rw\n"
                             "garbage line\n";
    EXPECT_EQ(FreedesktopTrash::mountPoints(table), (QStringList{"/", "/media/al/My Disk", "/home"}));
}
