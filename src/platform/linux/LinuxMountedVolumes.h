#pragma once

#include "platform/MountedVolumes.h"
#include "platform/linux/LinuxVolumeSource.h"

namespace tavimo {

// Volume facts from /proc/self/mountinfo, sysfs and udev's label links (the real ones,
// or fixture folders), read without touching the volumes themselves, so a dead network
// mount cannot hang the caller. Read-only and local (no network file system, FUSE ones
// included) come from the mount; browsable means mounted below /media, /run/media or
// /mnt, where desktops put removable media; removable is the whole disk's own flag in
// sysfs, and a disk on a USB bus is not internal. A mount with no block device behind
// it says nothing of either.
class LinuxMountedVolumes final : public MountedVolumes {
public:
    explicit LinuxMountedVolumes(QString procRoot = QStringLiteral("/proc"), QString sysRoot = QStringLiteral("/sys"),
                                 QString devRoot = QStringLiteral("/dev"), QString user = QString());

    std::optional<Properties> properties(const QString& path) const override;
    QStringList mountedVolumes() const override;

    static bool isBrowsablePath(const QString& mountPoint);

private:
    LinuxVolumeSource mounts_;
    QString dev_;
};

} // namespace tavimo
