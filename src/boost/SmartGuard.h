#pragma once

#include "sampling/ProcessSample.h"
#include "sampling/SystemSnapshot.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace tavimo {

class Clock;
class Defaults;
class LocalNotifications;
class ProcessSource;

// Watches the whole machine in the background, apart from any boost: protects a
// music app while it plays (performance mode), forecasts memory running out and
// says so on the card and in a notice, and looks for runaway processes.
class SmartGuard : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool performanceEnabled READ performanceEnabled WRITE setPerformanceEnabled NOTIFY changed)
    Q_PROPERTY(QString memoryTrendText READ memoryTrendText NOTIFY changed)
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

    // What the guard reads and posts through; each left empty is the platform's own.
    struct Services {
        Defaults* defaults = nullptr;
        const Clock* clock = nullptr;
        const ProcessSource* processes = nullptr;
        LocalNotifications* notices = nullptr;
    };

    // `defaults`: the store to use; none means the shared store at each call.
    explicit SmartGuard(Defaults* defaults = nullptr, QObject* parent = nullptr);
    explicit SmartGuard(Services services, QObject* parent = nullptr);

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
    // The runaway step of the five-second check; finds nothing yet.
    void checkRunaways(const std::vector<ProcessSample>& processes, int cores, const std::set<PID>& excluded,
                       const QDateTime& now, const LogFn& log);

    // A DJ or music-production app by its process name, helpers and updaters left out.
    static bool isMusicApp(const QString& name);
    // The name cut before the first " Helper", so an app's helpers share its name.
    static QString appName(const QString& processName);

signals:
    void changed();

private:
    Defaults& defaults() const;
    void watchMusic(const std::vector<ProcessSample>& processes, const LogFn& log);

    Defaults* defaults_;
    const Clock& clock_;
    const ProcessSource& processes_;
    LocalNotifications& notices_;

    bool performanceEnabled_;
    std::optional<ProcessSample> musicApp_;
    std::optional<MemoryForecast> memoryForecast_;
    QString memoryTrendText_;
    std::vector<MemorySample> memoryHistory_;  // the last 180 s, oldest first
    QDateTime lastMemoryNotice_;               // invalid: the distant past
    QDateTime lastCheck_;                      // invalid: the distant past
};

} // namespace tavimo
