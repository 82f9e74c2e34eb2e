/*
 * Runs one traceroute process per address and turns its output into hops while it arrives. start
 * enters the job under a new generation and launches the tool, whose handlers pass output to
 * consume and the end to ended. consume cuts the text into lines, keeps those that parse as hops
 * and asks the monitor about their public addresses. The maps keyed by address belong together,
 * and stopAll empties them all.
 */
#include "network/TraceRoute.h"

#include "network/NetworkMonitor.h"
#include "platform/Clock.h"
#include "platform/CommandRunner.h"
#include "platform/DecimalText.h"

#include <QPointer>
#include <cmath>

namespace tavimo {

TraceRoute::TraceRoute(NetworkMonitor& monitor, const CommandTable& commands, ProcessLauncher& launcher,
                       const Clock& clock, QObject* parent)
    : QObject(parent), monitor_(monitor), commands_(commands), launcher_(launcher), clock_(clock),
      started_(clock.now()) {}

TraceRoute::~TraceRoute() = default;

TraceRoute& TraceRoute::shared() {
    // Created at first use and never deleted, so it lives as long as the process.
    static TraceRoute* instance = new TraceRoute(NetworkMonitor::shared(), CommandTable::system(),
                                                 ProcessLauncher::system(), Clock::system());
    return *instance;
}

void TraceRoute::traceAll(const std::vector<std::pair<QString, QString>>& targets, const QString& appName) {
    // Must come before the name is set, since stopAll clears it.
    stopAll();
    appName_ = appName;
    emit changed();
    for (std::size_t i = 0; i < targets.size() && i < std::size_t(maxTargets); ++i)
        start(targets[i].first, targets[i].second);
}

void TraceRoute::start(const QString& ip, const QString& label) {
    if (jobs_.count(ip)) return;
    // The first trace after a stop sets the start time; traces added to it keep that time.
    if (order_.isEmpty()) started_ = clock_.now();
    order_.append(ip);
    jobs_[ip] = Job{label, {}, true};
    // Set before the launch, because isCurrent drops output whose generation is not registered.
    const std::uint64_t generation = ++lastGeneration_;
    generations_[ip] = generation;
    emit changed();

    // Becomes null when this object is destroyed, so a handler called later does nothing.
    QPointer self(this);
    ProcessLauncher::Handlers handlers{
        [self, ip, generation](const QByteArray& data) {
            if (self) self->consume(ip, generation, stringFromData(data));
        },
        [self, ip, generation] {
            if (self) self->ended(ip, generation);
        },
    };
    std::shared_ptr<ProcessLauncher::Process> process = launcher_.launch(commands_.traceroute(ip), this, std::move(handlers));
    // Without a process the job stays listed as ended, with no hops.
    if (!process) {
        jobs_[ip].running = false;
        emit changed();
        return;
    }
    processes_[ip] = std::move(process);
}

void TraceRoute::stopAll() {
    for (const auto& [ip, process] : processes_) process->terminate();
    processes_.clear();
    buffers_.clear();
    // With no generation left, isCurrent turns down whatever the stopped tools still deliver.
    generations_.clear();
    order_.clear();
    jobs_.clear();
    appName_.clear();
    emit changed();
}

bool TraceRoute::isRunning() const {
    return std::any_of(jobs_.begin(), jobs_.end(), [](const auto& job) { return job.second.running; });
}

std::optional<QString> TraceRoute::singleTarget() const {
    return order_.size() == 1 ? std::optional<QString>(order_.front()) : std::nullopt;
}

std::vector<TraceRoute::Hop> TraceRoute::singleTargetHops() const {
    const std::optional<QString> target = singleTarget();
    if (!target) return {};
    const auto job = jobs_.find(*target);
    return job == jobs_.end() ? std::vector<Hop>{} : job->second.hops;
}

bool TraceRoute::isCurrent(const QString& ip, std::uint64_t generation) const {
    const auto known = generations_.find(ip);
    return known != generations_.end() && known->second == generation && jobs_.count(ip);
}

void TraceRoute::consume(const QString& ip, std::uint64_t generation, const QString& text) {
    if (!isCurrent(ip, generation)) return;
    QString& buffer = buffers_[ip];
    buffer += text;
    Job& job = jobs_[ip];
    bool grew = false;
    for (qsizetype end = buffer.indexOf(u'\n'); end >= 0; end = buffer.indexOf(u'\n')) {
        const QString line = buffer.left(end);
        buffer.remove(0, end + 1);
        const std::optional<Hop> hop = parseHopLine(line);
        if (!hop) continue;
        job.hops.push_back(*hop);
        grew = true;
        if (hop->ip && !NetworkMonitor::isPrivateAddress(*hop->ip)) monitor_.lookUpServerInfo({*hop->ip});
    }
    // One signal for the whole piece, however many hops it held.
    if (grew) emit changed();
}

void TraceRoute::ended(const QString& ip, std::uint64_t generation) {
    if (!isCurrent(ip, generation)) return;
    // A last line without its line end is still a hop.
    consume(ip, generation, QStringLiteral("\n"));
    jobs_[ip].running = false;
    processes_.erase(ip);
    emit changed();
}

std::optional<TraceRoute::Hop> TraceRoute::parseHopLine(const QString& line) {
    const QStringList pieces = line.split(u' ', Qt::SkipEmptyParts);
    if (pieces.size() < 2) return std::nullopt;
    const std::optional<int> n = parseDecimal<int>(pieces[0]);
    if (!n || *n < 1 || *n > 64) return std::nullopt;
    // An unanswered probe still gives a hop, so its number stays in the route.
    if (pieces[1] == QLatin1String("*")) return Hop{*n, std::nullopt, std::nullopt};
    if (!pieces[1].contains(u'.') && !pieces[1].contains(u':')) return std::nullopt;
    Hop hop{*n, pieces[1], std::nullopt};
    const qsizetype unit = pieces.indexOf(QStringLiteral("ms"));
    if (unit > 0) {
        bool ok = false;
        const double ms = pieces[unit - 1].toDouble(&ok);
        // A round trip takes a finite, non-negative time: "-1.1", "nan" or "inf" is none.
        if (ok && std::isfinite(ms) && ms >= 0) hop.ms = ms;
    }
    return hop;
}

} // namespace tavimo
