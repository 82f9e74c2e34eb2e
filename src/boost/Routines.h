#pragma once

#include "boost/RoutinesStore.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavimo {

class Clock;
class Defaults;

// The user's weekly habits: at which hour each app is first boosted and each local
// AI model first found loaded on a day, and which cleanup categories the user
// cleans by hand. Kept for four weeks in one stored record with the user's
// decisions on the routines suggested from them. Main thread only.
class Routines final : public QObject {
    Q_OBJECT
    // Raised by every save, so the routine cards redraw.
    Q_PROPERTY(int version READ version NOTIFY changed)

public:
    using Store = RoutinesStore;
    using DayMap = RoutinesStore::DayMap;

    // Loads the stored record; starts a new one, saved at once, when there is none
    // or it cannot be read (unreadable bytes are kept under the key + ".unreadable").
    // `defaults` none: the shared store at each use.
    Routines(Defaults* defaults, const Clock& clock, QObject* parent = nullptr);

    static Routines& shared();

    // The defaults key of the record.
    static constexpr const char* key = "routines";
    // The cleanup categories the weekly cleanup may clean: id → display name.
    static const QMap<QString, QString>& autoCleanNames();

    int version() const { return version_; }
    const Store& store() const { return store_; }

    // Writes the record and raises `version`.
    void save();
    // The first boost of `app` (a display name) today, at this hour.
    void noteBoost(const QString& app);
    // The first time today that Ollama was found with `name` loaded.
    void noteModel(const QString& name);
    // The user started a cleanup of these category ids.
    void noteClean(const QStringList& categories);

    // Whole days since the day learning began; never negative.
    int daysLearning() const;
    // Drops day notes older than 28 days.
    void prune();
    // Today and the six days before it.
    QSet<QString> lastSevenDayKeys() const;
    // The hour around which at least four of the last seven days fall, or none.
    std::optional<int> usualHour(const DayMap& days) const;
    // Now lies from `before` seconds ahead of today's `hour`:00 up to `after` seconds past it.
    bool isNear(int hour, double before, double after) const;
    // "9 PM" in the user's locale.
    QString hourText(int hour) const;
    // The day key of `date`.
    QString dayKey(const QDateTime& date) const;
    // Category ids cleaned by hand at least twice, in ascending order.
    QStringList learnedCleanups() const;

signals:
    void changed();

private:
    Defaults& defaults() const;
    // Notes today's hour under `key` unless today is noted already.
    bool noteFirstToday(QMap<QString, DayMap>& days, const QString& key);

    Defaults* defaults_;
    const Clock& clock_;
    int version_ = 0;
    Store store_;
};

} // namespace tavimo
