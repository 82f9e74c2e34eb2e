/*
 * Slows the target app down when the machine runs hot, as a small state machine that run()
 * advances on each tick. While inactive it times how long the heat has lasted; while active it
 * checks in turn for cooling, a lost target, a changed target and a due step down. The hub holds
 * the active flag and the cap, this class the limiter and the times. capTarget() reads the cap
 * from the hub, so it must be set there first.
 */
#include "app/HeatGuard.h"

#include "app/AppModel.h"
#include "boost/CPULimiter.h"
#include "boost/SmartGuard.h"
#include "platform/Clock.h"
#include "platform/ProcessControl.h"

#include <algorithm>
#include <cmath>

namespace tavimo {

namespace {
const QString kHotIcon = QStringLiteral("thermometer.sun.fill");
constexpr double kStartSeconds = 5;
constexpr double kStepSeconds = 60;
// How far below the limit the machine must be before the cap is lifted.
constexpr double kCoolMargin = 8;
// With an empty step list this cap stays as it is, because run() finds no lower step.
constexpr double kFirstCapWithoutSteps = 60;

// Cuts the fraction off instead of rounding: 62.9 becomes 62%.
QString wholePercent(double percent) { return QString::number(static_cast<long long>(std::trunc(percent))) + QLatin1Char('%'); }
} // namespace

HeatGuard::HeatGuard(AppModel& hub, ProcessControl& control, const ProcessSource& source, const SmartGuard& guard,
                     const Clock& clock, ChangeJournal* journal)
    : hub_(hub), control_(control), source_(source), guard_(guard), clock_(clock), journal_(journal) {}

// Releases the capped process but leaves the hub alone, so nothing is logged and the active flag
// is not touched.
HeatGuard::~HeatGuard() { stopLimiter(); }

void HeatGuard::run() {
    if (!hub_.heatGuardEnabled()) {
        if (hub_.heatGuardActive()) stop(QStringLiteral("Heat guard turned off"));
        return;
    }
    // Needed only for starting. start() may itself end the automatic boost, so an active guard
    // must not depend on this.
    const bool boosting = hub_.aiActive() || hub_.autoBoostPID() || hub_.awayMode();
    const ThermalReading& thermal = hub_.system().thermal;
    const bool serious = thermal.state == ThermalState::serious || thermal.state == ThermalState::critical;
    const double limit = hub_.effectiveHeatLimitC();
    // Between the limit less the margin and the limit the machine is neither: the guard keeps what it does.
    const bool hot = serious || (thermal.cpuTemp && *thermal.cpuTemp >= limit);
    // With a limit of 95 °C, 95 is hot and 87 is cool. Without a temperature the thermal state
    // alone decides, and a serious state rules out cool even at a low reading.
    const bool cool = !serious && (!thermal.cpuTemp || *thermal.cpuTemp <= limit - kCoolMargin);
    const QDateTime now = clock_.now();

    if (!hub_.heatGuardActive()) {
        if (boosting && hot && !guard_.isProtectingMusic()) {
            if (!hotSince_) hotSince_ = now;
            // The heat must be unbroken: one tick that fails the condition above clears the time.
            // The first hot tick measures 0 s, so the guard starts on a later one.
            if (hotSince_->msecsTo(now) >= kStartSeconds * 1000) start();
        } else {
            hotSince_.reset();
        }
        return;
    }

    if (cool) return stop(QStringLiteral("Cooled down – full speed again"));
    const std::optional<PID> target = hub_.aiTargetPID();
    if (!target) return stop(QStringLiteral("The app quit – heat guard off"));
    // Also true when capTarget() found the process dead and left limitedPID_ empty, so it is tried
    // again on the next tick. A new target takes over the current cap, not the first step.
    if (limitedPID_ != target) capTarget(*target);
    if (!hot || !lastStep_ || lastStep_->msecsTo(now) < kStepSeconds * 1000) return;

    const QList<double> steps = hub_.effectiveProfile().heatSteps;
    // Takes the first step below the present cap, so the list must run from high to low: with 70,
    // 50, 30 and a cap of 70, the next is 50. Searching by value still works if the profile
    // changes meanwhile.
    const auto next = std::find_if(steps.begin(), steps.end(), [&](double s) { return s < hub_.heatCapPercent(); });
    if (next == steps.end()) return;  // the lowest step is held
    hub_.setHeatCapPercent(*next);
    // There is no limiter while the target could not be capped; the hub's new value then applies
    // to the next one.
    if (limiter_) limiter_->setLimitPercent(*next);
    lastStep_ = now;
    hub_.log(kHotIcon, QStringLiteral("Still hot – holding ") + hub_.targetName() + QStringLiteral(" to ") + wholePercent(*next),
             AppModel::Kind::warn);
}

void HeatGuard::start() {
    hub_.setHeatGuardActive(true);
    const QList<double> steps = hub_.effectiveProfile().heatSteps;
    hub_.setHeatCapPercent(steps.isEmpty() ? kFirstCapWithoutSteps : steps.first());
    lastStep_ = clock_.now();
    // Noted before the boost is stopped, because the log text below still needs to know.
    const bool pausedBoost = hub_.autoBoostPID().has_value();
    if (pausedBoost) hub_.stopAutoBoost(std::nullopt);
    if (const std::optional<PID> target = hub_.aiTargetPID()) capTarget(*target);

    // Comes before the copy is taken; otherwise setStats() would write the figures from before the
    // roll back over it.
    hub_.rollStatsDay();
    AutopilotStats stats = hub_.stats();
    ++stats.coolDowns;
    hub_.setStats(stats);

    const std::optional<double> temp = hub_.system().thermal.cpuTemp;
    QString text = temp ? QStringLiteral("CPU ") + QString::number(std::lround(*temp)) + QStringLiteral(" °C")
                        : QStringLiteral("The Mac is hot");
    text += QStringLiteral(" – cooling down: ");
    if (pausedBoost) text += QStringLiteral("boost paused, ");
    text += QStringLiteral("holding ") + hub_.targetName() + QStringLiteral(" to ") + wholePercent(hub_.heatCapPercent());
    hub_.log(kHotIcon, text, AppModel::Kind::warn);
}

void HeatGuard::capTarget(PID pid) {
    // The old limiter is stopped before its replacement exists, so two never act at once and the
    // earlier process is not left held.
    stopLimiter();
    limiter_.reset();
    limitedPID_.reset();
    if (!control_.isAlive(pid)) return;
    limiter_ = std::make_unique<CPULimiter>(pid, hub_.heatCapPercent(), control_, source_, journal_);
    limiter_->start();
    limitedPID_ = pid;
}

void HeatGuard::stop(const std::optional<QString>& message) {
    // Reads the active flag, which is why the flag is cleared at the end. Calling stop() on an
    // inactive guard logs nothing and just clears the state.
    if (message && hub_.heatGuardActive())
        hub_.log(QStringLiteral("thermometer.snowflake"), *message, AppModel::Kind::done);
    stopLimiter();
    limiter_.reset();
    limitedPID_.reset();
    hotSince_.reset();
    lastStep_.reset();
    hub_.setHeatGuardActive(false);
}

void HeatGuard::stopLimiter() {
    if (limiter_) limiter_->stop();
}

} // namespace tavimo
