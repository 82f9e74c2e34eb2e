/*
 * Checks how LinuxMountedVolumes turns the kernel's mount table into facts about the volume that
 * holds a path. The fixture writes proc, sys and dev trees that must agree: the major:minor number
 * in a mount line is also the name of a link under sys/dev/block, which leads to the partition and
 * its disk, and a by-label link carries the volume's name. The tests then ask for the properties
 * of paths, list the mounts, and try the path rule for browsable places.
 */
#include "platform/linux/LinuxMountedVolumes.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace tavimo;

namespace {

// A fake /proc, /sys and /dev: a USB stick (sdb1, labelled "BLUE STICK"), an internal
// disk (sda), an SD card in a built-in reader (mmcblk0, removable), and a network share.
struct Fixture {
    test::TempDir dir;
    Fixture() {
        dir.write("proc/self/mountinfo",
                  "21 27 0:20 / /proc rw - proc proc rw\n"
                  "27 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                  "40 27 8:17 / /media/al/BLUE\\040STICK rw,nosuid - vfat /dev/sdb1 rw\n"
                  "41 27 179:1 / /run/media/al/CARD rw - exfat /dev/mmcblk0p1 rw\n"
                  "42 27 0:50 / /mnt/share rw - cifs //nas/share rw\n"
                  "43 27 8:18 / /media/al/IMAGE ro - iso9660 /dev/sdb2 ro\n"
                  "44 27 0:60 / /tmp rw - tmpfs tmpfs rw\n"
                  "45 27 8:1 / /media/al/.hidden rw - ext4 /dev/sda1 rw\n");
        disk("sdb", "pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/host2/target2:0:0/2:0:0:0/block/sdb", "1",
             {{8, 17, "sdb1"}, {8, 18, "sdb2"}});
        disk("sda", "pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda", "0", {{8, 1, "sda1"}});
        disk("mmcblk0", "pci0000:00/0000:00:1c.0/mmc_host/mmc0/mmc0:0001/block/mmcblk0", "1", {{179, 1, "mmcblk0p1"}});
        dir.write("dev/sdb1", "");
        // QFile::link creates no folders, so by-label must exist first. The label's space is
        // written \x20 here but \040 in the mount table, and both must come out as a space.
        QDir().mkpath(dir.file("dev/disk/by-label"));
        QFile::link("../../sdb1", dir.file("dev/disk/by-label/BLUE\\x20STICK"));
    }
    struct Part {
        int major, minor;
        const char* name;
    };
    // The removable flag lies in the disk's folder, one level above the partition that the link
    // points to: 8:17 leads to sdb/sdb1, and the flag is sdb/removable.
    void disk(const QString& name, const QString& where, const QByteArray& removable, const QList<Part>& parts) {
        const QString folder = dir.file("sys/devices/" + where);
        test::TempDir::writeTo(folder + "/removable", removable + "\n");
        QDir().mkpath(dir.file("sys/dev/block"));
        for (const Part& p : parts) {
            test::TempDir::writeTo(folder + "/" + p.name + "/partition", "1\n");
            QFile::link(folder + "/" + p.name, dir.file(QStringLiteral("sys/dev/block/%1:%2").arg(p.major).arg(p.minor)));
        }
        Q_UNUSED(name);
    }
    LinuxMountedVolumes volumes() const { return LinuxMountedVolumes(dir.file("proc"), dir.file("sys"), dir.file("dev"), "al"); }
};

using Props = MountedVolumes::Properties;

// An empty internal or removable means there is no block device to ask; an empty name means no
// label link was found.
Props props(std::optional<bool> internal, std::optional<bool> removable, bool readOnly, bool local, bool browsable,
            std::optional<QString> name, QString url) {
    return Props{internal, removable, readOnly, local, browsable, std::move(name), std::move(url)};
}

} // namespace

TEST(LinuxMountedVolumes, FactsOfTheVolumeHoldingAPath) {
    Fixture f;
    const LinuxMountedVolumes v = f.volumes();
    struct Case {
        QString path;
        std::optional<Props> expected;
    };
    // The mount point closest to the path wins, so /home/al falls to "/", and ".." is resolved
    // before matching. The card is internal and removable at once, because its reader is not on
    // USB.
    const Case cases[] = {
        {"/media/al/BLUE STICK/Tavimo+.app",
         props(false, true, false, true, true, QStringLiteral("BLUE STICK"), "/media/al/BLUE STICK")},
        {"/media/al/BLUE STICK/x/../Tavimo+.app",
         props(false, true, false, true, true, QStringLiteral("BLUE STICK"), "/media/al/BLUE STICK")},
        {"/home/al/.local/opt/Tavimo+.app", props(true, false, false, true, false, std::nullopt, "/")},
        {"/run/media/al/CARD", props(true, true, false, true, true, std::nullopt, "/run/media/al/CARD")},
        {"/mnt/share/apps", props(std::nullopt, std::nullopt, false, false, true, std::nullopt, "/mnt/share")},
        {"/media/al/IMAGE/Tavimo+.app", props(false, true, true, true, true, std::nullopt, "/media/al/IMAGE")},
        {"/tmp/x", props(std::nullopt, std::nullopt, false, true, false, std::nullopt, "/tmp")},
        {"relative/path", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(v.properties(c.path), c.expected) << c.path.toStdString();

    // No mount table: nothing can be said.
    QFile::remove(f.dir.file("proc/self/mountinfo"));
    // The same object answered before the table was removed, so it must read the table on each
    // call and not keep an old copy.
    EXPECT_EQ(v.properties("/media/al/BLUE STICK"), std::nullopt);
    EXPECT_TRUE(v.mountedVolumes().isEmpty());
}

TEST(LinuxMountedVolumes, ListsVolumesInTheKernelsOrderWithoutHiddenOnes) {
    Fixture f;
    // /proc and the dot folder are left out, but /tmp stays although it is not browsable: the two
    // rules are separate.
    EXPECT_EQ(f.volumes().mountedVolumes(), (QStringList{"/", "/media/al/BLUE STICK", "/run/media/al/CARD", "/mnt/share",
                                                         "/media/al/IMAGE", "/tmp"}));
}

TEST(LinuxMountedVolumes, BrowsablePlaces) {
    // A place must lie below /media, /run/media or /mnt, matched by whole folder names: "/mnt"
    // itself and "/mediax/a" both fail.
    for (const auto& [path, browsable] : std::initializer_list<std::pair<QString, bool>>{
             {"/media/al/STICK", true}, {"/run/media/al/STICK", true}, {"/mnt/usb", true}, {"/media/", false},
             {"/mnt", false}, {"/", false}, {"/home/al", false}, {"/mediax/a", false}})
        EXPECT_EQ(LinuxMountedVolumes::isBrowsablePath(path), browsable) << path.toStdString();
}
