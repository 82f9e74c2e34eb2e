#include "platform/linux/FreedesktopTrash.h"

#include "platform/FileFacts.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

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
    FreedesktopTrash trash{FileFacts::system()};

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

    EXPECT_FALSE(trash.moveToTrash(dir.file("home/Documents/gone.txt")));
}

TEST_F(TrashHome, ATrashThatCannotBeListedMeasuresNone) {
    dir.write("home/.local/share/Trash", "not a folder");
    EXPECT_EQ(trash.measure(), std::nullopt);
    EXPECT_FALSE(trash.moveToTrash(dir.write("home/x.txt", "x")));
    EXPECT_TRUE(QFileInfo::exists(dir.file("home/x.txt")));
}
