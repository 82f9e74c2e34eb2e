#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace tavimo {

// The mounted volumes and what the disk features need to know of them. Every
// call is one fresh read; blocks, any thread.
class VolumeSource {
public:
    struct Capacity {
        std::int64_t total = 0;
        // What the user may still write.
        std::int64_t available = 0;
        // What could be written for important work, purgeable space included.
        std::int64_t availableForImportantUse = 0;
        // Space the volume's files take: total minus the free blocks (a reserve kept
        // for the system is free, not used).
        std::int64_t used = 0;

        bool operator==(const Capacity&) const = default;
    };

    // A volume the file manager shows.
    struct Volume {
        // Its mount point.
        QString path;
        // The volume's own label; empty when it has none.
        QString name;
        // None when the volume's figures cannot be read.
        std::optional<Capacity> capacity;
        bool isLocal = true;
        bool isRootFileSystem = false;
        // None when not known (network volumes).
        std::optional<bool> isInternal;
        bool isDiskImage = false;
        // The kernel's name of the whole disk that holds the volume ("sda", "nvme0n1").
        std::optional<QString> wholeDisk;
        bool isReadOnly = false;
        // The file system's UUID; none when it has none.
        std::optional<QString> uuid = std::nullopt;
        // The product name of the whole disk, untrimmed; none when the disk reports none.
        std::optional<QString> diskModel = std::nullopt;
    };

    // Any mount point, also those the file manager hides.
    struct Mount {
        QString path;
        // Device number of the mounted file system.
        std::uint64_t device = 0;
        // The file system's own top folder is mounted here (not a bind mount of a folder inside it).
        bool isFileSystemTop = true;
        std::optional<QString> wholeDisk;
    };

    virtual ~VolumeSource() = default;

    // The volumes in the order the system lists its mounts.
    virtual QList<Volume> volumes() const = 0;
    virtual QList<Mount> mounts() const = 0;
    // The whole disk that holds the volume of `path`; none when it is not on a disk.
    virtual std::optional<QString> wholeDiskName(const QString& path) const = 0;
    // The figures of the volume that holds `path`; none when they cannot be read.
    virtual std::optional<Capacity> capacity(const QString& path) const = 0;
    // Whether the system keeps purgeable space on its volumes (space it frees by itself
    // when an app needs room). Where it does not, there is no such figure to show.
    virtual bool keepsPurgeableSpace() const = 0;

    static VolumeSource& system();
};

} // namespace tavimo
