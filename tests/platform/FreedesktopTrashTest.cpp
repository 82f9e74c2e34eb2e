/*
 * Checks moving files to the Trash, measuring it and emptying it, with real files under a
 * temporary home. A move leaves two things that must agree: the entry under files and a record
 * under info that holds the percent-encoded original path and the deletion time. The tests read
 * both back directly and, where trash-cli is installed, let its tools list and restore the entry.
 * Mounted volumes are imitated by folders named in a mount table that the test writes, so no real
 * mount is needed.
 */
#include "platform/linux/FreedesktopTrash.h"

#include "platform/FileFacts.h"
#include "platform/FolderReader.h"
#include "platform/PathBytes.h"
#include "platform/RandomBytes.h"
#include "platform/linux/LinuxSystemCleanup.h"
#include "support/ChildTestRun.h"
#include "support/TempDir.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavimo;

namespace {

// The home folder of the test, put back afterwards.
class TrashHome : public ::testing::Test {
protected:
    // With XDG_DATA_HOME unset, the data folder falls back to .local/share under HOME, which is
    // where the tests expect the Trash. The trash member is built before SetUp runs, so these
    // tests pass only if the environment is read on use rather than in its constructor.
    void SetUp() override {
        oldHome_ = qgetenv("HOME");
        oldData_ = qgetenv("XDG_DATA_HOME");
        // qgetenv gives an empty array both for an unset and for an empty variable, so this flag
        // is what tells TearDown whether to put it back.
        hadData_ = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        QDir().mkpath(dir.file("home"));
        qputenv("HOME", QFile::encodeName(dir.file("home")));
        qunsetenv("XDG_DATA_HOME");
    }
    void TearDown() override {
        qputenv("HOME", oldHome_);
        if (hadData_) qputenv("XDG_DATA_HOME", oldData_);
    }

    // Must stay declared before trash, whose initializer asks it for a path.
    test::TempDir dir;
    // No mounted volume: the machine's own Trash folders stay out of the tests.
    FreedesktopTrash trash{FileFacts::system(), dir.file("no-mount-table")};

private:
    QByteArray oldHome_, oldData_;
    bool hadData_ = false;
};

} // namespace

TEST_F(TrashHome, MovesIntoTheHomeTrashWhenTheDataFolderIsMissing) {
    // The moves run in a child test program started in a folder of this test's own,
    // which they must leave empty.
    if (!test::inChildTestRun()) {
        // The parent run ends in this branch. The child runs the same test body with its own
        // fixture and temporary home, and skips the branch.
        const QString current = dir.file("current");
        ASSERT_TRUE(QDir().mkpath(current));
        test::runInChildTest({}, current);
        EXPECT_TRUE(QDir(current).isEmpty()) << "nothing lands in the current folder";
        return;
    }
    const QString trashFolder = dir.file("home/.local/share/Trash");
    EXPECT_EQ(trash.location(), trashFolder);
    EXPECT_EQ(trash.measure(), 0) << "no Trash yet is an empty Trash";

    const QString doc = dir.write("home/Documents/report.txt", QByteArray(6000, 'r'));
    const QString folder = dir.write("home/Documents/old/a.txt", "a");
    ASSERT_TRUE(trash.moveToTrash(doc));
    // The variable folder holds the path of a.txt, so path() is what names the folder old that
    // gets moved.
    ASSERT_TRUE(trash.moveToTrash(QFileInfo(folder).path()));

    EXPECT_FALSE(QFileInfo::exists(doc));
    EXPECT_TRUE(QFileInfo::exists(trashFolder + "/files/report.txt"));
    EXPECT_TRUE(QFileInfo::exists(trashFolder + "/files/old/a.txt"));
    EXPECT_TRUE(QFileInfo::exists(trashFolder + "/info/report.txt.trashinfo"));
    EXPECT_TRUE(QFileInfo::exists(trashFolder + "/info/old.trashinfo"));
    EXPECT_EQ(QFileInfo(trashFolder).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0) << "private";
    // The measure covers the whole Trash folder, records included, not just what lies under files.
    EXPECT_EQ(trash.measure(), folderAllocatedSize(trashFolder));
    EXPECT_GE(*trash.measure(), 6000);

    QString error;
    EXPECT_FALSE(trash.moveToTrash(dir.file("home/Documents/gone.txt"), &error));
    // This is the system's own text for ENOENT, passed on unchanged.
    EXPECT_EQ(error, QStringLiteral("No such file or directory"));
}

TEST_F(TrashHome, ATrashThatCannotBeListedMeasuresNone) {
    // A plain file sits where the Trash folder belongs. Unlike a missing Trash, which measures 0,
    // this gives no value, and a refused move must leave its source in place.
    dir.write("home/.local/share/Trash", "not a folder");
    EXPECT_EQ(trash.measure(), std::nullopt);
    EXPECT_FALSE(trash.moveToTrash(dir.write("home/x.txt", "x")));
    EXPECT_TRUE(QFileInfo::exists(dir.file("home/x.txt")));
}

namespace {

// Hidden names and system entries such as dangling links are included, so an empty list means that
// the folder really holds nothing.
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
    // One link to a folder and one to a file, at different depths: emptying has to remove the
    // links themselves and leave kept.txt alone.
    ASSERT_TRUE(QFile::link(QFileInfo(outside).path(), trashFolder + "/files/link"));
    ASSERT_TRUE(QFile::link(outside, trashFolder + "/files/old/file-link"));
    // A tree the user made read-only, as module caches are.
    const QString locked = dir.write("home/.local/share/Trash/files/mod/cache/v1/x.go", "x");
    // Without write permission on v1, x.go cannot be unlinked. mod, below, may be passed through
    // but not listed. Emptying therefore has to give the owner those rights back before it can
    // remove the tree.
    QFile::setPermissions(QFileInfo(locked).path(), QFile::ReadOwner | QFile::ExeOwner);
    QFile::setPermissions(dir.file("home/.local/share/Trash/files/mod"), QFile::ExeOwner);

    // No value means success here; a failure comes back as its error text.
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
    // Opening files as a folder fails first and gives the reported text, yet info is still worked
    // through afterwards.
    EXPECT_EQ(trash.empty(), QStringLiteral("Not a directory"));
    EXPECT_EQ(entriesIn(dir.file("home/.local/share/Trash/info")), QStringList()) << "the rest is emptied";
}

TEST_F(TrashHome, EmptiesTheUsersTrashOnEachMountedVolume) {
    const QString uid = QString::number(::getuid());
    const QString volume = dir.file("media/USB Stick");
    // A volume can hold the user's Trash in two forms, .Trash-uid at its top or a uid folder
    // inside a shared .Trash. This volume has both, and both must be emptied.
    dir.write("media/USB Stick/.Trash-" + uid + "/files/a.mov", "a");
    dir.write("media/USB Stick/.Trash/" + uid + "/files/b.mov", "b");
    ::chmod(QFile::encodeName(volume + "/.Trash").constData(), 01777);
    const QString other = dir.file("media/Other");
    const QString unsafe = dir.write("media/Other/.Trash/" + uid + "/files/c.mov", "c");
    // A mount table writes a space as the octal escape \040, since spaces separate its fields.
    QByteArray escaped = QFile::encodeName(volume);
    escaped.replace(" ", "\\040");
    const QString table = dir.write(
        "mountinfo", "22 1 8:1 / " + escaped + " rw,nosuid - vfat /dev/sdb1 rw\n" + "23 1 8:2 / " +
                         QFile::encodeName(other) + " rw - ext4 /dev/sdc1 rw\n");

    // The table lists both volumes, so Other is really considered and its c.mov survives only
    // because its .Trash lacks the sticky bit.
    FreedesktopTrash volumes(FileFacts::system(), table);
    EXPECT_EQ(volumes.empty(), std::nullopt);
    EXPECT_EQ(entriesIn(volume + "/.Trash-" + uid + "/files"), QStringList());
    EXPECT_EQ(entriesIn(volume + "/.Trash/" + uid + "/files"), QStringList());
    EXPECT_TRUE(QFileInfo::exists(unsafe)) << "a shared .Trash without the sticky bit is not the user's";
}

TEST(FreedesktopTrashMounts, ReadsTheMountPointsOfAMountinfoTable) {
    // Seven lines give three mount points. The autofs line, the repeated root, the relative path
    // and the malformed line drop out; the /home line has an optional field before the dash, so
    // the type is not at a fixed position.
    const QByteArray table = "25 1 0:22 / / rw - ext4 /dev/vda rw\n"
                             "26 25 0:5 / /media/al/My\\040Disk rw - vfat /dev/sdb1 rw\n"
                             "27 25 0:40 / /net rw - autofs systemd-1 rw\n"
                             "28 25 0:22 /home /home rw shared:1 - ext4 /dev/vda rw\n"
                             "29 25 0:22 / / rw - ext4 /dev/vda rw\n"
                             // Its Trash folders would be looked for under the working folder.
                             "30 25 0:23 / relative rw - ext4 /dev/vdb rw\n"
                             "garbage line\n";
    EXPECT_EQ(FreedesktopTrash::mountPoints(table), (QStringList{"/", "/media/al/My Disk", "/home"}));
}

namespace {

QByteArray contentsOf(const QString& path) {
    QFile f(path);
    // The marker text keeps a file that cannot be opened apart from an empty one in comparisons.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

QByteArray randomBytes(int size) {
    QByteArray bytes(size, Qt::Uninitialized);
    fillRandom(bytes.data(), std::size_t(bytes.size()));
    return bytes;
}

// The lines of a record, by key.
QHash<QString, QString> recordOf(const QString& info) {
    QHash<QString, QString> keys;
    const QStringList lines = QString::fromUtf8(contentsOf(info)).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.value(0), "[Trash Info]") << info.toStdString();
    // Only the first '=' separates key from value, so a value containing more of them stays whole.
    // A repeated key would keep its last value.
    for (const QString& line : lines.mid(1)) keys.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
    return keys;
}

// Runs one of trash-cli's tools with the test's home; none when it is not installed.
std::optional<QString> trashCli(const QString& tool, const QString& home, const QString& folder = QString(),
                                const QByteArray& input = QByteArray()) {
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) return std::nullopt;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only the tool's environment is set here, so that it looks at the same Trash as the code
    // under test.
    env.insert("HOME", home);
    env.remove("XDG_DATA_HOME");
    p.setProcessEnvironment(env);
    // trash-restore offers the entries deleted from below its working folder, so the caller passes
    // the folder the file came from.
    if (!folder.isEmpty()) p.setWorkingDirectory(folder);
    p.start(program, {});
    p.write(input);
    // Closing the input gives the tool an end of file, so a prompt nobody answers does not hold it
    // until the timeout.
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(30'000)) << tool.toStdString();
    // Both streams are joined, so an error message from the tool shows up in the failing test's
    // output.
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

} // namespace

TEST_F(TrashHome, ANameWithEscapesIsRecordedEscapedListedAndPutBackUnderItsOwnName) {
    const QString trashFolder = dir.file("home/.local/share/Trash");
    // Each moved and put back on its own, so the restore tool offers one entry.
    for (const char* raw : {"x%20y.txt", "50% off & more #1.txt", "na\u00efve \u00fc%C3%BC.bin", "plain.txt"}) {
        const QString name = QString::fromUtf8(raw);
        const QByteArray bytes = randomBytes(70'000);
        const QString folder = dir.file("home/Documents");
        const QString file = dir.write("home/Documents/" + name, bytes);
        // The temporary folder may itself be reached through a link, and the record is expected to
        // hold the resolved path.
        const QString original = QFileInfo(folder).canonicalFilePath() + "/" + name;
        // DeletionDate has whole seconds: a move at 12:00:05.4 is recorded as 12:00:05, which
        // would lie before a start taken at 12:00:05.3. The second taken off covers that.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

        QString error;
        ASSERT_TRUE(trash.moveToTrash(file, &error)) << raw << " " << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(file)) << raw;
        EXPECT_EQ(contentsOf(trashFolder + "/files/" + name), bytes) << raw;
        const QHash<QString, QString> record = recordOf(trashFolder + "/info/" + name + ".trashinfo");
        // Decoding once must give the original back. For x%20y.txt that requires x%2520y.txt in
        // the record; an unescaped percent sign would decode to a space.
        EXPECT_EQ(QString::fromUtf8(QByteArray::fromPercentEncoding(record.value("Path").toLatin1())), original) << raw;
        // Rejects a bare space, '#' or '&', and a percent sign that is not followed by two
        // uppercase hex digits.
        EXPECT_FALSE(record.value("Path").contains(QRegularExpression("[ #&]|%(?![0-9A-F]{2})"))) << raw;
        const QDateTime deleted = QDateTime::fromString(record.value("DeletionDate"), Qt::ISODate);
        EXPECT_TRUE(deleted.isValid() && deleted >= before && deleted <= QDateTime::currentDateTime()) << raw;
        EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$")
                        .match(record.value("DeletionDate"))
                        .hasMatch())
            << "local time, no zone: " << record.value("DeletionDate").toStdString();

        const std::optional<QString> listed = trashCli("trash-list", dir.file("home"));
        // Without trash-cli the checks on the files and the record still count; just the listing
        // and restoring are left out.
        if (!listed) continue;
        const QStringList lines = listed->split(u'\n');
        EXPECT_TRUE(std::any_of(lines.cbegin(), lines.cend(), [&](const QString& l) { return l.endsWith(" " + original); }))
            << "trash-list shows the name as it was: " << listed->toStdString();
        // The answer 0 picks the first entry offered, which is the only one because each round
        // restores its file before the next begins.
        const std::optional<QString> restored = trashCli("trash-restore", dir.file("home"), folder, "0\n");
        EXPECT_EQ(contentsOf(file), bytes) << raw << " put back by trash-restore: " << restored->toStdString();
        EXPECT_EQ(entriesIn(trashFolder + "/files"), QStringList()) << raw;
        EXPECT_EQ(entriesIn(trashFolder + "/info"), QStringList()) << raw;
    }
}

// Names from old archives are often Latin-1: the file, and one inside a folder so
// named, are found by a listing, moved by their own bytes and recorded with those
// bytes percent-encoded, as the Trash standard asks, not with "�" in their place.
TEST_F(TrashHome, ANameThatIsNotUtf8IsMovedAndRecordedByItsBytes) {
    const QByteArray trashFolder = QFile::encodeName(dir.file("home/.local/share/Trash"));
    const QByteArray home = QFile::encodeName(QFileInfo(dir.file("home")).canonicalFilePath());
    const struct {
        QByteArray folder, name, record;
    } cases[] = {
        {"Documents", "caf\xe9.txt", "/Documents/caf%E9.txt"},
        {"Old \xff", "r\xe9sum\xe9 #2.doc", "/Old%20%FF/r%E9sum%E9%20%232.doc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record.toStdString());
        const QByteArray bytes = randomBytes(5'000);
        ASSERT_TRUE(dir.writeBytes("home/" + c.folder + "/" + c.name, bytes));
        QString folder;
        ASSERT_TRUE(FolderReader::system().list(dir.file("home"), [&](const FolderReader::Entry& e) {
            // The folder is matched by its bytes, and the name from the listing is then used as it
            // came. Decoding the bytes as UTF-8 would lose the invalid one and name nothing on
            // disk.
            if (pathBytes(e.name) == c.folder) folder = dir.file("home/" + e.name);
            return true;
        }));
        QString file;
        FolderReader::system().list(folder, [&](const FolderReader::Entry& e) {
            // The folder holds one file, so the last entry seen is the one wanted.
            file = folder + "/" + e.name;
            return true;
        });
        ASSERT_FALSE(file.isEmpty()) << "found by listing its folder";

        QString error;
        ASSERT_TRUE(trash.moveToTrash(file, &error)) << error.toStdString();
        struct stat st {};
        EXPECT_NE(::lstat(dir.bytesOf("home/" + c.folder + "/" + c.name).constData(), &st), 0) << "gone from its folder";
        QFile entry;
        // open takes the raw bytes as they are, so this check does not depend on how Qt encodes
        // file names.
        const int fd = ::open(QByteArray(trashFolder + "/files/" + c.name).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0) << "in the Trash under its own bytes";
        // AutoCloseHandle passes the descriptor to the QFile, which closes it.
        ASSERT_TRUE(entry.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
        EXPECT_EQ(entry.readAll(), bytes);
        QFile info;
        const int infoFd = ::open(QByteArray(trashFolder + "/info/" + c.name + ".trashinfo").constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(infoFd, 0) << "its record is named after it";
        ASSERT_TRUE(info.open(infoFd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
        const QList<QByteArray> lines = info.readAll().split('\n');
        ASSERT_GE(lines.size(), 2);
        // The slash is exempt from encoding, so the path keeps its separators while the bytes
        // around them are escaped.
        EXPECT_EQ(lines[1], "Path=" + home.toPercentEncoding("/") + c.record);
        // mid(5) cuts off "Path=".
        EXPECT_EQ(QByteArray::fromPercentEncoding(lines[1].mid(5)), home + "/" + c.folder + "/" + c.name);
    }
}

TEST_F(TrashHome, CollidingNamesGetFreeOnesAndARecordWithoutItsEntryKeepsItsName) {
    const QString trashFolder = dir.file("home/.local/share/Trash");
    const QString first = dir.write("home/A/report.txt", "first");
    const QString second = dir.write("home/B/report.txt", "second");
    ASSERT_TRUE(trash.moveToTrash(first));
    ASSERT_TRUE(trash.moveToTrash(second));
    // A record left by a mover that stopped before its rename: that name stays taken.
    dir.write("home/.local/share/Trash/info/old.txt.trashinfo", "[Trash Info]\nPath=/elsewhere/old.txt\n");
    // files/old.txt is free, but its record name is taken, so the entry becomes "old.txt 2".
    // Reusing the name would overwrite the record of another file.
    ASSERT_TRUE(trash.moveToTrash(dir.write("home/A/old.txt", "old")));
    // Where the system cleanup's folders go too: one writer, one way of naming.
    LinuxSystemCleanup::Places places;
    places.trash = trashFolder;
    LinuxSystemCleanup cleanup(places);
    // This reserves a name without moving anything: it must skip the two report.txt entries
    // already there and come back with "report.txt 3".
    const auto destination = cleanup.prepareDestination(dir.file("home"), "report.txt", QDateTime::currentDateTime());
    ASSERT_TRUE(destination);

    // The number follows the whole name, extension included, and starts at 2.
    EXPECT_EQ(entriesIn(trashFolder + "/files"), (QStringList{"old.txt 2", "report.txt", "report.txt 2"}));
    EXPECT_EQ(contentsOf(trashFolder + "/files/report.txt 2"), "second");
    EXPECT_EQ(recordOf(trashFolder + "/info/report.txt 2.trashinfo").value("Path"),
              QFileInfo(dir.file("home/B")).canonicalFilePath().toUtf8().toPercentEncoding("/") + "/report.txt");
    EXPECT_EQ(destination->name, "report.txt 3");
    EXPECT_EQ(contentsOf(trashFolder + "/info/old.txt.trashinfo"), "[Trash Info]\nPath=/elsewhere/old.txt\n");
}

TEST_F(TrashHome, ALinkMovesItselfAndALongNameKeepsItsWholePathInTheRecord) {
    const QString trashFolder = dir.file("home/.local/share/Trash");
    const QString target = dir.write("home/keep/target.txt", "target");
    QDir().mkpath(dir.file("home/Links"));
    ASSERT_TRUE(QFile::link(target, dir.file("home/Links/link.txt")));
    ASSERT_TRUE(trash.moveToTrash(dir.file("home/Links/link.txt")));
    EXPECT_TRUE(QFileInfo(trashFolder + "/files/link.txt").isSymLink());
    EXPECT_EQ(contentsOf(target), "target") << "the link's target stays where it is";

    const QString longName = QString(250, u'\u00e9').left(120) + ".txt";  // 244 bytes of UTF-8
    const QString file = dir.write("home/Long/" + longName, "long");
    ASSERT_TRUE(trash.moveToTrash(file));
    // One record for the link and one for the long name.
    ASSERT_EQ(entriesIn(trashFolder + "/info").size(), 2);
    const QString stored = entriesIn(trashFolder + "/files").filter(QString(u'\u00e9')).value(0);
    // The record's name adds the ten bytes of ".trashinfo", so 240 makes 250, which stays within
    // the usual limit of 255 bytes for a name and leaves room for a number.
    EXPECT_LE(QFile::encodeName(stored).size(), 240);
    // The stored name must be a plain prefix of the original, so the cut may not fall inside one
    // of the two-byte letters.
    EXPECT_TRUE(longName.startsWith(stored));
    EXPECT_EQ(contentsOf(trashFolder + "/files/" + stored), "long");
    // The shortened name no longer tells the original one, so the full path has to survive in the
    // record.
    EXPECT_EQ(QByteArray::fromPercentEncoding(recordOf(trashFolder + "/info/" + stored + ".trashinfo").value("Path").toLatin1()),
              (QFileInfo(dir.file("home/Long")).canonicalFilePath() + "/" + longName).toUtf8());
}

TEST_F(TrashHome, AFileOnAnotherVolumeGoesToThatVolumesOwnTrash) {
    const QString uid = QString::number(::getuid());
    // The table has to name the resolved paths, or a file's real location would not match its
    // volume.
    const QString stick = QFileInfo(dir.path()).canonicalFilePath() + "/media/USB Stick";
    const QString shared = QFileInfo(dir.path()).canonicalFilePath() + "/media/Shared";
    const QString loose = QFileInfo(dir.path()).canonicalFilePath() + "/media/Loose";
    const QString blocked = QFileInfo(dir.path()).canonicalFilePath() + "/media/Blocked";
    QByteArray table;
    int id = 40;
    // The four folders lie in one temporary folder, so the table is what makes them separate
    // volumes, with ids 41 to 44.
    for (const QString& volume : {stick, shared, loose, blocked}) {
        QByteArray escaped = QFile::encodeName(volume);
        escaped.replace(" ", "\\040");
        ++id;
        table += QByteArray::number(id) + " 1 8:" + QByteArray::number(id) + " / " + escaped + " rw - vfat /dev/sdx rw\n";
    }
    FreedesktopTrash volumes(FileFacts::system(), dir.write("mountinfo", table));
    // A shared ".Trash" with the sticky bit is used; one without it is not.
    QDir().mkpath(shared + "/.Trash");
    ::chmod(QFile::encodeName(shared + "/.Trash").constData(), 01777);
    QDir().mkpath(loose + "/.Trash");
    ::chmod(QFile::encodeName(loose + "/.Trash").constData(), 0777);
    // A file where the volume's Trash folder belongs.
    dir.write("media/Blocked/.Trash-" + uid, "not a folder");

    // The %41 is part of the name. Recorded without escaping its percent sign, it would decode to
    // the letter A.
    const QString onStick = dir.write("media/USB Stick/Movies/a b%41.mov", "a");
    const QString onShared = dir.write("media/Shared/b.mov", "b");
    const QString onLoose = dir.write("media/Loose/c.mov", "c");
    const QString onBlocked = dir.write("media/Blocked/d.mov", "d");
    const QString atHome = dir.write("home/e.txt", "e");
    ASSERT_TRUE(volumes.moveToTrash(onStick));
    ASSERT_TRUE(volumes.moveToTrash(onShared));
    ASSERT_TRUE(volumes.moveToTrash(onLoose));
    ASSERT_TRUE(volumes.moveToTrash(atHome));
    QString error;
    // The volume's own Trash cannot be made, and the file is not sent to the home Trash instead:
    // the move fails with the reason.
    EXPECT_FALSE(volumes.moveToTrash(onBlocked, &error));
    EXPECT_EQ(error, "Not a directory");
    EXPECT_EQ(contentsOf(onBlocked), "d") << "a move that cannot be made leaves the file";

    const QString stickTrash = stick + "/.Trash-" + uid;
    EXPECT_EQ(contentsOf(stickTrash + "/files/a b%41.mov"), "a");
    // The path has no leading slash and does not name the mount point, so it still holds when the
    // volume is mounted elsewhere.
    EXPECT_EQ(recordOf(stickTrash + "/info/a b%41.mov.trashinfo").value("Path"), "Movies/a%20b%2541.mov")
        << "relative to the volume's top folder";
    EXPECT_EQ(QFileInfo(stickTrash).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0) << "private";
    EXPECT_EQ(contentsOf(shared + "/.Trash/" + uid + "/files/b.mov"), "b");
    EXPECT_EQ(recordOf(shared + "/.Trash/" + uid + "/info/b.mov.trashinfo").value("Path"), "b.mov");
    EXPECT_EQ(contentsOf(loose + "/.Trash-" + uid + "/files/c.mov"), "c");
    EXPECT_FALSE(QFileInfo::exists(loose + "/.Trash/" + uid)) << "a shared .Trash without the sticky bit is not used";
    EXPECT_EQ(contentsOf(dir.file("home/.local/share/Trash/files/e.txt")), "e") << "the home volume: the home Trash";

    // The misplaced file would make emptying report an error, so it goes first.
    QFile::remove(blocked + "/.Trash-" + uid);
    EXPECT_EQ(volumes.empty(), std::nullopt);
    EXPECT_EQ(entriesIn(stickTrash + "/files"), QStringList()) << "the volume's Trash that moves fill is emptied";
}
