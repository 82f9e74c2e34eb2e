// The start-up watch: how long the machine takes to be ready after it starts, which
// login apps are heavy meanwhile, and holding those back at later start-ups.
#include "boost/MacLearning.h"

#include "boost/BoostVocabulary.h"
#include "platform/BootTime.h"
#include "platform/Clock.h"
#include "boost/ProcessChanges.h"
#include "sampling/JoinedNames.h"

#include <QStringList>
#include <algorithm>

namespace tavimo {

namespace {

// Stays below `window` (720), so a watch that begins at the last moment still has about 60 seconds
// before it must end.
constexpr double kFreshBootSeconds = 660;
// Boot times closer together than this count as one start-up, so a reading that shifts a little
// does not begin a second watch.
constexpr double kSameBootSeconds = 120;
// Samples below this add nothing to an app's sum; otherwise a steady 1 percent would reach
// `minCPUSeconds` after a minute.
constexpr double kCountedCPUPercent = 2.0;
constexpr qsizetype kKeptRestarts = 12;
constexpr std::size_t kRecordedApps = 8;

std::vector<MacLearning::PID> pidsOf(const std::map<MacLearning::PID, QString>& processes) {
    std::vector<MacLearning::PID> pids;
    for (const auto& [pid, name] : processes) pids.push_back(pid);
    return pids;
}

double secondsSince1970(const QDateTime& t) { return t.toMSecsSinceEpoch() / 1000.0; }

// Apps never held back at start-up: sound, security, input devices, this app and the system's own.
bool neverCalm(const QString& lowerName) {
    // Words match anywhere in the name and must be lower case, as the caller's name is; "audio"
    // alone already covers "coreaudiod".
    static const QStringList words{
        QStringLiteral("audio"),      QStringLiteral("coreaudio"),       QStringLiteral("security"),
        QStringLiteral("antivirus"),  QStringLiteral("malware"),         QStringLiteral("sophos"),
        QStringLiteral("crowdstrike"), QStringLiteral("falcon"),         QStringLiteral("sentinel"),
        QStringLiteral("eset"),       QStringLiteral("norton"),          QStringLiteral("mcafee"),
        QStringLiteral("avast"),      QStringLiteral("bitdefender"),     QStringLiteral("kaspersky"),
        QStringLiteral("firewall"),   QStringLiteral("network monitor"), QStringLiteral("lulu"),
        QStringLiteral("1password"),  QStringLiteral("bitwarden"),       QStringLiteral("logi"),
        QStringLiteral("razer"),      QStringLiteral("wacom"),           QStringLiteral("karabiner"),
        QStringLiteral("displaylink"), QStringLiteral("tavimo"),         QStringLiteral("kernel_task"),
        QStringLiteral("launchd"),    QStringLiteral("windowserver"),    QStringLiteral("loginwindow")};
    return std::any_of(words.begin(), words.end(), [&](const QString& w) { return lowerName.contains(w); });
}

} // namespace

std::optional<double> MacLearning::bootTime() const { return boot_.bootTime(); }

std::optional<QString> MacLearning::beginStartupWatch() {
    if (!learnRestarts() || watchDone_ || watch_) return std::nullopt;
    const std::optional<double> boot = bootTime();
    if (!boot) return std::nullopt;
    const double sinceBoot = secondsSince1970(clock_.now()) - *boot;
    if (sinceBoot < 0 || sinceBoot >= kFreshBootSeconds) return std::nullopt;
    if (store_.lastBoot > 0 && std::abs(store_.lastBoot - *boot) < kSameBootSeconds) return std::nullopt;

    // Saved before the watch begins: a relaunch during the same start-up finds this boot and does
    // not count it twice. The watch itself is not stored, so one cut short by quitting is not
    // taken up again.
    store_.lastBoot = *boot;
    save();
    watch_ = Watch{};
    watch_->boot = QDateTime::fromMSecsSinceEpoch(qint64(*boot * 1000.0), QTimeZone::utc());

    const std::size_t n = calmCandidates().size();
    if (n == 0) return QStringLiteral("macOS just started – learning what slows your Mac down at startup");
    return QStringLiteral("macOS just started – running ") + QString::number(n) + QStringLiteral(" login app") +
           (n == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" in the background until your Mac is ready");
}

// Looks up each heavy process among the learned apps by its lower-cased name; no record there
// counts as not boosted or picked. An app seen heavy once is left out, at two it is in.
std::map<QString, QString> MacLearning::calmCandidates() const {
    std::map<QString, QString> candidates;
    for (auto it = store_.startupApps.cbegin(); it != store_.startupApps.cend(); ++it) {
        if (it->seen < minSeen) continue;
        const LearnedApp* app = find(it.key());
        if (app && (app->boosts > 0 || app->picked > 0)) continue;
        candidates.emplace(it.key(), it->name);
    }
    return candidates;
}

// Gathers this tick's releases and calmings in two local lists and hands them over in one `move`
// near the end, since whether the start-up is ready is known only after the samples are counted. A
// ready start-up drops the calmings.
std::optional<QString> MacLearning::startupTick(const std::vector<ProcessSample>& processes,
                                                std::optional<PID> frontmost, const std::set<PID>& protectedPIDs,
                                                bool allowCalming, double macCPUPercent, const Moves& moves) {
    if (!watch_ || watchDone_) return std::nullopt;
    Watch& w = *watch_;
    const QDateTime now = clock_.now();

    double interval = 1;
    if (w.lastTick) {
        interval = w.lastTick->msecsTo(now) / 1000.0;
        // A timer that slept, or a clock set back, counts as one ordinary tick.
        if (interval <= 0 || interval > 5) interval = 1;
    }
    w.lastTick = now;

    std::vector<PID> release;
    std::map<PID, QString> calm;
    if (!allowCalming) {
        release = pidsOf(w.calmed);
        w.calmed.clear();
        w.calmOff = true;
    }

    const std::map<QString, QString> candidates = calmCandidates();
    // The name is compared as well as the id, so other processes with the front app's name are
    // spared too. With no front app both optionals stay empty and equal no process.
    std::optional<QString> frontName;
    if (frontmost)
        for (const ProcessSample& s : processes)
            if (s.pid == *frontmost) {
                frontName = s.name.toLower();
                break;
            }

    for (const ProcessSample& s : processes) {
        const QString key = s.name.toLower();
        if (s.pid == ownPID_ || !BoostVocabulary::isHoldable(s.name) || neverCalm(key)) continue;
        // Processes of one name share a sum: two at 10 percent each over a 2-second tick add 40
        // percent seconds.
        if (s.cpuPercentOfMac >= kCountedCPUPercent) {
            w.cpu[key] += s.cpuPercentOfMac * interval;
            w.names[key] = s.name;
        }
        if (candidates.count(key) && !w.calmOff && !w.calmed.count(s.pid) && s.pid != frontmost &&
            !protectedPIDs.count(s.pid) && key != frontName)
            calm.emplace(s.pid, s.name);
    }

    // The user turned to a calmed app, or it became the boost's: it runs normally again.
    for (auto it = w.calmed.begin(); it != w.calmed.end();) {
        if (it->first == frontmost || it->second.toLower() == frontName || protectedPIDs.count(it->first)) {
            release.push_back(it->first);
            it = w.calmed.erase(it);
        } else {
            ++it;
        }
    }

    // One tick at 25 percent or more ends the run of calm, and the 30 seconds start again.
    if (macCPUPercent < calmCPU) {
        if (!w.calmSince) w.calmSince = now;
    } else {
        w.calmSince.reset();
    }

    const double sinceBoot = w.boot.msecsTo(now) / 1000.0;
    std::optional<QDateTime> ready;
    // Readiness is dated to when the calm began, not to when it was proven, and is not accepted in
    // the first 45 seconds. Calm since second 10 is long enough at 40 but waits until after 45,
    // then records 10. A machine still busy at 720, or calm for less than 30 seconds by then, is
    // recorded as ready at that tick.
    if (w.calmSince && w.calmSince->msecsTo(now) / 1000.0 >= calmFor) {
        if (sinceBoot > 45) ready = *w.calmSince;
    } else if (sinceBoot >= window) {
        ready = now;
    }
    if (!ready) {
        move(std::move(release), std::move(calm), moves);
        return std::nullopt;
    }
    // The ready start-up calms nothing more; what this tick let go goes with the rest.
    move(std::move(release), {}, moves);
    return finishRestart(w.boot.msecsTo(*ready) / 1000.0, moves);
}

// Works without a watch too: the start-up is then counted and kept, but no heavy apps are
// recorded.
QString MacLearning::finishRestart(double readySeconds, const Moves& moves) {
    QStringList calmedNames;
    if (watch_) {
        // Read before `restoreCalmed` empties the map. Only apps still held at the end are named;
        // one let go earlier is not.
        for (const auto& [pid, name] : watch_->calmed)
            if (!calmedNames.contains(name)) calmedNames << name;
        restoreCalmed(*watch_, moves);
    }
    std::sort(calmedNames.begin(), calmedNames.end());
    watchDone_ = true;

    if (watch_) {
        std::vector<std::pair<QString, double>> heavy;
        for (const auto& [key, cpu] : watch_->cpu)
            if (cpu >= minCPUSeconds) heavy.emplace_back(key, cpu);
        std::stable_sort(heavy.begin(), heavy.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        if (heavy.size() > kRecordedApps) heavy.resize(kRecordedApps);
        for (const auto& [key, cpu] : heavy) {
            StartupAppRecord record;
            // The keys are unique, so one start-up raises `seen` by one at most; going from 1 to 2
            // makes the app a candidate. The CPU figure is replaced by the latest, not added up.
            if (const auto known = store_.startupApps.constFind(key); known != store_.startupApps.cend()) {
                record.name = known->name;
                record.seen = known->seen + 1;
            } else {
                const auto name = watch_->names.find(key);
                record.name = name != watch_->names.end() ? name->second : key;
                record.seen = 1;
            }
            record.cpuSeconds = cpu;
            store_.startupApps.insert(key, record);
        }
    }

    ++store_.restartCount;
    store_.restarts.append(RestartRecord{clock_.now(), readySeconds, calmedNames});
    while (store_.restarts.size() > kKeptRestarts) store_.restarts.removeFirst();
    save();

    QString line = QStringLiteral("Your Mac was ready ") + durationText(readySeconds) + QStringLiteral(" after macOS started");
    if (!calmedNames.isEmpty())
        line += QStringLiteral(" – calmed ") + joinedNames(calmedNames) + QStringLiteral(" while it started");
    return line;
}

void MacLearning::move(std::vector<PID> release, std::map<PID, QString> calm, const Moves& moves) {
    if (release.empty() && calm.empty()) return;
    // Off the main thread: only the process changes are touched, which no one else uses.
    std::function<Answer()> work = [this, release = std::move(release), calm = std::move(calm), moves]() -> Answer {
        // A process that has ended since refuses; nothing is left to undo for it.
        for (const PID pid : release) changes_->setBackground(pid, false);
        std::map<PID, QString> calmed;
        // A refused change, such as for a process that has ended, is left out and so is not
        // recorded as held.
        for (const auto& [pid, name] : calm)
            if (changes_->setBackground(pid, true)) calmed.emplace(pid, name);
        if (calmed.empty()) return {};
        return [this, calmed = std::move(calmed), moves] {
            // Back on the main thread, where the watch may have finished or stopped since the work
            // was handed over. The release below carries no calmings, so it yields no further
            // answer.
            if (watch_ && !watch_->calmOff && !watchDone_) {
                watch_->calmed.insert(calmed.begin(), calmed.end());
                return;
            }
            // Calming stopped while they were being calmed: they go back at once.
            move(pidsOf(calmed), {}, moves);
        };
    };
    if (moves) {
        moves(std::move(work));
    } else if (const Answer answer = work()) {
        answer();
    }
}

void MacLearning::restoreCalmed(Watch& watch, const Moves& moves) {
    std::vector<PID> release = pidsOf(watch.calmed);
    watch.calmed.clear();
    move(std::move(release), {}, moves);
}

void MacLearning::stopCalming() {
    // A finished watch passes this check as well, so a release that failed earlier is tried once
    // more.
    if (!watch_) return;
    watch_->calmed.clear();
    watch_->calmOff = true;
    // Also those whose calming ran but whose answer never came.
    for (const PID pid : changes_->backgrounded()) changes_->setBackground(pid, false);
}

} // namespace tavimo
