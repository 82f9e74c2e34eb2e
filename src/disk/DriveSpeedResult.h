#pragma once

#include <QDateTime>

namespace tavimo {

// A finished speed test.
struct DriveSpeedResult {
    double readMBps = 0;
    double writeMBps = 0;
    QDateTime date;

    bool operator==(const DriveSpeedResult&) const = default;
};

} // namespace tavimo
