// The smart guard's search for runaway processes and the baselines it judges them by.
#include "boost/SmartGuard.h"

#include "boost/ChangeJournal.h"
#include "boost/ProcessChanges.h"
#include "platform/CFormat.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/ProcessControl.h"
#include "platform/ProcessSource.h"
#include "platform/ResourceUsage.h"
#include "platform/RunningApps.h"
#include "platform/StrictJson.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace tavimo {

namespace {

constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;
constexpr double kMiB = 1024.0 * 1024.0;
constexpr qint64 kMinSamples = 60;
constexpr double kStretchSeconds = 120;
constexpr double kMemoryWindowSeconds = 600;
constexpr double kWriteWindowSeconds = 120;
constexpr double kWriteMinAgeSeconds = 110;
constexpr double kWriteRate = 40 * kMiB;
constexpr double kStoreEverySeconds = 300;
constexpr double kIgnoreSeconds = 86400;

double secondsBetween(const QDateTime& from, const QDateTime& to) { return from.msecsTo(to) / 1000.0; }

// Appends this check's value and drops what is more than `window` seconds old.
void keepWindow(std::vector<SmartGuard::TimedBytes>& samples, const QDateTime& now, double bytes, double window) {
    samples.push_back({now, bytes});
    std::erase_if(samples, [&](const SmartGuard::TimedBytes& s) { return secondsBetween(s.time, now) > window; });
}

} // namespace

const QSet<QString>& SmartGuard::skipNames() {
    // The macOS system's own, this app under its names, and on Linux the first process
    // and the display servers, which stand where launchd and WindowServer stand there.
    static const QSet<QString> names{QStringLiteral("kernel_task"), QStringLiteral("WindowServer"),
                                     QStringLiteral("launchd"),     QStringLiteral("Tavimo"),
                                     QStringLiteral("Pellam"),      QStringLiteral("tavimo"),
                                     QStringLiteral("systemd"),     QStringLiteral("Xorg"),
                                     QStringLiteral("Xwayland")};
    return names;
}

void SmartGuard::checkRunaways(const std::vector<ProcessSample>& processes, int cores, const std::set<PID>& excluded,
                               const QDateTime& when, const LogFn& log) {
    // Every date kept here is in UTC: arithmetic on local times asks the time zone
    // database at each step, which cost more than reading the processes.
    const QDateTime now = when.toUTC();
    const std::vector<Runaway> before = runaways_;

    std::set<PID> alive;
    for (const ProcessSample& s : processes) alive.insert(s.pid);
    std::erase_if(watches_, [&](const auto& entry) { return !alive.count(entry.first); });
    std::erase_if(runaways_, [&](const Runaway& r) { return !alive.count(r.pid); });
    std::erase_if(notified_, [&](PID pid) { return !alive.count(pid); });

    for (const ProcessSample& s : processes) {
        if (excluded.count(s.pid) || skipNames().contains(s.name)) continue;
        const auto ignored = ignoredUntil_.find(appName(s.name));
        if (ignored != ignoredUntil_.end() && ignored->second > now) continue;
        const double coresUsed = s.cpuPercentOfMac / 100.0 * cores;
        const std::optional<QString> reason = judge(s, coresUsed, watches_[s.pid], now);
        keepListed(s, reason, now, log);
    }

    storeBaselines(now);
    if (runaways_ != before) emit changed();
}

std::optional<QString> SmartGuard::judge(const ProcessSample& process, double coresUsed, Watch& watch,
                                         const QDateTime& now) {
    const QString app = appName(process.name);
    const ResourceUsage& use = currentUsage(process.pid, watch);
    const std::optional<double> footprint =
        use.footprintBytes ? std::optional<double>(double(*use.footprintBytes)) : std::nullopt;
    const auto known = baselines_.find(app);
    const Baseline usual = known != baselines_.end() ? known->second : Baseline{coresUsed, footprint.value_or(0), 0};
    const bool learned = usual.samples >= kMinSamples;
    std::optional<QString> reason;

    // CPU: far above its usual cores at every check of two minutes.
    if (learned && coresUsed >= std::max(1.5, 3 * usual.cores + 0.5)) {
        if (!watch.highCPUSince) watch.highCPUSince = now;
        if (secondsBetween(*watch.highCPUSince, now) >= kStretchSeconds)
            reason = cFormat("%.1f cores for 2+ min (usually %.1f).", coresUsed, usual.cores);
    } else {
        watch.highCPUSince.reset();
    }

    // Memory: large, far above its usual, and grown fast within the window.
    if (footprint) {
        keepWindow(watch.memory, now, *footprint, kMemoryWindowSeconds);
        const double growth = *footprint - watch.memory.front().bytes;
        if (learned && !reason && *footprint > std::max(3 * kGiB, 2.5 * usual.memory) && growth > 1.5 * kGiB)
            reason = cFormat("%.1f GB and growing (+%.1f GB in 10 min, usually %.1f GB).", *footprint / kGiB,
                                       growth / kGiB, usual.memory / kGiB);
    }

    // Disk writes: a high average rate over two minutes; no baseline needed.
    if (use.writtenBytes) {
        keepWindow(watch.writes, now, double(*use.writtenBytes), kWriteWindowSeconds);
        const TimedBytes& start = watch.writes.front();
        const double age = secondsBetween(start.time, now);
        if (age >= kWriteMinAgeSeconds) {
            const double rate = (double(*use.writtenBytes) - start.bytes) / age;
            if (rate > kWriteRate && !reason) reason = cFormat("Writing %.0f MB/s for 2+ min.", rate / kMiB);
        }
    }

    // Learning, only while the process behaves: the plain mean of the first 60
    // samples, then a slow moving average.
    if (!reason && !watch.highCPUSince) {
        const double weight = usual.samples <= kMinSamples - 1 ? 1.0 / double(usual.samples + 1) : 0.02;
        Baseline next = usual;
        next.cores = usual.cores + (coresUsed - usual.cores) * weight;
        if (footprint) next.memory = usual.memory + (*footprint - usual.memory) * weight;
        next.samples = usual.samples + 1;
        baselines_[app] = next;
    }
    return reason;
}

const ResourceUsage& SmartGuard::currentUsage(PID pid, Watch& watch) const {
    // Reading status and io costs far more than the clock; most processes sleep
    // between checks. The clock is read first, so a run after the usage read moves
    // it by the next check.
    const std::optional<std::uint64_t> ran = usage_.cpuTimeNanos(pid);
    if (!ran || ran != watch.usageCPUTime) {
        watch.usage = usage_.usage(pid);
        watch.usageCPUTime = ran;
    }
    return watch.usage;
}

void SmartGuard::keepListed(const ProcessSample& process, const std::optional<QString>& reason, const QDateTime& now,
                            const LogFn& log) {
    const QString app = appName(process.name);
    const auto entry =
        std::find_if(runaways_.begin(), runaways_.end(), [&](const Runaway& r) { return r.pid == process.pid; });
    if (!reason) {
        // A calmed entry stays until its process ends.
        if (entry != runaways_.end() && !entry->calmed) runaways_.erase(entry);
        return;
    }
    if (entry != runaways_.end()) {
        if (!entry->calmed && entry->reason != *reason) *entry = Runaway{process.pid, app, *reason, entry->since, false};
        return;
    }
    runaways_.push_back(Runaway{process.pid, app, *reason, now, false});
    if (notified_.count(process.pid)) return;
    notified_.insert(process.pid);
    if (log) log(QStringLiteral("exclamationmark.triangle"), app + QStringLiteral(" looks stuck: ") + *reason);
    notify(app + QStringLiteral(" looks stuck"), *reason);
}

void SmartGuard::storeBaselines(const QDateTime& now) {
    if (secondsBetween(lastBaselineSave_, now) <= kStoreEverySeconds) return;
    lastBaselineSave_ = now;
    if (const std::optional<QByteArray> data = encodeBaselines(baselines_))
        defaults().setData(QString::fromLatin1(baselineKey), *data);
}

std::optional<QByteArray> SmartGuard::encodeBaselines(const std::map<QString, Baseline>& baselines) {
    QJsonObject root;
    for (const auto& [name, b] : baselines) {
        // JSON has no form for an infinite or undefined number.
        if (!std::isfinite(b.cores) || !std::isfinite(b.memory)) return std::nullopt;
        root.insert(name, QJsonObject{{QStringLiteral("cores"), b.cores},
                                      {QStringLiteral("memory"), b.memory},
                                      {QStringLiteral("samples"), b.samples}});
    }
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::optional<std::map<QString, SmartGuard::Baseline>> SmartGuard::decodeBaselines(const QByteArray& data) {
    StrictJson json;
    const QJsonObject root = json.document(data);
    std::map<QString, Baseline> baselines;
    for (auto it = root.begin(); it != root.end() && json.ok(); ++it) {
        const QJsonObject entry = json.object(it.value());
        const Baseline b{json.number(entry, QLatin1String("cores")), json.number(entry, QLatin1String("memory")),
                         json.integer(entry, QLatin1String("samples"))};
        baselines[it.key()] = b;
    }
    if (!json.ok()) return std::nullopt;
    return baselines;
}

void SmartGuard::calm(const Runaway& runaway) {
    lane_.run([this, runaway]() -> dispatch::Lane::Answer {
        // Nothing gives it its priority back; the journal holds it until quit, for a crash.
        if (!changes_->setBackground(runaway.pid, true)) return {};
        const std::optional<ProcessInfo> info = processes_.info(runaway.pid);
        return [this, runaway, info] {
            if (info) calmedStarts_[runaway.pid] = info->startTime;
            const auto entry = std::find(runaways_.begin(), runaways_.end(), runaway);
            if (entry != runaways_.end()) {
                entry->calmed = true;
                emit changed();
            }
        };
    });
}

void SmartGuard::quit(const Runaway& runaway) {
    const bool asked = apps_.app(runaway.pid) && apps_.requestQuit(runaway.pid);
    if (!asked) control_.terminate(runaway.pid);
    forget(runaway.pid);
}

void SmartGuard::ignoreToday(const Runaway& runaway) {
    ignoredUntil_[runaway.name] = clock_.now().toUTC().addSecs(qint64(kIgnoreSeconds));
    forget(runaway.pid);
}

void SmartGuard::keepCalmedAtQuit() {
    lane_.close();
    if (journal_)
        for (const auto& [pid, start] : calmedStarts_) journal_->remove(pid, start, ProcessChange::Kind::background);
    calmedStarts_.clear();
}

void SmartGuard::forget(std::int32_t pid) {
    if (std::erase_if(runaways_, [&](const Runaway& r) { return r.pid == pid; }) > 0) emit changed();
}

QVariantList SmartGuard::runawayList() const {
    QVariantList list;
    for (const Runaway& r : runaways_) list.append(QVariant::fromValue(r));
    return list;
}

} // namespace tavimo
