#pragma once

#include "platform/VolumeSource.h"

#include <QHash>

namespace tavimo {

// The mounts of /proc/self/mountinfo and their disks in sysfs (the real ones, or
// fixture folders). The volumes are those a file manager shows: file systems on a
// block device and network file systems, none of the kernel's own places (/proc,
// /sys, /dev, /snap, /run) except the user's removable-media folder.
class LinuxVolumeSource final : public VolumeSource {
public:
    explicit LinuxVolumeSource(QString procRoot = QStringLiteral("/proc"), QString sysRoot = QStringLiteral("/sys"),
                               QString devRoot = QStringLiteral("/dev"), QString user = QString());

    QList<Volume> volumes() const override;
    QList<Mount> mounts() const override;
    std::optional<QString> wholeDiskName(const QString& path) const override;
    std::optional<Capacity> capacity(const QString& path) const override;
    bool keepsPurgeableSpace() const override { return false; }

    // One line of mountinfo, its escapes (\040 …) undone.
    struct MountLine {
        unsigned major = 0;
        unsigned minor = 0;
        QString root;
        QString path;
        QString fileSystem;
        QString source;
        // Mounted read-only (the mount's or the file system's own options say "ro").
        bool readOnly = false;
    };
    static QList<MountLine> parseMountInfo(const QByteArray& text);

    QList<MountLine> readMounts() const;
    // The sysfs folder of the block device a mount lives on; empty when it has none.
    QString deviceFolder(const MountLine& line) const;
    // A place a file manager shows (not one of the kernel's own).
    bool isShownPath(const QString& path) const;
    static bool isNetworkFileSystem(const QString& type);
    // The sysfs folder of the whole disk under a block device's folder: the parent of
    // a partition, the disk below a device-mapper device (through slaves/).
    static QString wholeDiskFolder(const QString& device, int depth = 0);
    // The volume labels udev keeps under `devRoot`/disk/by-label, by device name ("sdb1").
    static QHash<QString, QString> labelsByDevice(const QString& devRoot);
    // The mount whose path holds `path` (the longest such mount path, the later of two
    // at one path); none without one.
    static const MountLine* mountHolding(const QList<MountLine>& lines, const QString& path);

private:

    QString proc_;
    QString sys_;
    QString dev_;
    QString user_;
};

} // namespace tavimo
