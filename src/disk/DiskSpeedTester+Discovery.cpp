// The drives and the volumes the speed test writes to.
#include "disk/DiskSpeedTester.h"

#include "platform/BlockDevices.h"
#include "platform/HorizontalSpace.h"
#include "platform/VolumeSource.h"

#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace tavimo {

// Builds the list from the platform's physical disks, skipping virtual ones, and asks for rotation
// rates only when it meets a spinning disk, so a machine with solid-state drives alone never calls
// `rates`.
QList<DriveInfo> DiskSpeedTester::listDrives(const BlockDevices& devices, const std::function<QList<int>()>& rates) {
    QList<DriveInfo> drives;
    std::optional<QList<int>> rateList;
    for (const BlockDevices::Disk& disk : devices.physicalDisks()) {
        DriveInfo d;
        d.name = trimHorizontalSpace(disk.model);
        if (d.name.isEmpty()) d.name = QStringLiteral("Disk");
        d.connection = disk.connection;
        d.isInternal = !disk.isExternal;
        // This comes before the rate is taken below, so a skipped disk uses up no entry of the
        // rate list.
        if (d.connection == u"Virtual Interface" || d.name.contains(QStringLiteral("Disk Image"))) continue;
        if (disk.rotational) {
            d.isSSD = false;
            // The n-th spinning disk gets the n-th rate the system lists.
            if (!rateList) rateList = rates();
            // Taking the first entry off moves the list on: with rates 7200 and 5400, the first
            // spinning disk gets 7200 and the second 5400. Once the list is empty, further disks
            // keep the default `rpm`.
            if (!rateList->isEmpty()) d.rpm = rateList->takeFirst();
        }
        drives << d;
    }
    // The stable sort keeps the system's order within the internal and the external group.
    std::stable_sort(drives.begin(), drives.end(),
                     [](const DriveInfo& a, const DriveInfo& b) { return a.isInternal && !b.isInternal; });
    return drives;
}

// Walks the volumes in the order given and keeps the first acceptable one of each physical disk,
// so a disk with several partitions is tested once.
QList<SpeedTarget> DiskSpeedTester::listTargets(const VolumeSource& volumes, const QString& cachesFolder) {
    QList<SpeedTarget> targets;
    QSet<QString> seenDisks;
    for (const VolumeSource::Volume& v : volumes.volumes()) {
        const bool startup = v.isRootFileSystem;
        // A read-only startup volume still passes, because its test writes to the cache folder or
        // `/var/tmp` and not to the volume's top folder.
        if (!v.isLocal || (!startup && v.isReadOnly)) continue;
        // A file URL's last component; that of "/" is "/".
        QString name = v.name.isEmpty() ? v.path.mid(v.path.lastIndexOf(u'/') + 1) : v.name;
        if (name.isEmpty()) name = v.path;
        if (v.path.startsWith(QStringLiteral("/System/Volumes")) || v.path.contains(QStringLiteral(".timemachine")) ||
            name.startsWith(QStringLiteral("Backups of")) ||
            QFileInfo::exists(v.path + QStringLiteral("/Backups.backupdb")))
            continue;
        if (v.isDiskImage) continue;
        std::optional<QString> model;
        if (v.diskModel) model = trimHorizontalSpace(*v.diskModel);
        // A blank model counts as none, so the key below falls back to the disk name.
        if (model && model->isEmpty()) model.reset();
        if (model && model->contains(QStringLiteral("Disk Image"))) continue;
        const QString bsdName = v.wholeDisk.value_or(QString());
        // Two partitions of model "X1" on `sda` both give "X1|sda" and merge, while an equal model
        // on `sdb` stays separate. Without a model the key is "|sda"; without either, the volume's
        // UUID or path.
        const QString key = model              ? *model + u'|' + bsdName
                            : !bsdName.isEmpty() ? u'|' + bsdName
                                                 : v.uuid.value_or(v.path);
        if (seenDisks.contains(key)) continue;
        seenDisks.insert(key);

        QString folder = v.path;
        if (startup) {
            // The cache folder when it lies on the startup disk; else a folder everyone may write there.
            folder = volumes.wholeDiskName(cachesFolder) == volumes.wholeDiskName(v.path) ? cachesFolder
                                                                                         : QStringLiteral("/var/tmp");
        }
        // A volume without a UUID is identified by its path.
        targets << SpeedTarget{v.uuid.value_or(v.path), name, model, folder, startup};
    }
    std::stable_sort(targets.begin(), targets.end(),
                     [](const SpeedTarget& a, const SpeedTarget& b) { return a.isStartup && !b.isStartup; });
    return targets;
}

} // namespace tavimo
