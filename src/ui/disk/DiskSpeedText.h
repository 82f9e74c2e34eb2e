#pragma once

#include "disk/DriveInfo.h"
#include "disk/SpeedTarget.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavimo {

class DiskSpeedTester;

// A speed in MB/s (1 MB = 1,048,576 bytes, 1 GB = 1,024 MB) as the card writes it.
QString speedText(double mbps);
// One "Top" cell of a target: its tested speed, or what stands in for one.
QString speedCellText(bool beingTested, std::optional<double> tested, bool hasError, bool runInProgress);
// "SSD (no RPM)", or the hard drive's label.
QString driveKindText(const DriveInfo& drive);
// The second line of a drive row, and of a target row (without repeating its name).
QStringList driveDetails(const DriveInfo& drive);
QStringList targetDetails(const SpeedTarget& target, const QList<DriveInfo>& drives);
// The row symbols.
QString driveIcon(const DriveInfo& drive);
QString targetIcon(const SpeedTarget& target, const QList<DriveInfo>& drives);

} // namespace tavimo
