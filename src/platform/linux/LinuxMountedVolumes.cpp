/*
 * Derives volume facts from the mount table and the device's sysfs folder. properties() finds the
 * mount that holds a path, takes what the mount line tells, then follows a local device to its
 * whole disk for the rest. mountedVolumes() filters the same table, which both read anew on each
 * call.
 */
#include "platform/linux/LinuxMountedVolumes.h"

#include "platform/linux/LinuxFiles.h"

#include <QDir>
#include <QFileInfo>

namespace tavimo {

namespace {
// "/dev/sda1" gives "sda1"; without a slash the index is -1, so the whole string comes back.
QString lastComponent(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }
} // namespace

LinuxMountedVolumes::LinuxMountedVolumes(QString procRoot, QString sysRoot, QString devRoot, QString user)
    : mounts_(std::move(procRoot), std::move(sysRoot), devRoot, std::move(user)), dev_(std::move(devRoot)) {}

bool LinuxMountedVolumes::isBrowsablePath(const QString& mountPoint) {
    for (const char* top : {"/media/", "/run/media/", "/mnt/"}) {
        const QLatin1String root(top);
        // The root alone does not count: "/mnt/usb" passes, "/mnt/" does not.
        if (mountPoint.startsWith(root) && mountPoint.size() > root.size()) return true;
    }
    return false;
}

std::optional<MountedVolumes::Properties> LinuxMountedVolumes::properties(const QString& path) const {
    if (!QDir::isAbsolutePath(path)) return std::nullopt;
    const QList<LinuxVolumeSource::MountLine> lines = mounts_.readMounts();
    const LinuxVolumeSource::MountLine* line = LinuxVolumeSource::mountHolding(lines, QDir::cleanPath(path));
    if (!line) return std::nullopt;

    Properties p;
    p.url = line->path;
    p.isReadOnly = line->readOnly;
    const bool network = LinuxVolumeSource::isNetworkFileSystem(line->fileSystem);
    p.isLocal = !network;
    p.isBrowsable = isBrowsablePath(line->path);
    const QString device = network ? QString() : mounts_.deviceFolder(*line);
    // For a network mount the device is left empty, so the disk's facts and the label are not set.
    if (!device.isEmpty()) {
        const QString disk = LinuxVolumeSource::wholeDiskFolder(device);
        p.isInternal = !disk.contains(QStringLiteral("/usb"));
        const std::optional<QByteArray> removable = linuxfs::readTrimmed(disk + QStringLiteral("/removable"));
        // A missing flag or other content leaves isRemovable as it was.
        if (removable == "1") p.isRemovable = true;
        else if (removable == "0") p.isRemovable = false;
        const QString label = LinuxVolumeSource::labelsByDevice(dev_).value(lastComponent(device));
        if (!label.isEmpty()) p.localizedName = label;
    }
    return p;
}

QStringList LinuxMountedVolumes::mountedVolumes() const {
    const QList<LinuxVolumeSource::MountLine> lines = mounts_.readMounts();
    QStringList roots;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& path = lines[i].path;
        bool hiddenLater = false;
        // A later mount on the same path covers the earlier one, so the last is kept: /a, /b, /a
        // yields /b, /a.
        for (qsizetype j = i + 1; j < lines.size() && !hiddenLater; ++j) hiddenLater = lines[j].path == path;
        if (hiddenLater || !mounts_.isShownPath(path) || path.contains(QStringLiteral("/."))) continue;
        roots << path;
    }
    return roots;
}

MountedVolumes& MountedVolumes::system() {
    static LinuxMountedVolumes volumes;
    return volumes;
}

} // namespace tavimo
