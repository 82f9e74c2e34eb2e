/*
 * Checks which drives and test targets DiskSpeedTester lists, and how its timed run treats the
 * file it writes. Drives come from fake sysfs folders or a hand-made BlockDevices, targets from a
 * fake volume source or a fixture mountinfo. Each result is flattened to one text line per item,
 * so order and content are compared together. The SpeedTest fixture writes real files, but the
 * free space the tester sees comes from the fake volumes, so a capacity has to be inserted before
 * a run can get past the space check.
 */
#include "disk/DiskSpeedTester.h"
#include "platform/Clock.h"
#include "disk/FixtureMachine.h"
#include "platform/linux/LinuxBlockDevices.h"
#include "platform/macos/SystemProfiler.h"
#include "support/FakeVolumeSource.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace tavimo;
using test::FakeVolumeSource;

namespace {

// A rotation rate can show up only through kindLabel(), because solid state drives print a fixed
// "SSD" instead. A missing connection prints as "-". The last column is the id, expected to be
// name and connection joined, as in "WDC WD40EFRX" and "SATA" giving "WDC WD40EFRXSATA".
QStringList describe(const QList<DriveInfo>& drives) {
    QStringList out;
    for (const DriveInfo& d : drives)
        out << QStringLiteral("%1|%2|%3|%4|%5")
                   .arg(d.name, d.isSSD ? "SSD" : d.kindLabel(), d.connection.value_or("-"),
                        d.isInternal ? "internal" : "external", d.id());
    return out;
}

// A sysfs block folder: /sys/block/NAME links to the device under devices/.
struct FixtureSysfs {
    test::TempDir dir;
    void disk(const QString& name, const QString& devicePath, const QByteArray& model, bool rotational,
              bool removable = false) {
        // No bus attribute is written anywhere, so the connection can only be worked out from this
        // path (usb2, ata1, virtio1) or from the disk's name.
        const QString device = dir.file("sys/devices/" + devicePath + "/" + name);
        QDir().mkpath(device + "/queue");
        QDir().mkpath(dir.file("sys/block"));
        // A null array leaves the model file out altogether, unlike an empty one. vda relies on
        // this and is expected under the plain name "Disk".
        if (!model.isNull()) dir.write("sys/devices/" + devicePath + "/" + name + "/device/model", model);
        dir.write("sys/devices/" + devicePath + "/" + name + "/queue/rotational", rotational ? "1\n" : "0\n");
        dir.write("sys/devices/" + devicePath + "/" + name + "/removable", removable ? "1\n" : "0\n");
        // QFile::link takes the target first and makes no parent folders, so sys/block has to
        // exist by now.
        QFile::link(device, dir.file("sys/block/" + name));
    }
};

} // namespace

// Nine devices go in and five drives come out: loop0, zram0, dm-0 and ram0 are dropped. sda is
// external although its removable flag is 0, as its path runs through usb2, while the SD card has
// the flag set.
TEST(Drives, FromFixtureSysfsInternalFirst) {
    FixtureSysfs sys;
    // The model carries leading blanks, a tab and a newline, and must come out as "My Passport".
    sys.disk("sda", "pci0000:00/0000:00:14.0/usb2/2-1/host6/target6:0:0/6:0:0:0/block", "  My Passport \t\n", true);
    sys.disk("loop0", "virtual/block", QByteArray(), false);
    sys.disk("zram0", "virtual/block", QByteArray(), false);
    sys.disk("dm-0", "virtual/block", QByteArray(), false);
    sys.disk("ram0", "virtual/block", QByteArray(), false);
    sys.disk("nvme0n1", "pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0", "Samsung SSD 980 PRO 1TB          \n", false);
    sys.disk("sdb", "pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/block", "WDC WD40EFRX\n", true);
    sys.disk("vda", "pci0000:00/0000:00:04.0/virtio1/block", QByteArray(), false);
    sys.disk("mmcblk0", "platform/mmc0/mmc0:0001/block", "SD32G\n", false, true);
    // Nothing is written below proc, so listing the drives has to work from sysfs alone.
    const LinuxBlockDevices devices(sys.dir.file("sys"), sys.dir.file("proc"));

    int asked = 0;
    // One rate is handed out for two spinning disks. sda comes first in name order and takes 7200,
    // although it is printed last as an external drive; sdb finds none left and stays a plain
    // "Hard drive". Rates are therefore matched before the internal drives move to the front.
    const auto rates = [&] {
        ++asked;
        return systemprofiler::rotationalRates("Rotational Rate: 7200\n");
    };
    // Listed in name order by the folder; internal ones come first, each group in that order.
    EXPECT_EQ(describe(DiskSpeedTester::listDrives(devices, rates)),
              (QStringList{"Samsung SSD 980 PRO 1TB|SSD|NVMe|internal|Samsung SSD 980 PRO 1TBNVMe",
                           "WDC WD40EFRX|Hard drive|SATA|internal|WDC WD40EFRXSATA",
                           "Disk|SSD|VirtIO|internal|DiskVirtIO",
                           "SD32G|SSD|SD card|external|SD32GSD card",
                           "My Passport|Hard drive, 7200 RPM|USB|external|My PassportUSB"}));
    EXPECT_EQ(asked, 1) << "the rates are read once, at the first spinning disk";
}

TEST(Drives, MacRotationalRates) {
    // The tab, plus sign and trailing blank around 7200 are accepted, and -15000 keeps its sign,
    // so no lower bound is applied. "Solid State" and the last value, which is spelled with two
    // letters O, are not numbers and add no entry.
    const QString output = QStringLiteral(
        "SATA/SATA Express:\n\n    Intel 7 Series Chipset:\n\n      ST1000LM024:\n\n"
        "          Rotational Rate: 5400\n          Medium Type: Rotational\n"
        "          Rotational Rate:\t+7200 \n"
        "          Rotational Rate: Solid State\n"
        "        Rotational Rate: -15000\n"
        "          Rotational Rate: 72OO\n");
    EXPECT_EQ(systemprofiler::rotationalRates(output), (QList<int>{5400, 7200, -15000}));
    EXPECT_TRUE(systemprofiler::rotationalRates("").isEmpty());
}

TEST(Drives, SpinningDisksTakeTheRatesInOrder) {
    struct Disks final : BlockDevices {
        // The disks differ only in their names, so which drive gets which rate depends on order
        // alone.
        QList<Disk> physicalDisks() const override {
            return {{"sda", "A", true, "SATA", false}, {"sdb", "B", true, "SATA", false}, {"sdc", "C", true, "SATA", false}};
        }
        QList<Counters> ioCounters() const override { return {}; }
    } disks;
    // Two rates meet three disks: the first takes 7200, the second 5400, and the third stays
    // without a value instead of getting 0 or a repeated rate.
    const QList<DriveInfo> drives = DiskSpeedTester::listDrives(disks, [] { return QList<int>{7200, 5400}; });
    ASSERT_EQ(drives.size(), 3);
    EXPECT_EQ(drives[0].rpm, 7200);
    EXPECT_EQ(drives[1].rpm, 5400);
    EXPECT_EQ(drives[2].rpm, std::nullopt) << "the rates are used up";
}

// Thirteen volumes go in and six targets come out. The startup volume is added second but must
// come first; the others keep the order in which they were added.
TEST(Targets, OnePerDiskStartupFirstWithTheCacheFolder) {
    FakeVolumeSource volumes;
    auto volume = [&](const QString& path, const QString& name, std::optional<QString> disk, std::optional<QString> uuid,
                      std::optional<QString> model, bool local = true, bool readOnly = false, bool image = false) {
        // Only the volume at "/" gets the flag that path == "/" supplies, and it is the one row
        // expected to end in 1.
        VolumeSource::Volume v{path, name, FakeVolumeSource::sized(100, 50), local, path == "/", true, image, disk};
        v.isReadOnly = readOnly;
        v.uuid = uuid;
        v.diskModel = model;
        volumes.shown << v;
    };
    // The cache folder has no entry here, and the first listing still picks it for the startup
    // target. Only the later entry "sdz", which differs from the disk of "/", makes the target
    // fall back to /var/tmp.
    volumes.disks.insert("/", "nvme0n1");
    volumes.disks.insert("/media/al/Stick", "sdb");
    // The first volume seen on a disk stands for it, so this one gives the id 1111 and 4444 never
    // appears. The blanks around the model are trimmed.
    volume("/media/al/Stick", "Stick", "sdb", "1111", " SanDisk\t");
    volume("/", "", "nvme0n1", "2222", "Samsung SSD");
    volume("/home", "", "nvme0n1", "3333", "Samsung SSD");                  // same disk as "/"
    volume("/media/al/Stick2", "Second", "sdb", "4444", " SanDisk\t");     // second volume of the stick
    volume("/media/al/NoModel", "", "sdc", std::nullopt, std::nullopt);     // key |sdc, id = path
    volume("/media/al/NoDisk1", "", std::nullopt, "5555", std::nullopt);     // key = UUID
    // Two volumes with neither disk nor UUID must not collapse into one under a shared empty key.
    // Their paths keep them apart, so both are listed.
    volume("/media/al/NoDisk2", "", std::nullopt, std::nullopt, std::nullopt);  // key = path
    volume("/media/al/NoDisk3", "", std::nullopt, std::nullopt, std::nullopt);
    volume("/media/al/CD", "", "sr0", "6666", "DVD", true, true);            // read-only
    volume("/mnt/nas", "", std::nullopt, std::nullopt, std::nullopt, false);  // network
    volume("/media/al/Image", "", "loop0", "7777", std::nullopt, true, false, true);
    // This volume and the next are local, writable and on disks of their own, so only their paths
    // can rule them out.
    volume("/media/al/Backups of Al", "", "sdd", "8888", "Backup");
    volume("/System/Volumes/Data", "", "sde", "9999", "X");

    const QList<SpeedTarget> targets = DiskSpeedTester::listTargets(volumes, "/home/al/.cache");
    QStringList out;
    for (const SpeedTarget& t : targets)
        out << QStringLiteral("%1|%2|%3|%4|%5").arg(t.id, t.volumeName, t.driveName.value_or("-"), t.folder).arg(t.isStartup);
    // An empty volume name is replaced by the last part of the path, such as NoModel, and by "/"
    // for the root.
    EXPECT_EQ(out, (QStringList{"2222|/|Samsung SSD|/home/al/.cache|1", "1111|Stick|SanDisk|/media/al/Stick|0",
                                "/media/al/NoModel|NoModel|-|/media/al/NoModel|0",
                                "5555|NoDisk1|-|/media/al/NoDisk1|0", "/media/al/NoDisk2|NoDisk2|-|/media/al/NoDisk2|0",
                                "/media/al/NoDisk3|NoDisk3|-|/media/al/NoDisk3|0"}));

    // A cache folder on another disk: the startup test writes where every user may.
    volumes.disks.insert("/home/al/.cache", "sdz");
    EXPECT_EQ(DiskSpeedTester::listTargets(volumes, "/home/al/.cache").first().folder, "/var/tmp");
}

namespace {

struct SpeedTest : ::testing::Test {
    test::TempDir dir;
    FakeVolumeSource volumes;
    // Not cleared between runs, so a test that calls run() twice sees the steps of both.
    QStringList progress;

    // The clock is the system's, so the speeds are real measurements that vary by machine; the
    // tests can only compare them with 0.
    DiskSpeedTester::Outcome run(const QString& folder, int sizeMB = 8) {
        return DiskSpeedTester::runTest(sizeMB, folder, [this](const QString& p) { progress << p; }, volumes,
                                        Clock::system());
    }
    // Has to match the name the tester uses. If the two drifted apart, the checks that no file is
    // left behind would look at the wrong path and pass.
    QString testFile(const QString& folder) const { return folder + "/.Tavimo-speedtest.tmp"; }
};

constexpr std::int64_t kMiB = 1'048'576;

} // namespace

TEST_F(SpeedTest, WritesReadsAndLeavesNoFile) {
    // The run needs more than its 8 MiB plus a reserve of 2048 MiB. That sum is 2,155,872,256
    // bytes, and one byte above it is the smallest amount that passes.
    volumes.capacities.insert(dir.path(), FakeVolumeSource::sized(1ll << 40, (8 + 2048) * kMiB + 1));
    const auto outcome = run(dir.path());
    ASSERT_EQ(outcome.failure, std::nullopt);
    EXPECT_GT(outcome.writeMBps, 0);
    EXPECT_GT(outcome.readMBps, 0);
    EXPECT_EQ(progress, QStringList{"reading…"});
    EXPECT_FALSE(QFileInfo::exists(testFile(dir.path())));
}

TEST_F(SpeedTest, NotEnoughFreeSpaceFailsBeforeTheFile) {
    // Exactly 2,155,872,256 bytes free is still refused, so the comparison is strict. The empty
    // progress list shows that the run ended before its reading step.
    volumes.capacities.insert(dir.path(), FakeVolumeSource::sized(1ll << 40, (8 + 2048) * kMiB));
    EXPECT_EQ(run(dir.path()).failure, "Not enough free space to test.");
    EXPECT_TRUE(progress.isEmpty());
    EXPECT_EQ(run(dir.file("unknown volume")).failure, "Not enough free space to test.") << "unreadable = 0";
}

TEST_F(SpeedTest, TheNameTakenByAFolderOrALinkIsNotWrittenThrough) {
    volumes.capacities.insert(dir.path(), FakeVolumeSource::sized(1ll << 40, 1ll << 39));
    // A folder at the test file's name cannot be opened for writing. The run has to report that
    // and leave the folder where it is.
    QDir().mkpath(testFile(dir.path()));
    EXPECT_EQ(run(dir.path()).failure, "Couldn't write to this drive.");
    EXPECT_TRUE(QFileInfo(testFile(dir.path())).isDir());
    // Frees the name again; otherwise the link below could not be created.
    QDir().rmdir(testFile(dir.path()));

    // Opening the test file through the link would overwrite this one, so its content is read back
    // after the failed run.
    const QString victim = dir.write("elsewhere/precious.txt", "keep me");
    ASSERT_TRUE(QFile::link(victim, testFile(dir.path())));
    EXPECT_EQ(run(dir.path()).failure, "Couldn't write to this drive.");
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "keep me");
    EXPECT_TRUE(QFileInfo(testFile(dir.path())).isSymLink()) << "the planted link stays";

    // A stale test file of the user's own is replaced and then removed.
    QFile::remove(testFile(dir.path()));
    // The link had to be removed first, or this write would have gone through it into
    // precious.txt.
    dir.write(".Tavimo-speedtest.tmp", "left over");
    EXPECT_EQ(run(dir.path()).failure, std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(testFile(dir.path())));
}

// /dev/shm is normally a tmpfs, which on many kernels refuses O_DIRECT. The run must then still
// measure with ordinary I/O, and remove its file as usual.
TEST_F(SpeedTest, CachedFallbackWhereUncachedIOIsRefused) {
    if (!QFileInfo(QStringLiteral("/dev/shm")).isWritable()) GTEST_SKIP() << "no writable /dev/shm here";
    QTemporaryDir shm(QStringLiteral("/dev/shm/tavimo-XXXXXX"));
    ASSERT_TRUE(shm.isValid());
    volumes.capacities.insert(shm.path(), FakeVolumeSource::sized(1ll << 40, 1ll << 39));
    const auto outcome = run(shm.path());
    ASSERT_EQ(outcome.failure, std::nullopt);
    EXPECT_GT(outcome.readMBps, 0);
    EXPECT_FALSE(QFileInfo::exists(testFile(shm.path())));
}

// Takes the same rules through LinuxVolumeSource, which gets its disks, models and UUIDs from
// fixture files. Seven mounts give two targets.
TEST(Targets, FromFixtureMountInfo) {
    test::FixtureMachine m;
    const QString t = m.dir.path();
    for (const char* folder : {"Stick", "Stick2", "CD", "nas", "Image", "home/al/.cache"}) QDir().mkpath(m.at(folder));
    const QString sda = "pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/block/sda";
    const QString sdb = "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb";
    // A partition's folder lies inside its disk's folder, so sda1 and sda2 both lead up to sda.
    // That shared parent is what makes them one target.
    m.blockDevice("8:1", sda + "/sda1", true);
    m.blockDevice("8:2", sda + "/sda2", true);
    m.blockDevice("8:17", sdb + "/sdb1", true);
    m.blockDevice("8:18", sdb + "/sdb2", true);
    m.blockDevice("11:0", "pci0000:00/0000:00:1f.2/ata2/host1/target1:0:0/1:0:0:0/block/sr0", false);
    m.blockDevice("7:0", "virtual/block/loop0", false);
    // The model belongs to the whole disk, one level above the partitions that are mounted.
    m.dir.write("sys/devices/" + sda + "/device/model", "Samsung SSD 870   \n");
    m.dir.write("sys/devices/" + sdb + "/device/model", "  Extreme\n");
    QDir().mkpath(m.at("dev/disk/by-uuid"));
    // The links are relative, as udev makes them, and dev/sda1 itself is never created. Only the
    // name at the end of the link can tie a UUID to its partition.
    QFile::link("../../sda1", m.at("dev/disk/by-uuid/aaaa-1111"));
    QFile::link("../../sdb1", m.at("dev/disk/by-uuid/bbbb-2222"));
    m.mount("27 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw");
    // The cache folder lies on this partition, not on the one mounted at "/". Both are on sda, so
    // the startup target may still write there.
    m.mount("30 27 8:2 / " + t + "/home rw,relatime - ext4 /dev/sda2 rw");
    m.mount("31 27 8:17 / " + t + "/Stick rw,nosuid - exfat /dev/sdb1 rw");
    m.mount("32 27 8:18 / " + t + "/Stick2 rw,nosuid - ext4 /dev/sdb2 rw");
    m.mount("33 27 11:0 / " + t + "/CD ro,nosuid - iso9660 /dev/sr0 ro");
    m.mount("34 27 0:51 / " + t + "/nas rw - nfs4 nas:/share rw");
    m.mount("35 27 7:0 / " + t + "/Image rw - squashfs /dev/loop0 ro");
    // source() writes mountinfo from the lines gathered so far, so it has to follow the last
    // mount().
    const LinuxVolumeSource source = m.source();

    QStringList out;
    for (const SpeedTarget& s : DiskSpeedTester::listTargets(source, t + "/home/al/.cache"))
        out << QStringLiteral("%1|%2|%3|%4|%5")
                   .arg(s.id, s.volumeName, s.driveName.value_or("-"), QString(s.folder).replace(t, "$T"))
                   .arg(s.isStartup);
    // The startup disk's home volume, the stick's second volume, the read-only disc,
    // the network share and the image give no target.
    EXPECT_EQ(out, (QStringList{"aaaa-1111|/|Samsung SSD 870|$T/home/al/.cache|1",
                                "bbbb-2222|Stick|Extreme|$T/Stick|0"}));
}
