#pragma once

#include "boost/LearnedApp.h"
#include "boost/RestartRecord.h"
#include "boost/StartupAppRecord.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

namespace tavimo {

// Everything the per-app and restart learning keep, stored as one JSON document
// under "macLearning". Dates count seconds since 1 January 2001, except `lastBoot`.
struct MacLearningStore {
    using Apps = QMap<QString, LearnedApp>;

    Apps apps;                                    // key: display name lower-cased
    QMap<QString, StartupAppRecord> startupApps;  // key: process name lower-cased
    QList<RestartRecord> restarts;                // the last 12 start-ups, oldest first
    qint64 restartCount = 0;
    double lastBoot = 0;  // seconds since 1970; 0 = none

    // Compact JSON; "prefs" and its unset fields are left out.
    QByteArray encoded() const;
    // None when a required key is missing or any value has the wrong type.
    static std::optional<MacLearningStore> decoded(const QByteArray& data);

    bool operator==(const MacLearningStore&) const = default;
};

} // namespace tavimo
