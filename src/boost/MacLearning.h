#pragma once

#include "boost/AIWorkload.h"
#include "boost/MacLearningStore.h"
#include "boost/RestartSummary.h"
#include "boost/WorkloadChoice.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace tavimo {

class Clock;
class Defaults;

// The app's memory of how each app behaves under a boost and of how this Mac
// starts. Per app: boosts, the user's picks and early stops, workload samples and
// the hours boosts begin, with the Boost settings remembered for it; from these
// the target ranking score, Autopilot's start delay and the "Learned on this Mac"
// rows. Not observable: callers ask for fresh values. Main thread only.
class MacLearning {
public:
    using Store = MacLearningStore;

    // One "Learned on this Mac" row; `id` is the app's key in the store.
    struct LearnedRow {
        QString id;
        QString name;
        QString text;
        QString prefs;  // the remembered settings in words, or empty

        bool operator==(const LearnedRow&) const = default;
    };

    // Reads the stored record; an empty store when there is none or it cannot be read.
    // `defaults` none: the shared store at each use.
    MacLearning(Defaults* defaults, const Clock& clock);

    static MacLearning& shared();

    static constexpr const char* storeKey = "macLearning";

    const Store& store() const { return store_; }
    // Writes the whole store. Unreadable bytes found at creation are first kept
    // under the key + ".unreadable", so starting afresh loses nothing silently.
    void save();
    // Replaces everything learned by an empty store and saves.
    void reset();

    // One tick sample of `workload` during an Autopilot boost of `app`; does not save.
    void noteWorkload(const QString& app, AIWorkload workload);
    // An Autopilot boost of `app` has just started.
    void noteBoost(const QString& app);
    // An Autopilot boost of `app` ended after `seconds`.
    void noteBoostEnded(const QString& app, bool userStopped, double seconds);
    // The user picked `app` as the target.
    void notePicked(const QString& app);
    // Writes the Boost settings remembered for `app` (none forgets them) and saves.
    void rememberPrefs(const QString& app, std::optional<AppPrefs> prefs);
    // Remembers the user's "Runs on" choice for `app`; `automatic` forgets it.
    void rememberWorkload(const QString& app, WorkloadChoice choice);
    // Forgets the remembered settings of the app stored under `key` (a row id, used as is).
    void forgetPrefs(const QString& key);

    // Rank of `app` for the automatic target: picks count three, early stops take three off.
    qint64 score(const QString& app) const;
    // Seconds Autopilot waits before boosting `app`; `fallback` is the Mac profile's delay.
    double boostDelay(const QString& app, double fallback) const;
    // The remembered settings, or none when no field is remembered.
    std::optional<AppPrefs> learnedPrefs(const QString& app) const;
    // At most 8 rows, the most boosted first.
    std::vector<LearnedRow> learnedRows(double defaultDelay) const;

    // The setting "learnRestarts"; on when missing.
    bool learnRestarts() const;
    void setLearnRestarts(bool on);
    // The start-up learning as the Autopilot card shows it.
    RestartSummary restartSummary() const;
    // Whole seconds (halves away from zero): "42 s", "1 min", "1 min 35 s".
    static QString durationText(double seconds);

private:
    Defaults& defaults() const;
    // The record of `app`, created when missing, with its name and last use brought up to date.
    LearnedApp& touch(const QString& app);
    const LearnedApp* find(const QString& app) const;
    QString rowText(const LearnedApp& app, const QString& key, double defaultDelay) const;

    Defaults* defaults_;
    const Clock& clock_;
    Store store_;
    // The stored bytes that could not be read, until the first save keeps them aside.
    std::optional<QByteArray> unreadable_;
};

} // namespace tavimo
