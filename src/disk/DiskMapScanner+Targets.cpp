// The places the disk map can scan.
#include "disk/DiskMapScanner.h"
#include "disk/DisplayPath.h"

#include "platform/VolumeSource.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace tavimo {

// The startup disk always comes first, even when its capacity is unknown and shown as 0. The
// mounted volumes follow in the order the source lists them, then the cloud folders.
QList<ScanTarget> DiskMapScanner::buildTargets(const VolumeSource& volumes, const QString& home) {
    QList<ScanTarget> targets;
    const std::optional<VolumeSource::Capacity> startup = volumes.capacity(QStringLiteral("/"));
    targets << ScanTarget{QStringLiteral("/"),     QStringLiteral("Home"),       QStringLiteral("/"),
                          QStringLiteral("house"), startup ? startup->total : 0, startup ? startup->available : 0,
                          Kind::main};

    // The startup disk: that of "/" and that of the home folder's volume.
    const std::optional<QString> rootDisk = volumes.wholeDiskName(QStringLiteral("/"));
    const std::optional<QString> homeDisk = volumes.wholeDiskName(home);

    for (const VolumeSource::Volume& v : volumes.volumes()) {
        if (v.path == QStringLiteral("/") || v.path.startsWith(QStringLiteral("/System/Volumes"))) continue;
        // The capacity is dereferenced further down, so this check has to come before the target
        // is built.
        if (!v.capacity || v.isRootFileSystem) continue;
        const QString name = v.name.isEmpty() ? lastPathComponent(v.path) : v.name;
        // Time Machine backup disks.
        if (v.path.contains(QStringLiteral(".timemachine")) || name.startsWith(QStringLiteral("Backups of"))) continue;
        if (QFileInfo::exists(v.path + QStringLiteral("/Backups.backupdb"))) continue;
        // planMounts already enters the file systems of the startup disks when "/" is scanned, so
        // offering them again would show the same bytes under two targets. Disk images are exempt
        // from this test and stay separate targets.
        if (v.isLocal && !v.isDiskImage && v.wholeDisk &&
            ((rootDisk && *rootDisk == *v.wholeDisk) || (homeDisk && *homeDisk == *v.wholeDisk)))
            continue;

        // Starts out as a network volume; the branches for local volumes below replace the kind.
        // The path serves as both id and place to scan, so a selection still matches after the
        // list is rebuilt.
        ScanTarget t{v.path, name, v.path, QString(), v.capacity->total, v.capacity->available, Kind::network};
        if (!v.isLocal) {
            t.icon = QStringLiteral("network");
        } else if (v.isDiskImage) {
            t.kind = Kind::image;
            t.icon = QStringLiteral("shippingbox");
        } else if (v.isInternal == true) {
            t.kind = Kind::drive;
            t.icon = QStringLiteral("internaldrive");
        } else {
            // Whatever is not positively reported as internal ends up here.
            t.kind = Kind::external;
            t.icon = QStringLiteral("externaldrive");
        }
        targets << t;
    }
    targets << cloudTargets(home);
    return targets;
}

// Cloud folders have no capacity of their own, so both figures are 0.
QList<ScanTarget> DiskMapScanner::cloudTargets(const QString& home) {
    QList<ScanTarget> targets;
    auto cloud = [](const QString& path, const QString& name) {
        return ScanTarget{path, name, path, QStringLiteral("icloud"), 0, 0, Kind::cloud};
    };
    const QString iCloud = home + QStringLiteral("/Library/Mobile Documents/com~apple~CloudDocs");
    if (QFileInfo::exists(iCloud)) targets << cloud(iCloud, QStringLiteral("iCloud Drive"));

    const QDir storage(home + QStringLiteral("/Library/CloudStorage"));
    QStringList names = storage.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    // Plain character-code order.
    std::sort(names.begin(), names.end());
    // The first matching prefix wins. If one prefix ever begins with another, the longer one has
    // to come first.
    static const std::array<std::pair<QLatin1StringView, QLatin1StringView>, 4> providers{{
        {QLatin1StringView("GoogleDrive"), QLatin1StringView("Google Drive")},
        {QLatin1StringView("OneDrive"), QLatin1StringView("OneDrive")},
        {QLatin1StringView("Dropbox"), QLatin1StringView("Dropbox")},
        {QLatin1StringView("Box"), QLatin1StringView("Box")},
    }};
    QHash<QString, int> seen;
    for (const QString& entry : names) {
        QString label;
        for (const auto& [prefix, chip] : providers)
            if (entry.startsWith(prefix)) {
                label = chip;
                break;
            }
        // For other providers the label is the part before the first dash: "Acme-me" becomes
        // "Acme", and a name without a dash is kept whole.
        if (label.isEmpty()) label = entry.section(u'-', 0, 0);
        // Numbers repeated labels: two folders that both start with "OneDrive" become "OneDrive"
        // and "OneDrive 2". The sort above keeps the numbering the same from one refresh to the
        // next while the folders don't change.
        const int count = ++seen[label];
        if (count > 1) label += u' ' + QString::number(count);
        targets << cloud(storage.filePath(entry), label);
    }
    return targets;
}

bool DiskMapScanner::hasPurgeableSpace() const { return volumes_.keepsPurgeableSpace(); }

std::optional<std::int64_t> DiskMapScanner::purgeableSpace(const VolumeSource& volumes) {
    const std::optional<VolumeSource::Capacity> c = volumes.capacity(QStringLiteral("/"));
    if (!c) return std::nullopt;
    // What the system could free for important use beyond what is free now: 120 GB against 100 GB
    // gives 20 GB. It is held at 0 should the first figure be the smaller.
    return std::max<std::int64_t>(0, c->availableForImportantUse - c->available);
}

} // namespace tavimo
