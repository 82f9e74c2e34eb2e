#pragma once

#include "platform/Dispatch.h"
#include "platform/ResourceUsage.h"
#include "sampling/ProcessSample.h"
#include "sampling/SystemSnapshot.h"

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tavimo {

class Clock;
class Defaults;
class ChangeJournal;
class LocalNotifications;
class ProcessChanges;
class ProcessControl;
class ProcessSource;
class RunningApps;

// A process that, against what is normal for its app, runs away with the CPU, memory
// or the disk; its identity is `pid`.
struct Runaway {
    Q_GADGET
    Q_PROPERTY(int pid MEMBER pid CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString reason MEMBER reason CONSTANT)
    Q_PROPERTY(QDateTime since MEMBER since CONSTANT)
    Q_PROPERTY(bool calmed MEMBER calmed CONSTANT)
public:
    std::int32_t pid = 0;
    QString name;    // the app name
    QString reason;  // why it was listed
    QDateTime since;  // when it was listed; kept when the reason changes
    bool calmed = false;  // the user moved it to background priority

    bool operator==(const Runaway&) const = default;
};

// Watches the whole machine in the background, apart from any boost: protects a
// music app while it plays (performance mode), forecasts memory running out and
// says so on the card and in a notice, and looks for runaway processes.
class SmartGuard : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool performanceEnabled READ performanceEnabled WRITE setPerformanceEnabled NOTIFY changed)
    Q_PROPERTY(QString memoryTrendText READ memoryTrendText NOTIFY changed)
    Q_PROPERTY(QVariantList runaways READ runawayList NOTIFY changed)
public:
    using PID = std::int32_t;
    // An icon name and a text for the activity log.
    using LogFn = std::function<void(const QString& icon, const QString& text)>;

    struct MemoryForecast {
        QString title;
        QString detail;
        QStringList topApps;  // one line per app
        bool urgent = false;
        bool operator==(const MemoryForecast&) const = default;
    };
    struct MemorySample {
        QDateTime time;
        double used = 0;  // bytes
        double swap = 0;  // bytes
    };
    using Runaway = tavimo::Runaway;
    // What is normal for one app, learned while it behaves.
    struct Baseline {
        double cores = 0;   // cores its processes usually use
        double memory = 0;  // bytes its processes usually hold
        qint64 samples = 0;
        bool operator==(const Baseline&) const = default;
    };
    // One value of a process at one check.
    struct TimedBytes {
        QDateTime time;
        double bytes = 0;
    };
    // What the checks keep of one process between them.
    struct Watch {
        std::optional<QDateTime> highCPUSince;  // the current stretch of high CPU
        std::vector<TimedBytes> memory;         // footprints of the last 600 s, oldest first
        std::vector<TimedBytes> writes;         // bytes written so far, over the last 120 s
        // The usage last read and the CPU time read just before it: while that time
        // stands still the process has not run, and the reading still holds.
        ResourceUsage usage;
        std::optional<std::uint64_t> usageCPUTime;
    };
    static constexpr const char* baselineKey = "runawayBaselines";

    // What the guard reads and posts through; each left empty is the platform's own.
    struct Services {
        Defaults* defaults = nullptr;
        const Clock* clock = nullptr;
        const ProcessSource* processes = nullptr;
        LocalNotifications* notices = nullptr;
        // The runaway checks' reads, and the card's calm and quit.
        const ResourceUsageSource* usage = nullptr;
        ProcessControl* control = nullptr;
        RunningApps* apps = nullptr;
        // Where a calmed process is noted; none keeps no journal.
        ChangeJournal* journal = nullptr;
        // Where the card's calm is carried out: off the main thread, the answer back on it.
        dispatch::Queues queues;
    };

    // `defaults`: the store to use; none means the shared store at each call.
    explicit SmartGuard(Defaults* defaults = nullptr, QObject* parent = nullptr);
    explicit SmartGuard(Services services, QObject* parent = nullptr);
    ~SmartGuard() override;

    static SmartGuard& shared();

    // Performance mode for music apps; stored under "performanceMode", on when missing.
    bool performanceEnabled() const { return performanceEnabled_; }
    void setPerformanceEnabled(bool on);
    const std::optional<ProcessSample>& musicApp() const { return musicApp_; }
    const std::optional<MemoryForecast>& memoryForecast() const { return memoryForecast_; }
    const QString& memoryTrendText() const { return memoryTrendText_; }
    const std::vector<MemorySample>& memoryHistory() const { return memoryHistory_; }

    // Performance mode is on and a music app runs.
    bool isProtectingMusic() const { return performanceEnabled_ && musicApp_.has_value(); }

    // The hub's tick, last of its steps. `protectedPIDs` are never judged runaways.
    void tick(const std::vector<ProcessSample>& processes, const SystemSnapshot& system, int cores,
              const std::set<PID>& protectedPIDs, const LogFn& log);

    // The memory step of the five-second check.
    void forecastMemory(const SystemSnapshot& system, const std::vector<ProcessSample>& processes, const QDateTime& now);
    // The five apps holding the most memory, as "Name – 1.2 GB" lines.
    QStringList topMemoryApps(const std::vector<ProcessSample>& processes) const;
    // Posts a notice, silent while a music app is protected.
    void notify(const QString& title, const QString& body);
    // The runaway step of the five-second check: judges each process against its
    // app's baseline, keeps `runaways`, logs and notifies a newly listed process once,
    // and learns the baselines of the apps that behave.
    void checkRunaways(const std::vector<ProcessSample>& processes, int cores, const std::set<PID>& excluded,
                       const QDateTime& now, const LogFn& log);

    // The processes judged runaways, in the order they were listed.
    const std::vector<Runaway>& runaways() const { return runaways_; }
    const std::map<QString, Baseline>& baselines() const { return baselines_; }
    // The card's actions on one listed runaway. Calm: background priority, carried out off
    // the main thread (a move may wait on the kernel); once done the entry is marked calmed
    // and stays listed until the process ends. Nothing changes when the system refuses.
    Q_INVOKABLE void calm(const tavimo::Runaway& runaway);
    // A calm is being carried out.
    bool calming() const { return lane_.busy(); }
    // Asks the app to quit the ordinary way, else sends SIGTERM; the entry goes.
    Q_INVOKABLE void quit(const tavimo::Runaway& runaway);
    // Leaves every process of the entry's app alone for 24 hours; the entry goes.
    Q_INVOKABLE void ignoreToday(const tavimo::Runaway& runaway);
    // At quit: a calm under way finishes first; the calmed processes keep their background
    // priority, as the user chose, and leave the journal, so the next launch does not take
    // them for a crash's leftovers.
    void keepCalmedAtQuit();

    // Names of processes never judged: the system's own and this app's.
    static const QSet<QString>& skipNames();
    // The stored form of the baselines, and back; none when any entry is incomplete.
    static std::optional<QByteArray> encodeBaselines(const std::map<QString, Baseline>& baselines);
    static std::optional<std::map<QString, Baseline>> decodeBaselines(const QByteArray& data);

    // A DJ or music-production app by its process name, helpers and updaters left out.
    static bool isMusicApp(const QString& name);
    // The name cut before the first " Helper", so an app's helpers share its name.
    static QString appName(const QString& processName);

signals:
    void changed();

private:
    Defaults& defaults() const;
    void watchMusic(const std::vector<ProcessSample>& processes, const LogFn& log);
    // The reason the process runs away now, or none; updates its watch.
    std::optional<QString> judge(const ProcessSample& process, double coresUsed, Watch& watch, const QDateTime& now);
    // The process's usage: read again only when it ran since the watch's reading.
    const ResourceUsage& currentUsage(PID pid, Watch& watch) const;
    void keepListed(const ProcessSample& process, const std::optional<QString>& reason, const QDateTime& now,
                    const LogFn& log);
    void storeBaselines(const QDateTime& now);
    void forget(std::int32_t pid);
    QVariantList runawayList() const;

    Defaults* defaults_;
    const Clock& clock_;
    const ProcessSource& processes_;
    LocalNotifications& notices_;
    const ResourceUsageSource& usage_;
    ProcessControl& control_;
    RunningApps& apps_;
    std::unique_ptr<ProcessChanges> changes_;
    ChangeJournal* journal_;
    std::map<PID, std::uint64_t> calmedStarts_;  // calmed processes and their start times
    dispatch::Lane lane_;  // the calms; goes before changes_, which its jobs use

    bool performanceEnabled_;
    std::optional<ProcessSample> musicApp_;
    std::optional<MemoryForecast> memoryForecast_;
    QString memoryTrendText_;
    std::vector<MemorySample> memoryHistory_;  // the last 180 s, oldest first
    QDateTime lastMemoryNotice_;               // invalid: the distant past
    QDateTime lastCheck_;                      // invalid: the distant past

    std::vector<Runaway> runaways_;
    std::map<QString, Baseline> baselines_;  // by app name
    std::map<PID, Watch> watches_;
    std::set<PID> notified_;                 // listed once while they live: no second notice
    std::map<QString, QDateTime> ignoredUntil_;  // by app name
    QDateTime lastBaselineSave_;             // the guard's creation until the first store
};

} // namespace tavimo

Q_DECLARE_METATYPE(tavimo::Runaway)
