/*
 * Checks how mounted volumes are read from Linux mountinfo text and how the capacity of a path is
 * reported. The parser gets its text directly, and the mount list is read from a temporary proc
 * folder, so neither depends on the machine. The capacity test asks the real system, so it checks
 * relations between the numbers instead of exact values.
 */
#include "platform/linux/LinuxVolumeSource.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/sysmacros.h>

using namespace tavimo;

TEST(LinuxVolumeSource, ReadsMountInfoLines) {
    const auto lines = LinuxVolumeSource::parseMountInfo(
        "27 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "40 27 8:3 /srv/data /mnt/My\\040Data rw master:2 unbindable - btrfs /dev/sda3 rw,subvol=/x\n"
        "garbage line\n"
        "41 27 x:y / /bad rw - ext4 /dev/sdz rw\n");
    // Two of the four lines survive: one has no mountinfo fields, the other has letters where
    // major:minor belongs.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1].major, 8u);
    EXPECT_EQ(lines[1].minor, 3u);
    EXPECT_EQ(lines[1].root, "/srv/data");
    // mountinfo writes a blank in a path as the octal escape \040, which the parser turns back.
    EXPECT_EQ(lines[1].path, "/mnt/My Data");
    EXPECT_EQ(lines[1].fileSystem, "btrfs");
    EXPECT_EQ(lines[1].source, "/dev/sda3");
}

TEST(LinuxVolumeSource, MountsIncludeHiddenAndBindMounts) {
    test::TempDir dir;
    dir.write("proc/self/mountinfo", "21 27 0:20 / /proc rw - proc proc rw\n"
                                     "27 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                     "28 27 8:1 /srv /srv/bound rw - ext4 /dev/sda1 rw\n");
    const LinuxVolumeSource source(dir.file("proc"), dir.file("sys"), dir.file("dev"), "al");
    const auto mounts = source.mounts();
    ASSERT_EQ(mounts.size(), 3);
    EXPECT_EQ(mounts[0].path, "/proc");
    EXPECT_EQ(mounts[1].device, makedev(8, 1));
    // Both mounts are of device 8:1. Root "/" makes this one the top of its file system, while
    // root "/srv" shows the next to be a bind mount of a subfolder.
    EXPECT_TRUE(mounts[1].isFileSystemTop);
    EXPECT_FALSE(mounts[2].isFileSystemTop);
    EXPECT_EQ(mounts[2].wholeDisk, std::nullopt) << "no sysfs in this fixture";
}

TEST(LinuxVolumeSource, CapacityOfARealVolume) {
    const auto c = LinuxVolumeSource().capacity("/");
    ASSERT_TRUE(c);
    EXPECT_GT(c->total, 0);
    EXPECT_LE(c->available, c->total - c->used) << "the reserve is free but not available";
    EXPECT_EQ(c->availableForImportantUse, c->available);
    EXPECT_EQ(LinuxVolumeSource().capacity("/no/such/folder"), std::nullopt);
}
