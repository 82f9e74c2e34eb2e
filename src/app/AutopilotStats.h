#pragma once

#include <QDateTime>
#include <QMetaType>
#include <cstdint>

namespace tavimo {

// What the day brought so far: boosts, boosted time, apps held back, heat cool-downs.
// Lives in memory only; every launch starts a fresh record for today.
struct AutopilotStats {
    Q_GADGET
    Q_PROPERTY(QDateTime day MEMBER day CONSTANT)
    Q_PROPERTY(qint64 boosts MEMBER boosts CONSTANT)
    Q_PROPERTY(double boostedSeconds MEMBER boostedSeconds CONSTANT)
    Q_PROPERTY(qint64 appsHeldBack MEMBER appsHeldBack CONSTANT)
    Q_PROPERTY(qint64 coolDowns MEMBER coolDowns CONSTANT)
public:
    QDateTime day;                 // start of the day the counts belong to
    std::int64_t boosts = 0;       // times the Mac went from not busy to busy
    double boostedSeconds = 0;     // length of the busy periods that ended this day
    std::int64_t appsHeldBack = 0;
    std::int64_t coolDowns = 0;

    bool operator==(const AutopilotStats&) const = default;
};

} // namespace tavimo

Q_DECLARE_METATYPE(tavimo::AutopilotStats)
