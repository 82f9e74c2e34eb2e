#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

namespace tavimo {

// What the routines have learned and been told, stored as one JSON object under
// "routines". Day keys are "yyyy-MM-dd" in the user's calendar and time zone.
struct RoutinesStore {
    // Day key → hour (0 to 23) of the first note on that day.
    using DayMap = QMap<QString, int>;

    QDateTime started;                          // when learning began
    QMap<QString, DayMap> boostDays;            // app key (display name lower-cased) → first boosts
    QMap<QString, QString> boostNames;          // app key → display name as passed in
    QMap<QString, DayMap> modelDays;            // model name as Ollama reports it → first seen loaded
    QMap<QString, QList<QDateTime>> cleans;     // cleanup category id → each cleanup by hand, oldest first
    std::optional<QDateTime> lastAutoClean;     // last weekly cleanup started
    QMap<QString, bool> decisions;              // routine id → accepted (true) or declined/stopped
    QMap<QString, QString> uploadAlerted;       // app traffic key → day key of its last upload alert
    QMap<QString, QString> done;                // routine id → day key it last acted on

    // Compact JSON; dates as seconds since 1 January 2001.
    QByteArray encoded() const;
    // None when a required key is missing or any value has the wrong type.
    static std::optional<RoutinesStore> decoded(const QByteArray& data);

    bool operator==(const RoutinesStore&) const = default;
};

} // namespace tavimo
