#pragma once

#include "boost/AppPrefs.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace tavimo {

// What the app has learned of one app under Autopilot's boosts.
struct LearnedApp {
    QString name;             // display name as last passed in
    qint64 boosts = 0;        // Autopilot boosts started
    qint64 skipped = 0;       // of those, stopped by the user within 30 s
    qint64 picked = 0;        // times the user chose it as the target
    double seconds = 0;       // total seconds boosted by Autopilot
    qint64 cpu = 0;           // tick samples during its boosts by detected workload
    qint64 gpu = 0;
    qint64 both = 0;
    QList<qint64> hours = QList<qint64>(24, 0);  // boosts begun per hour of the day
    QDateTime lastUsed;
    std::optional<AppPrefs> prefs;

    bool operator==(const LearnedApp&) const = default;
};

} // namespace tavimo
