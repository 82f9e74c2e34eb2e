#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace tavimo {

// What the Autopilot card shows of the start-up learning.
struct RestartSummary {
    bool enabled = true;                 // the "learnRestarts" setting
    qint64 count = 0;                    // restarts learned so far
    std::optional<QString> lastReady;    // ready time of the newest record
    std::optional<QString> first;        // of the oldest, with two records or more
    double fasterSeconds = 0;            // oldest minus newest; positive: faster now
    QVector<double> history;             // ready seconds, oldest first
    QStringList calms;                   // login apps calmed at start-up, sorted
    bool watching = false;               // a start-up watch runs
    QStringList calmingNow;              // calmed at this moment, sorted
    std::optional<QString> since;        // while watching: time since the machine started
};

} // namespace tavimo
