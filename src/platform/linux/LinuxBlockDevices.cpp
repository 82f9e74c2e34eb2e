/*
 * Lists the machine's drives and their byte counters from sysfs and procfs text files. Both
 * queries pass each kernel name through `isDrive` and take the product name from `model`, which
 * caches it under a lock, so counters can be polled without rereading it. Files that cannot be
 * read give empty lists or fields, not errors.
 */
#include "platform/linux/LinuxBlockDevices.h"

#include "platform/linux/LinuxFiles.h"

#include <QFileInfo>

namespace tavimo {

namespace {

// The unit of diskstats whatever the drive's own block size: 8 sectors are 4096 bytes even on a 4K
// drive.
constexpr std::uint64_t kSectorBytes = 512;

} // namespace

LinuxBlockDevices::LinuxBlockDevices(QString sysRoot, QString procRoot)
    : sys_(std::move(sysRoot)), proc_(std::move(procRoot)) {}

// Partitions fail the last test, since "sda1" has no folder directly under /sys/block; this keeps
// their diskstats lines from counting the same traffic twice.
bool LinuxBlockDevices::isDrive(const QString& name) const {
    for (const char* virtualPrefix : {"loop", "ram", "zram", "dm-"})
        if (name.startsWith(QLatin1String(virtualPrefix))) return false;
    return QFileInfo::exists(sys_ + QStringLiteral("/block/") + name);
}

QString LinuxBlockDevices::model(const QString& name) const {
    std::lock_guard guard(lock_);
    const auto it = models_.find(name);
    if (it != models_.end()) return *it;
    const QString text = QString::fromUtf8(
        linuxfs::readSmallFile(sys_ + QStringLiteral("/block/") + name + QStringLiteral("/device/model"))
            .value_or(QByteArray()));
    // sysfs ends the name with a newline and pads some with spaces; the caller trims.
    const QString model = text.endsWith(u'\n') ? text.chopped(1) : text;
    // An empty name is stored too, so a drive without a model file is not looked up again.
    models_.insert(name, model);
    return model;
}

std::optional<QString> LinuxBlockDevices::connectionOf(const QString& path) {
    // The first match wins, so order matters: USB and SATA disks also have a "/host" part in their
    // paths, and "/host" must stay last or they would read as SCSI.
    static const std::pair<const char*, const char*> buses[] = {
        {"/usb", "USB"}, {"/nvme", "NVMe"}, {"/ata", "SATA"}, {"/mmc", "SD card"}, {"/virtio", "VirtIO"}, {"/host", "SCSI"},
    };
    for (const auto& [marker, bus] : buses)
        if (path.contains(QLatin1String(marker))) return QString::fromLatin1(bus);
    return std::nullopt;
}

QList<BlockDevices::Disk> LinuxBlockDevices::physicalDisks() const {
    QList<Disk> disks;
    for (const QString& name : linuxfs::listFolder(sys_ + QStringLiteral("/block")).value_or(QStringList())) {
        if (!isDrive(name)) continue;
        const QString folder = sys_ + QStringLiteral("/block/") + name;
        Disk d;
        d.kernelName = name;
        d.model = model(name);
        d.rotational = linuxfs::readTrimmed(folder + QStringLiteral("/queue/rotational")) == "1";
        // The entry in /sys/block is a link; only its resolved path names the bus.
        const QString device = QFileInfo(folder).canonicalFilePath();
        d.connection = connectionOf(device);
        // USB hard disks usually report removable as 0, hence the second test.
        d.isExternal = linuxfs::readTrimmed(folder + QStringLiteral("/removable")) == "1" || d.connection == u"USB";
        disks << d;
    }
    return disks;
}

QList<BlockDevices::Counters> LinuxBlockDevices::ioCounters() const {
    QList<Counters> counters;
    const QByteArray text = linuxfs::readSmallFile(proc_ + QStringLiteral("/diskstats")).value_or(QByteArray());
    for (const QByteArray& line : text.split('\n')) {
        // "8 0 sda 100 5 2048 30 50 2 4096" gives 2048 * 512 = 1048576 bytes read and 4096 * 512 =
        // 2097152 written. The empty piece after the last newline fails the size test.
        const QList<QByteArray> f = line.simplified().split(' ');
        // major minor name reads merged sectors-read ms writes merged sectors-written …
        if (f.size() < 10) continue;
        const QString name = QString::fromUtf8(f[2]);
        if (!isDrive(name)) continue;
        bool okRead = false, okWritten = false;
        const std::uint64_t read = f[5].toULongLong(&okRead);
        const std::uint64_t written = f[9].toULongLong(&okWritten);
        if (!okRead || !okWritten) continue;
        counters << Counters{model(name), read * kSectorBytes, written * kSectorBytes};
    }
    return counters;
}

BlockDevices& BlockDevices::system() {
    static LinuxBlockDevices devices;
    return devices;
}

} // namespace tavimo
