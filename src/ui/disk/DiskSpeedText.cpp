/*
 * Words speeds, drives and speed-test targets for display, with no state of its own. A target
 * names its drive only by an optional name, so the target functions first look that drive up in
 * the list and leave out what they can't find.
 */
#include "ui/disk/DiskSpeedText.h"

#include "platform/CFormat.h"

#include <algorithm>

namespace tavimo {

namespace {

// The result points into the caller's list, so it must not outlive or survive a change of that
// list.
const DriveInfo* driveOf(const SpeedTarget& target, const QList<DriveInfo>& drives) {
    if (!target.driveName) return nullptr;
    const auto it = std::find_if(drives.begin(), drives.end(),
                                 [&](const DriveInfo& d) { return d.name == *target.driveName; });
    return it != drives.end() ? &*it : nullptr;
}

} // namespace

QString speedText(double mbps) {
    // The switch comes at 1000 but the divisor is 1024, so 1000 gives "0.98 GB/s" and 2048 gives
    // "2.00 GB/s".
    if (mbps >= 1000) return cFormat("%.2f GB/s", mbps / 1024);
    if (mbps >= 10) return cFormat("%.0f MB/s", mbps);
    return cFormat("%.1f MB/s", mbps);
}

// The order decides: a running test hides the old speed, and an old speed outranks an error.
// "Waiting…" is left for untested targets while another one is tested.
QString speedCellText(bool beingTested, std::optional<double> tested, bool hasError, bool runInProgress) {
    if (beingTested) return QStringLiteral("Testing…");
    if (tested) return speedText(*tested);
    if (hasError) return QStringLiteral("–");
    if (!runInProgress) return QStringLiteral("Not tested");
    return QStringLiteral("Waiting…");
}

QString driveKindText(const DriveInfo& drive) { return drive.isSSD ? QStringLiteral("SSD (no RPM)") : drive.kindLabel(); }

QStringList driveDetails(const DriveInfo& drive) {
    QStringList details{driveKindText(drive)};
    if (drive.connection) details << *drive.connection;
    return details;
}

QStringList targetDetails(const SpeedTarget& target, const QList<DriveInfo>& drives) {
    QStringList details;
    if (target.driveName && *target.driveName != target.volumeName) details << *target.driveName;
    if (const DriveInfo* drive = driveOf(target, drives)) details << driveDetails(*drive);
    return details;
}

QString driveIcon(const DriveInfo& drive) {
    return drive.isInternal ? QStringLiteral("internaldrive") : QStringLiteral("externaldrive");
}

QString targetIcon(const SpeedTarget& target, const QList<DriveInfo>& drives) {
    const DriveInfo* drive = driveOf(target, drives);
    return target.isStartup || (drive && drive->isInternal) ? QStringLiteral("internaldrive")
                                                            : QStringLiteral("externaldrive");
}

} // namespace tavimo
