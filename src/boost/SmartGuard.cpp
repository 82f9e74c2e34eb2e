/*
 * Runs the guard's periodic work on data handed to it by tick. The search for a music app comes
 * first; at most once in five seconds the memory forecast and then the runaway check follow. The
 * music app found is shared state: it is kept out of the runaway check and silences notices while
 * performance mode is on. The forecast fits a line through recent memory samples and turns its
 * slope into the trend text, the card and, now and then, a notice. Listeners hear of visible
 * changes through changed().
 */
#include "boost/SmartGuard.h"

#include "boost/ChangeJournal.h"
#include "boost/ProcessChanges.h"
#include "platform/CFormat.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/LocalNotifications.h"
#include "platform/ProcessControl.h"
#include "platform/ProcessSource.h"
#include "platform/ResourceUsage.h"
#include "platform/RunningApps.h"

#include <QHash>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <map>

namespace tavimo {

namespace {

const QString performanceKey = QStringLiteral("performanceMode");
constexpr double kCheckSeconds = 5;
constexpr double kHistorySeconds = 180;
constexpr double kNoticeSeconds = 900;
// About 60 MB a minute; slower growth counts as steady.
constexpr double kFillingBytesPerSecond = 1'000'000;
constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;

QString wholeNumber(double value) { return QString::number(static_cast<long long>(value)); }

SmartGuard::Services makeServices(Defaults* defaults) {
    SmartGuard::Services services;
    services.defaults = defaults;
    return services;
}

} // namespace

SmartGuard::SmartGuard(Defaults* defaults, QObject* parent) : SmartGuard(makeServices(defaults), parent) {}

// The guard keeps references and pointers to the services, so they must outlive it. Initialisation
// follows the declaration order in the header: changes_ needs control_ and processes_, and reading
// the stored switch through defaults() needs defaults_ to be set already.
SmartGuard::SmartGuard(Services services, QObject* parent)
    : QObject(parent),
      defaults_(services.defaults),
      clock_(services.clock ? *services.clock : Clock::system()),
      processes_(services.processes ? *services.processes : ProcessSource::system()),
      notices_(services.notices ? *services.notices : LocalNotifications::system()),
      usage_(services.usage ? *services.usage : ResourceUsageSource::system()),
      control_(services.control ? *services.control : ProcessControl::system()),
      apps_(services.apps ? *services.apps : RunningApps::system()),
      changes_(std::make_unique<ProcessChanges>(control_, processes_, services.journal)),
      journal_(services.journal),
      lane_(std::move(services.queues), this),
      performanceEnabled_(defaults().boolValue(performanceKey, true)),
      lastBaselineSave_(clock_.now().toUTC()) {
    // Stored baselines that cannot be decoded count as none, and learning starts again from an
    // empty map.
    if (const std::optional<QByteArray> data = defaults().data(QString::fromLatin1(baselineKey)))
        baselines_ = decodeBaselines(*data).value_or(std::map<QString, Baseline>{});
}

Defaults& SmartGuard::defaults() const { return defaults_ ? *defaults_ : Defaults::shared(); }

// Defined here because the header only forward-declares ProcessChanges, and deleting it through
// the unique_ptr needs the full type.
SmartGuard::~SmartGuard() = default;

SmartGuard& SmartGuard::shared() {
    // Never deleted, so its destructor does not run while other statics are being torn down at
    // exit.
    static SmartGuard* instance = new SmartGuard([] {
        Services services;
        services.journal = &ChangeJournal::shared();
        return services;
    }());
    return *instance;
}

void SmartGuard::setPerformanceEnabled(bool on) {
    // An unchanged value neither writes to the store nor emits a signal.
    if (on == performanceEnabled_) return;
    performanceEnabled_ = on;
    defaults().setBool(performanceKey, on);
    emit changed();
}

bool SmartGuard::isMusicApp(const QString& name) {
    static const QStringList excluded{QStringLiteral("helper"), QStringLiteral("crash"), QStringLiteral("updater"),
                                      QStringLiteral("agent")};
    static const QStringList apps{
        QStringLiteral("traktor"),   QStringLiteral("rekordbox"), QStringLiteral("serato"),
        QStringLiteral("virtualdj"), QStringLiteral("virtual dj"), QStringLiteral("djay"),
        QStringLiteral("mixxx"),     QStringLiteral("engine dj"), QStringLiteral("maschine"),
        QStringLiteral("ableton"),   QStringLiteral("logic pro"), QStringLiteral("mainstage"),
        QStringLiteral("fl studio"), QStringLiteral("bitwig"),    QStringLiteral("reaper"),
        QStringLiteral("pro tools"), QStringLiteral("cubase"),    QStringLiteral("studio one"),
        QStringLiteral("garageband")};
    const QString lower = name.toLower();
    const auto in = [&](const QString& part) { return lower.contains(part); };
    // Exclusions go first because a helper carries its app's name too: "Ableton Helper" holds both
    // "ableton" and "helper" and must give false. Only the name is lowered, so the entries in both
    // lists have to be lower case.
    if (std::any_of(excluded.begin(), excluded.end(), in)) return false;
    return std::any_of(apps.begin(), apps.end(), in);
}

QString SmartGuard::appName(const QString& processName) {
    // "Mixxx Helper (GPU)" becomes "Mixxx". The search is case-sensitive and needs the leading
    // space, so "Mixxx helper" stays whole.
    const qsizetype cut = processName.indexOf(QLatin1String(" Helper"));
    return cut < 0 ? processName : processName.left(cut);
}

void SmartGuard::tick(const std::vector<ProcessSample>& processes, const SystemSnapshot& system, int cores,
                      const std::set<PID>& protectedPIDs, const LogFn& log) {
    // Stands before the five-second gate so that a music app is noticed on every tick, and before
    // the runaway check so that the pid excluded there is current.
    watchMusic(processes, log);

    const QDateTime now = clock_.now();
    if (lastCheck_.isValid() && lastCheck_.msecsTo(now) < kCheckSeconds * 1000) return;
    lastCheck_ = now;
    forecastMemory(system, processes, now);
    std::set<PID> excluded = protectedPIDs;
    // This holds even with performance mode off, since musicApp_ is tracked either way.
    if (musicApp_) excluded.insert(musicApp_->pid);
    checkRunaways(processes, cores, excluded, now, log);
}

void SmartGuard::watchMusic(const std::vector<ProcessSample>& processes, const LogFn& log) {
    // Names repeat from tick to tick, and the test lowers a name and searches it 23
    // times: its answers are kept (a pure function's, so one store serves every guard).
    thread_local QHash<QString, bool> answers;
    const auto music = [](const QString& name) {
        if (const auto it = answers.constFind(name); it != answers.cend()) return *it;
        // Dropping the whole store at 4096 names bounds its memory; the answers are simply worked
        // out again.
        if (answers.size() >= 4096) answers.clear();
        const bool yes = isMusicApp(name);
        answers.insert(name, yes);
        return yes;
    };
    const ProcessSample* found = nullptr;
    // Among several music apps the one using the most CPU wins; on a tie the strict comparison
    // keeps the first.
    for (const ProcessSample& s : processes)
        if (music(s.name) && (!found || s.cpuPercentOfMac > found->cpuPercentOfMac)) found = &s;

    // A switch from one music app to another counts as opened only, so no closing line is logged.
    // While the pid stays the same the stored sample is not refreshed.
    const bool opened = found && (!musicApp_ || musicApp_->pid != found->pid);
    const bool closed = !found && musicApp_;
    if (!opened && !closed) return;
    if (performanceEnabled_ && log) {
        if (opened) log(QStringLiteral("music.note"), appName(found->name) + QStringLiteral(" open – Performance mode on"));
        else log(QStringLiteral("music.note"), appName(musicApp_->name) + QStringLiteral(" closed – Performance mode off"));
    }
    // Assigned after the logging, which still needs the old name when the app has closed.
    musicApp_ = found ? std::optional<ProcessSample>(*found) : std::nullopt;
    emit changed();
}

void SmartGuard::forecastMemory(const SystemSnapshot& system, const std::vector<ProcessSample>& processes,
                                const QDateTime& now) {
    const double total = double(system.memoryTotalBytes);
    if (total == 0) return;
    const double used = double(system.memoryUsedBytes);
    // The new sample has age zero and survives the trimming below, so front() and back() always
    // have an element.
    memoryHistory_.push_back({now, used, double(system.swapUsedBytes)});
    std::erase_if(memoryHistory_,
                  [&](const MemorySample& s) { return s.time.msecsTo(now) > kHistorySeconds * 1000; });

    // Least squares over (seconds since the oldest sample, used bytes).
    double slope = 0;
    // With fewer than six samples the slope stays 0 and the trend reads steady.
    if (memoryHistory_.size() >= 6) {
        const QDateTime& first = memoryHistory_.front().time;
        const double n = double(memoryHistory_.size());
        double meanX = 0, meanY = 0;
        for (const MemorySample& s : memoryHistory_) {
            meanX += first.msecsTo(s.time) / 1000.0;
            meanY += s.used;
        }
        meanX /= n;
        meanY /= n;
        double num = 0, den = 0;
        for (const MemorySample& s : memoryHistory_) {
            const double dx = first.msecsTo(s.time) / 1000.0 - meanX;
            num += dx * (s.used - meanY);
            den += dx * dx;
        }
        // The divisor is zero when all samples carry the same time.
        slope = den > 0 ? num / den : 0;
    }
    const double swapGrowth = memoryHistory_.back().swap - memoryHistory_.front().swap;

    const double fraction = used / total;
    const bool filling = slope > kFillingBytesPerSecond;
    // Counted to 97 %: the machine is in trouble well before the last byte.
    const double minutes = filling ? std::max(0.0, (total * 0.97 - used) / slope / 60) : 0;
    const QString percent = wholeNumber(std::trunc(fraction * 100));
    const long long roundedMinutes = std::llround(minutes);

    const QString trend = filling && fraction > 0.6
                              ? QStringLiteral("Memory ") + percent + QStringLiteral("% · full in ~") +
                                    QString::number(roundedMinutes) + QStringLiteral(" min")
                              : QStringLiteral("Memory ") + percent + QStringLiteral("% · steady");
    if (trend != memoryTrendText_) {
        memoryTrendText_ = trend;
        emit changed();
    }

    std::optional<MemoryForecast> forecast;
    // The urgent case is tested first and wins when both apply. Swap growth is measured from the
    // oldest to the newest sample in the window, not from the fitted line.
    if (system.memoryPressure > 3 || (fraction > 0.9 && swapGrowth > kGiB))
        forecast = MemoryForecast{QStringLiteral("Memory is full"),
                                  QStringLiteral("The Mac is swapping to disk. Quit something below."),
                                  topMemoryApps(processes), true};
    else if (filling && fraction > 0.8 && minutes < 10)
        forecast = MemoryForecast{
            QStringLiteral("Memory full in ~") + QString::number(std::max(1LL, roundedMinutes)) + QStringLiteral(" min"),
            percent + QStringLiteral("% full and filling. Close something now."), topMemoryApps(processes), false};

    if (!forecast) {
        if (memoryForecast_) {
            memoryForecast_.reset();
            emit changed();
        }
        return;
    }
    // The card keeps the first wording of a forecast until its title changes.
    if (!memoryForecast_ || memoryForecast_->title != forecast->title) {
        memoryForecast_ = forecast;
        emit changed();
    }
    // Both kinds of forecast share this 15-minute pause, and a forecast that clears does not reset
    // it.
    if (!lastMemoryNotice_.isValid() || lastMemoryNotice_.msecsTo(now) > kNoticeSeconds * 1000) {
        lastMemoryNotice_ = now;
        notify(forecast->title, QStringList(forecast->topApps.mid(0, 3)).join(QStringLiteral(", ")));
    }
}

QStringList SmartGuard::topMemoryApps(const std::vector<ProcessSample>& processes) const {
    // By app name, in the order the apps are first met, so equal totals keep the list's order.
    std::vector<std::pair<QString, std::uint64_t>> totals;
    std::map<QString, std::size_t> index;
    for (const ProcessSample& s : processes) {
        const std::optional<ProcessInfo> info = processes_.info(s.pid);
        // A process whose information cannot be read adds nothing to its app's total.
        if (!info) continue;
        const QString name = appName(s.name);
        // The index maps a name to its place in totals: a new name gets the next free place, a
        // known one returns the place it already has.
        const auto [it, added] = index.try_emplace(name, totals.size());
        if (added) totals.emplace_back(name, 0);
        totals[it->second].second += info->residentBytes;
    }
    std::stable_sort(totals.begin(), totals.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    QStringList lines;
    for (std::size_t i = 0; i < totals.size() && i < 5; ++i)
        lines << totals[i].first + QStringLiteral(" – ") + cFormat("%.1f", double(totals[i].second) / kGiB) +
                     QStringLiteral(" GB");
    return lines;
}

void SmartGuard::notify(const QString& title, const QString& body) {
    // A fresh identifier for each notice keeps it distinct from earlier ones.
    notices_.post(QUuid::createUuid().toString(QUuid::WithoutBraces), title, body,
                  isProtectingMusic() ? NoticeSound::none : NoticeSound::standard);
}

} // namespace tavimo
