/*
 * Checks how the list of places to scan is put together from mounted volumes and cloud folders.
 * Most tests use a fake volume source; one writes mount lines and a device tree into a temp folder
 * and runs LinuxVolumeSource on them, so reading and choosing are tested together. Volume targets
 * are mostly compared as short texts in list order, with the startup disk first. The last test
 * works out purgeable space from the figures of "/".
 */
#include "disk/DiskMapScanner.h"
#include "platform/linux/LinuxVolumeSource.h"
#include "disk/FixtureMachine.h"
#include "support/FakeVolumeSource.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace tavimo;
using test::FakeVolumeSource;

namespace {

QStringList describe(const QList<ScanTarget>& targets, const QString& base = QString()) {
    QStringList out;
    for (const ScanTarget& t : targets) {
        QString id = t.id;
        // An empty base is skipped because QString::replace with an empty search text would insert
        // $T around every character.
        if (!base.isEmpty()) id.replace(base, QStringLiteral("$T"));
        out << QStringLiteral("%1 %2 %3 %4").arg(id, t.name, t.icon).arg(int(t.kind));
    }
    return out;
}

} // namespace

TEST(ScanTargets, StartupDiskAloneWhenNothingElseIsMounted) {
    FakeVolumeSource volumes;
    volumes.capacities.insert("/", FakeVolumeSource::sized(500'000, 200'000));
    volumes.shown << VolumeSource::Volume{"/", "root", FakeVolumeSource::sized(500'000, 200'000), true, true, true,
                                          false, "sda"};
    // "/" is among the shown volumes too, but must not appear a second time beside the Home entry.
    const QList<ScanTarget> targets = DiskMapScanner::buildTargets(volumes, "/nonexistent-home");
    ASSERT_EQ(targets.size(), 1);
    EXPECT_EQ(targets[0], (ScanTarget{"/", "Home", "/", "house", 500'000, 200'000, ScanTarget::Kind::main}));

    // Without figures the startup disk still stays in the list, with 0 for both sizes.
    FakeVolumeSource unreadable;
    EXPECT_EQ(DiskMapScanner::buildTargets(unreadable, "/nonexistent-home"),
              (QList<ScanTarget>{{"/", "Home", "/", "house", 0, 0, ScanTarget::Kind::main}}));
}

TEST(ScanTargets, FromFixtureMountInfoAndSysfs) {
    test::FixtureMachine m;
    const QString t = m.dir.path();
    for (const char* folder : {"home", "Backup", "share", "Image", "TM", "Old/.timemachine/x", "Internal", "ram", "crypt"})
        QDir().mkpath(m.at(folder));
    QDir().mkpath(m.at("home/al"));
    // Time Machine keeps its backups in a folder of this name. TM is reported as a volume below
    // but must not become a target.
    QDir().mkpath(m.at("TM/Backups.backupdb"));
    m.blockDevice("8:1", "pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/block/sda/sda1", true);
    m.blockDevice("8:2", "pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/block/sda/sda2", true);
    // sdb hangs on a USB bus and is expected as an external drive; the NVMe disk further down is
    // expected as an internal one.
    m.blockDevice("8:17", "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb/sdb1", true);
    m.blockDevice("7:0", "virtual/block/loop0", false);
    m.blockDevice("259:1", "pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0/nvme0n1/nvme0n1p1", true);
    m.blockDevice("253:0", "virtual/block/dm-0", false);
    QDir().mkpath(m.at("sys/devices/virtual/block/dm-0/slaves"));
    // dm-0 has no hardware path of its own. This link leads to sda2 and so to sda, which shows
    // that crypt lies on the startup disk.
    QFile::link(m.at("sys/devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/block/sda/sda2"),
                m.at("sys/devices/virtual/block/dm-0/slaves/sda2"));
    QDir().mkpath(m.at("dev/disk/by-label"));
    // A space in the label is written as \x20 in the link's name and has to come back as a space
    // in "My Backup".
    QFile::link("../../sdb1", m.at("dev/disk/by-label/My\\x20Backup"));

    // The order of fields matters: the third is the device number that leads into sysfs, the fifth
    // is the mount point, and after the dash come the file system type and the source.
    m.mount("21 27 0:20 / /proc rw,relatime - proc proc rw");
    m.mount("27 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw");
    // The home folder on a second partition of the startup disk.
    m.mount("30 27 8:2 / " + t + "/home rw,relatime - ext4 /dev/sda2 rw");
    m.mount("31 27 8:17 / " + t + "/Backup rw,nosuid - ext4 /dev/sdb1 rw");
    m.mount("32 27 0:51 / " + t + "/share rw - cifs //nas/share rw");
    m.mount("33 27 7:0 / " + t + "/Image ro - iso9660 /dev/loop0 ro");
    m.mount("34 27 8:17 / " + t + "/TM rw - ext4 /dev/sdb1 rw");
    m.mount("35 27 8:17 / " + t + "/Old/.timemachine/x rw - ext4 /dev/sdb1 rw");
    m.mount("36 27 259:1 / " + t + "/Internal rw - ext4 /dev/nvme0n1p1 rw");
    m.mount("37 27 0:60 / " + t + "/ram rw - tmpfs tmpfs rw");
    m.mount("38 27 0:61 / /run/user/1000/doc rw - fuse.portal portal rw");
    m.mount("39 27 8:17 / /run/media/al/Stick rw - vfat /dev/sdb1 rw");
    // Device mapper over a partition of the startup disk.
    m.mount("40 27 253:0 / " + t + "/crypt rw - ext4 /dev/mapper/crypt rw");
    const LinuxVolumeSource source = m.source();

    // The home and crypt mounts are absent because both end at sda, the disk of "/".
    EXPECT_EQ(describe(DiskMapScanner::buildTargets(source, t + "/home/al"), t),
              (QStringList{"/ Home house 0", "$T/Backup My Backup externaldrive 2", "$T/share share network 3",
                           "$T/Image Image shippingbox 4", "$T/Internal Internal internaldrive 1"}));

    // The user's media folder is shown, though it lies under /run; its figures cannot be read here.
    QStringList shown;
    for (const auto& v : source.volumes()) shown << v.path.section(t, -1) + (v.capacity ? "" : " (no figures)");
    EXPECT_EQ(shown, (QStringList{"/", "/home", "/Backup", "/share", "/Image", "/TM", "/Old/.timemachine/x",
                                  "/Internal", "/run/media/al/Stick (no figures)", "/crypt"}));
    // These paths need not be mount points: the mount that holds the folder counts, so home/al
    // gives sda by way of sda2. A network share has no block device and gives nothing.
    EXPECT_EQ(source.wholeDiskName(t + "/home/al"), "sda");
    EXPECT_EQ(source.wholeDiskName(t + "/Backup/photos"), "sdb");
    EXPECT_EQ(source.wholeDiskName(t + "/crypt"), "sda");
    EXPECT_EQ(source.wholeDiskName(t + "/share"), std::nullopt);
}

TEST(ScanTargets, VolumeRules) {
    FakeVolumeSource volumes;
    test::TempDir dir;
    const auto fig = FakeVolumeSource::sized(100, 40);
    // The defaults describe a local external drive that is no image, so a call names only what is
    // special about its volume.
    auto volume = [&](const QString& path, const QString& name, std::optional<QString> disk, bool local = true,
                      std::optional<bool> internal = false, bool image = false) {
        volumes.shown << VolumeSource::Volume{path, name, fig, local, false, internal, image, disk};
    };
    // The disks of "/" and of the home folder. Data and Home2 lie on them and are left out; Twin
    // is on disk1 too, but is listed because it is a disk image.
    volumes.disks.insert("/", "disk1");
    volumes.disks.insert("/home", "disk2");
    volume("/Volumes/Backups of Al", "", "disk5");
    volume("/Volumes/Data", "Data", "disk1");
    volume("/Volumes/Home2", "", "disk2");
    volume("/Volumes/Twin", "", "disk1", true, true, true);
    volume("/Volumes/Unknown disk", "", std::nullopt, true, std::nullopt);
    volume("/System/Volumes/Preboot", "", "disk9");
    // Left out for having no figures, as the next one is for being marked as the root volume.
    volumes.shown << VolumeSource::Volume{"/Volumes/Gone", "", std::nullopt, true, false, false, false, "disk7"};
    volumes.shown << VolumeSource::Volume{"/Volumes/Root", "", fig, true, true, false, false, "disk8"};
    EXPECT_EQ(describe(DiskMapScanner::buildTargets(volumes, "/home/al")),
              (QStringList{"/ Home house 0", "/Volumes/Twin Twin shippingbox 4",
                           "/Volumes/Unknown disk Unknown disk externaldrive 2"}));
}

TEST(ScanTargets, CloudFoldersByNameOrder) {
    test::TempDir home;
    // The names are out of order, "second" before "first", to show that numbering follows the
    // sorted folder names: GoogleDrive-first becomes "Google Drive" and GoogleDrive-second "Google
    // Drive 2". The part from the hyphen on is not shown.
    for (const char* name : {"OneDrive-Personal", "GoogleDrive-second", "Nextcloud-work", "GoogleDrive-first",
                             "Boxcar", "Dropbox", ".hidden", "Nextcloud-home", "plain"})
        QDir().mkpath(home.file(QStringLiteral("Library/CloudStorage/") + name));
    home.write("Library/CloudStorage/zz-file", "x");
    QStringList names;
    for (const ScanTarget& t : DiskMapScanner::cloudTargets(home.path())) {
        EXPECT_EQ(t.icon, "icloud");
        EXPECT_EQ(t.kind, ScanTarget::Kind::cloud);
        EXPECT_EQ(t.id, t.url);
        names << t.name;
    }
    EXPECT_EQ(names, (QStringList{"Box", "Dropbox", "Google Drive", "Google Drive 2", "Nextcloud", "Nextcloud 2",
                                  "OneDrive", "plain", "zz"}));

    QDir().mkpath(home.file("Library/Mobile Documents/com~apple~CloudDocs"));
    const QList<ScanTarget> withICloud = DiskMapScanner::cloudTargets(home.path());
    EXPECT_EQ(withICloud.first().name, "iCloud Drive");
    // The nine entries from before plus iCloud Drive, which lies in another folder and goes first.
    EXPECT_EQ(withICloud.size(), 10);
    test::TempDir empty;
    EXPECT_TRUE(DiskMapScanner::cloudTargets(empty.path()).isEmpty());
}

TEST(ScanTargets, PurgeableSpace) {
    FakeVolumeSource volumes;
    EXPECT_EQ(DiskMapScanner::purgeableSpace(volumes), std::nullopt);
    volumes.capacities.insert("/", {500, 100, 120, 0});
    // 120 - 100 gives 20. With the next figures 120 - 130 would be negative, and the result stops
    // at 0.
    EXPECT_EQ(DiskMapScanner::purgeableSpace(volumes), 20);
    volumes.capacities.insert("/", {500, 130, 120, 0});
    EXPECT_EQ(DiskMapScanner::purgeableSpace(volumes), 0);
}
