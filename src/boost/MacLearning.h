#pragma once

#include "boost/AIWorkload.h"
#include "boost/MacLearningStore.h"
#include "boost/RestartSummary.h"
#include "boost/WorkloadChoice.h"
#include "sampling/ProcessSample.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tavimo {

class BootTime;
class ChangeJournal;
class Clock;
class Defaults;
class ProcessChanges;
class ProcessControl;
class ProcessSource;

// The app's memory of how each app behaves under a boost and of how this Mac
// starts. Per app: boosts, the user's picks and early stops, workload samples and
// the hours boosts begin, with the Boost settings remembered for it; from these
// the target ranking score, Autopilot's start delay and the "Learned on this Mac"
// rows. Of each start-up of the machine: how long it took to be ready, and which
// login apps were heavy, so that those are held back at the next start-ups. Not
// observable: callers ask for fresh values. Main thread only.
class MacLearning {
public:
    using Store = MacLearningStore;
    using PID = std::int32_t;

    // What the start-up watch reads and changes; each left empty is the platform's own.
    struct StartupServices {
        const BootTime* boot = nullptr;
        ProcessControl* control = nullptr;
        PID ownPID = 0;  // 0: this process
        const ProcessSource* source = nullptr;
        // Where each login app held back is noted until it is let go; none keeps no journal.
        ChangeJournal* journal = nullptr;
    };

    // One start-up as it is being watched; kept in memory only.
    struct Watch {
        QDateTime boot;
        std::map<QString, double> cpu;       // by process name lower-cased: CPU percent × seconds
        std::map<QString, QString> names;    // by the same key: the name as sampled
        std::map<PID, QString> calmed;       // moved to background priority by this watch
        std::optional<QDateTime> calmSince;  // since when the whole machine has been calm
        std::optional<QDateTime> lastTick;
        bool calmOff = false;                // no more calming in this watch
    };

    static constexpr double window = 720;      // seconds after the boot: ready at the latest
    static constexpr double calmCPU = 25;      // whole-machine CPU percent that counts as calm
    static constexpr double calmFor = 30;      // seconds of calm that make the machine ready
    static constexpr qint64 minSeen = 2;       // heavy start-ups before a login app is calmed
    static constexpr double minCPUSeconds = 60;

    // Where the watch's process moves run: handed work that runs off the main thread and
    // returns what then runs on the main thread (a `dispatch::Lane`'s work). None: at once.
    using Answer = std::function<void()>;
    using Moves = std::function<void(std::function<Answer()> work)>;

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
    MacLearning(Defaults* defaults, const Clock& clock, StartupServices startup);
    ~MacLearning();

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

    // --- the start-up watch ---
    // When the operating system started, in seconds since 1970.
    std::optional<double> bootTime() const;
    // Starts watching when this launch follows a fresh boot not watched before;
    // returns the note for the activity log.
    std::optional<QString> beginStartupWatch();
    // Login apps heavy in at least two start-ups that the user never boosted or picked:
    // key (process name lower-cased) → name.
    std::map<QString, QString> calmCandidates() const;
    // One tick of the watch. `protectedPIDs` are never calmed; `allowCalming` false
    // releases the calmed apps and stops calming for this start-up. Returns the log
    // line once the start-up has been learned. The calming and releasing run through
    // `moves`; an app counts as calmed once its move has answered.
    std::optional<QString> startupTick(const std::vector<ProcessSample>& processes, std::optional<PID> frontmost,
                                       const std::set<PID>& protectedPIDs, bool allowCalming, double macCPUPercent,
                                       const Moves& moves = {});
    // Records the finished start-up and returns its log line; the calmed apps are
    // released through `moves`.
    QString finishRestart(double readySeconds, const Moves& moves = {});
    // At quit, with no move still running: every app the watch holds back gets its
    // priority back, here, and calming stops.
    void stopCalming();
    const std::optional<Watch>& watch() const { return watch_; }
    bool watchDone() const { return watchDone_; }

private:
    Defaults& defaults() const;
    // The record of `app`, created when missing, with its name and last use brought up to date.
    LearnedApp& touch(const QString& app);
    const LearnedApp* find(const QString& app) const;
    QString rowText(const LearnedApp& app, const QString& key, double defaultDelay) const;
    // Hands to `moves` the release of `release` and the calming of `calm`; those calmed
    // are recorded when the work answers, while the watch still calms.
    void move(std::vector<PID> release, std::map<PID, QString> calm, const Moves& moves);
    // Releases every process the watch calmed and forgets them.
    void restoreCalmed(Watch& watch, const Moves& moves);

    Defaults* defaults_;
    const Clock& clock_;
    Store store_;
    // The stored bytes that could not be read, until the first save keeps them aside.
    std::optional<QByteArray> unreadable_;

    const BootTime& boot_;
    std::unique_ptr<ProcessChanges> changes_;
    const PID ownPID_;
    std::optional<Watch> watch_;
    bool watchDone_ = false;
};

} // namespace tavimo
