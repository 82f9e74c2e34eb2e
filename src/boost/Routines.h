#pragma once

#include "boost/Routine.h"
#include "boost/RoutineSection.h"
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
class LocalNotifications;
class Ollama;
class RoutineHub;
class UploadHistory;

// What the routines use of the neighbouring subsystems; none means the app's own,
// reached at each use.
struct RoutineServices {
    Ollama* ollama = nullptr;
    UploadHistory* uploads = nullptr;
    LocalNotifications* notifications = nullptr;
};

// The user's weekly habits: at which hour each app is first boosted and each local
// AI model first found loaded on a day, and which cleanup categories the user
// cleans by hand. Kept for four weeks in one stored record with the user's
// decisions on the routines suggested from them. After a week of learning the
// habits become routines the user can accept, and accepted ones run while
// Autopilot is on. Main thread only.
class Routines final : public QObject {
    Q_OBJECT
    // Raised by every save, so the routine cards redraw.
    Q_PROPERTY(int version READ version NOTIFY changed)

public:
    using Store = RoutinesStore;
    using DayMap = RoutinesStore::DayMap;

    // A learned habit before the user's decision.
    struct Found {
        QString id;
        RoutineSection section = RoutineSection::boost;
        QString title;
        QString detail;
        bool operator==(const Found&) const = default;
    };

    enum class LogKind { info, warn };
    Q_ENUM(LogKind)

    // Loads the stored record; starts a new one, saved at once, when there is none
    // or it cannot be read (unreadable bytes are kept under the key + ".unreadable").
    // `defaults` none: the shared store at each use.
    Routines(Defaults* defaults, const Clock& clock, RoutineServices services = {}, QObject* parent = nullptr);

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

    // Every routine learned, without the decisions: nothing in the first week.
    QList<Found> found() const;
    // The routines one card shows: declined and stopped ones left out.
    QList<Routine> routines(RoutineSection section) const;
    // The user's "Yes, do it automatically".
    void accept(const QString& id);
    // The user's "No thanks" or "Stop".
    void turnOff(const QString& id);
    // The hub's tick; the routines act at most every 30 seconds.
    void tick(RoutineHub& hub);
    // Autopilot may boost `app` at once: an accepted boost routine around its usual hour.
    bool isBoostWindow(const QString& app) const;
    // Raises an alert for each app that uploaded far more than usual in the last 24 hours.
    void checkUploads();

signals:
    void changed();
    // A line for the activity log; the hub writes it.
    void logged(const QString& icon, const QString& text, tavimo::Routines::LogKind kind);

private:
    Defaults& defaults() const;
    // Notes today's hour under `key` unless today is noted already.
    bool noteFirstToday(QMap<QString, DayMap>& days, const QString& key);
    QString displayName(const QString& appKey) const;
    bool isOn(const QString& id) const { return store_.decisions.value(id, false); }
    // The accepted routine `id` has not acted today.
    bool dueToday(const QString& id, const QString& today) const;
    void runBoostRoutines(const QString& today);
    void runModelRoutines(const QString& today);
    void runWeeklyCleanup(RoutineHub& hub);
    Ollama& ollama() const;
    UploadHistory& uploads() const;
    LocalNotifications& notifications() const;

    Defaults* defaults_;
    const Clock& clock_;
    RoutineServices services_;
    int version_ = 0;
    Store store_;
    // When the automatic actions and the upload check last ran; none: not yet in this run.
    std::optional<QDateTime> lastTick_;
    std::optional<QDateTime> lastNetCheck_;
};

} // namespace tavimo
