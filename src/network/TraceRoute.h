#pragma once

#include "platform/ProcessLauncher.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tavimo {

class Clock;
class CommandTable;
class NetworkMonitor;

// Traces the routes to a few servers at once with the system's traceroute, and
// publishes each route hop by hop while the tools run. Main thread only.
class TraceRoute : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList order READ order NOTIFY changed)
    Q_PROPERTY(QDateTime started READ started NOTIFY changed)
    Q_PROPERTY(QString appName READ appName NOTIFY changed)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY changed)

public:
    // One answered or unanswered probe of a route.
    struct Hop {
        int n = 0;  // 1 to 64
        std::optional<QString> ip;  // absent when no answer came
        std::optional<double> ms;
        bool operator==(const Hop&) const = default;
    };
    // The trace of one address.
    struct Job {
        QString label;  // what the caller shows for the address
        std::vector<Hop> hops;  // in the order their lines arrived
        bool running = false;  // started and not ended yet
        bool operator==(const Job&) const = default;
    };

    // At most this many traces run at once.
    static constexpr int maxTargets = 8;

    TraceRoute(NetworkMonitor& monitor, const CommandTable& commands, ProcessLauncher& launcher, const Clock& clock,
               QObject* parent = nullptr);
    ~TraceRoute() override;

    static TraceRoute& shared();

    // Stops every trace, then traces the first eight (address, label) pairs in order.
    void traceAll(const std::vector<std::pair<QString, QString>>& targets, const QString& appName);
    // Starts one trace; nothing when the address has a job already (stopAll first).
    void start(const QString& ip, const QString& label);
    // Ends every trace and forgets every job.
    void stopAll();

    bool isRunning() const;
    // The address when exactly one is traced.
    std::optional<QString> singleTarget() const;
    std::vector<Hop> singleTargetHops() const;

    // One line of traceroute output as a hop; none for any other line.
    static std::optional<Hop> parseHopLine(const QString& line);

    // --- published ---
    const QStringList& order() const { return order_; }
    const std::map<QString, Job>& jobs() const { return jobs_; }
    const QDateTime& started() const { return started_; }
    const QString& appName() const { return appName_; }

signals:
    void changed();

private:
    // Output and end of the trace of `ip` that was started as `generation`. A stopped
    // trace's late output and end carry an older generation than a newer trace of the
    // same address, and are dropped.
    void consume(const QString& ip, std::uint64_t generation, const QString& text);
    void ended(const QString& ip, std::uint64_t generation);
    bool isCurrent(const QString& ip, std::uint64_t generation) const;

    NetworkMonitor& monitor_;
    const CommandTable& commands_;
    ProcessLauncher& launcher_;
    const Clock& clock_;

    QStringList order_;
    std::map<QString, Job> jobs_;
    QDateTime started_;
    QString appName_;
    // The tool of each address while it runs.
    std::map<QString, std::shared_ptr<ProcessLauncher::Process>> processes_;
    // Output after each address's last complete line.
    std::map<QString, QString> buffers_;
    std::map<QString, std::uint64_t> generations_;
    std::uint64_t lastGeneration_ = 0;
};

} // namespace tavimo
