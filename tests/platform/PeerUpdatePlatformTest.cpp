/*
 * Checks how a user's mounted volumes are found and how an app folder is packed into a zip archive
 * and unpacked again. The volumes come from mountinfo text in a temporary folder. The libarchive
 * archiver makes a real round trip with a signed tree, so the signature of the copy tells whether
 * the content survived. The ditto archiver is checked by its command lines alone, through a fake
 * command runner.
 */
#include "platform/linux/LibarchiveZipArchiver.h"
#include "platform/linux/LinuxCodeSigning.h"
#include "platform/linux/MountinfoPeerVolumes.h"
#include "platform/macos/DittoZipArchiver.h"
#include "support/FakeCommandRunner.h"
#include "support/TempDir.h"
#include "support/TreeFixture.h"

#include <QFileInfo>
#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace tavimo;

TEST(PeerVolumes, MountsUnderTheUsersMediaFoldersThenMnt) {
    test::TempDir dir;
    dir.write(QStringLiteral("proc/self/mountinfo"),
              "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
              "30 22 8:33 / /mnt/backup rw - ext4 /dev/sdc1 rw\n"
              "31 22 8:17 / /media/ann/My\\040Stick rw,nosuid - vfat /dev/sdb1 rw\n"
              "32 22 0:50 / /run/media/ann/Disk rw - exfat /dev/sdd1 rw\n"
              "33 22 8:49 / /media/bob/Other rw - vfat /dev/sde1 rw\n"
              "34 22 0:51 / /media/ann rw - tmpfs tmpfs rw\n"
              "35 22 0:52 / /mnt rw - tmpfs tmpfs rw\n"
              "36 22 0:53 / /media/annette/X rw - vfat /dev/sdf1 rw\n"
              "37 30 8:33 / /mnt/backup rw - ext4 /dev/sdc1 rw\n");
    const MountinfoPeerVolumes volumes(dir.file(QStringLiteral("proc")), QStringLiteral("ann"));
    // Media folders come first, although /mnt/backup stands earlier in the text, and its second
    // mount adds no second entry. /media/ann and /mnt themselves are left out, since only mounts
    // below them count. /media/annette/X shows that the user name must match a whole folder name,
    // not just the start of one.
    EXPECT_EQ(volumes.mountPoints(),
              (QStringList{"/media/ann/My Stick", "/run/media/ann/Disk", "/mnt/backup"}));
    // With no mountinfo to read, the list is empty.
    EXPECT_EQ(MountinfoPeerVolumes(dir.file(QStringLiteral("nothing")), QStringLiteral("ann")).mountPoints(), QStringList());
}

TEST(ZipArchiver, PacksTheFolderUnderItsOwnNameAndUnpacksItTheSame) {
    test::TempDir dir;
    test::UpdateKeys keys;
    const QString tree = test::makeTree(dir.file(QStringLiteral("src/Tavimo+.app")));
    // Signed before packing, so that the unpacked copy can be verified against the same public
    // key.
    ASSERT_TRUE(test::signTree(tree, keys));
    LibarchiveZipArchiver zip;
    ASSERT_TRUE(zip.pack(tree, dir.file(QStringLiteral("out.zip"))));
    QDir().mkpath(dir.file(QStringLiteral("unpacked")));
    ASSERT_TRUE(zip.unpack(dir.file(QStringLiteral("out.zip")), dir.file(QStringLiteral("unpacked"))));
    const QString copy = dir.file(QStringLiteral("unpacked/Tavimo+.app"));
    EXPECT_TRUE(LinuxCodeSigning(keys.publicHex).verifyStrict(copy));
    // The link must come back as a link and not as a copy of its target, and the program must
    // still be executable.
    EXPECT_TRUE(QFileInfo(copy + QStringLiteral("/lib/libtavimo.so")).isSymLink());
    EXPECT_TRUE(QFileInfo(copy + QStringLiteral("/bin/tavimo")).isExecutable());

    // Only folders, files and links are packed; no half-written archive is left.
    ASSERT_EQ(::mkfifo(QFile::encodeName(tree + QStringLiteral("/pipe")).constData(), 0600), 0);
    // This tree was packed without trouble above, so the pipe alone makes the difference.
    EXPECT_FALSE(zip.pack(tree, dir.file(QStringLiteral("pipe.zip"))));
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("pipe.zip"))));
    // A single file is refused as well, and so is an empty path: pack takes a folder.
    EXPECT_FALSE(zip.pack(tree + QStringLiteral("/Info.json"), dir.file(QStringLiteral("file.zip"))));
    EXPECT_FALSE(zip.pack(QString(), dir.file(QStringLiteral("none.zip"))));
}

TEST(ZipArchiver, DittoCommandLines) {
    test::FakeCommandRunner runner;
    DittoZipArchiver ditto(runner);
    EXPECT_TRUE(ditto.pack(QStringLiteral("/Applications/Tavimo+.app"), QStringLiteral("/tmp/x/Tavimo_2.0_b20.zip")));
    EXPECT_TRUE(ditto.unpack(QStringLiteral("/tmp/t/update.zip"), QStringLiteral("/tmp/t/app")));
    ASSERT_EQ(runner.calls.size(), 2u);
    EXPECT_EQ(runner.calls[0].path, QStringLiteral("/usr/bin/ditto"));
    // --keepParent stores the app folder itself and not just its content, so unpacking gives a
    // folder of the same name.
    EXPECT_EQ(runner.calls[0].arguments, (QStringList{"-c", "-k", "--sequesterRsrc", "--keepParent", "/Applications/Tavimo+.app",
                                                      "/tmp/x/Tavimo_2.0_b20.zip"}));
    EXPECT_EQ(runner.calls[1].arguments, (QStringList{"-x", "-k", "/tmp/t/update.zip", "/tmp/t/app"}));
    // Any status but 0 has to reach the caller as false, for packing and unpacking alike.
    runner.handler = [](const QString&, const QStringList&) { return ProcessResult{1, {}}; };
    EXPECT_FALSE(ditto.pack(QStringLiteral("/a.app"), QStringLiteral("/b.zip")));
    EXPECT_FALSE(ditto.unpack(QStringLiteral("/b.zip"), QStringLiteral("/c")));
}
