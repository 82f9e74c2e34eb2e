/*
 * Judges from the hub's current figures which resource limits the target app, and publishes the
 * verdict once it has lasted. current() keeps nothing between calls, so its answer can change from
 * tick to tick; detect() compares it with the candidate remembered from the tick before and hands
 * it to the hub after the hold time. The wording functions supply the parts of the log sentence.
 * While a boost runs, detect() may also queue a maintain() round on the boost lane, whose answer
 * does the counting and logging.
 */
#include "app/BottleneckWatch.h"

#include "app/AppModel.h"
#include "boost/AIOptimizer.h"
#include "platform/Clock.h"
#include "platform/DesktopTerms.h"
#include "sampling/JoinedNames.h"

namespace tavimo {

namespace bottleneck {

QString icon(Bottleneck b) {
    switch (b) {
    case Bottleneck::cpu: return QStringLiteral("cpu");
    case Bottleneck::gpu: return QStringLiteral("rectangle.3.group");
    case Bottleneck::memory: return QStringLiteral("memorychip");
    case Bottleneck::disk: return QStringLiteral("internaldrive");
    case Bottleneck::heat: return QStringLiteral("thermometer.sun");
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler that
    // checks enum switches can report a case that was forgotten.
    return {};
}

QString resource(Bottleneck b) {
    switch (b) {
    case Bottleneck::cpu: return QStringLiteral("the CPU");
    case Bottleneck::gpu: return QStringLiteral("the GPU");
    case Bottleneck::memory: return QStringLiteral("memory");
    case Bottleneck::disk: return QStringLiteral("the disk");
    case Bottleneck::heat: return QStringLiteral("heat");
    }
    return {};
}

// Continues detect()'s sentence after the dash, hence the small first letter and no full stop:
// "... is limited by the disk – pausing file indexing ...".
QString remedy(Bottleneck b, bool appleHelpers) {
    switch (b) {
    case Bottleneck::cpu: return QStringLiteral("holding back other busy apps and pausing background work");
    case Bottleneck::gpu:
        return QStringLiteral("keeping other work off the GPU's back – quitting other apps that use the GPU helps most");
    case Bottleneck::memory: return QStringLiteral("unloading AI models nobody is using and holding back other apps");
    case Bottleneck::disk:
        return appleHelpers ? QStringLiteral("pausing Spotlight, iCloud and Photos so the disk is free for the app")
                            : QStringLiteral("pausing file indexing and software updates so the disk is free for the app");
    case Bottleneck::heat: return QStringLiteral("easing off until the Mac cools, so it doesn't slow itself down");
    }
    return {};
}

} // namespace bottleneck

namespace {

constexpr double kHoldSeconds = 10;
constexpr double kMiB = 1024.0 * 1024.0;

} // namespace

BottleneckWatch::BottleneckWatch(AppModel& hub, AIOptimizer& manual, AIOptimizer& autopilot, DriveSpeed driveSpeed,
                                 const Clock& clock)
    : hub_(hub),
      manual_(manual),
      autopilot_(autopilot),
      driveSpeed_(std::move(driveSpeed)),
      clock_(clock),
      candidateSince_(clock.now()) {}

// The checks stand in order of precedence and the first match wins: with memory pressure 2 and the
// CPU at 95 %, the answer is memory. Without a busy target there is no bottleneck, however loaded
// the machine is.
std::optional<Bottleneck> BottleneckWatch::current() const {
    if (!hub_.aiTargetPID()) return std::nullopt;
    const auto [gpuClient, gpuShare] = hub_.targetGPUPercent();
    const double targetGPU = gpuShare.value_or(0);
    // The target's CPU percent is a share of the whole machine: 25 % of 10 cores is 2.5 cores,
    // compared with the profile's busyCores. The GPU test catches an app that works there and
    // leaves the CPU almost idle.
    const bool busy = hub_.coreCount() * hub_.targetCPUPercent() / 100.0 >= hub_.effectiveProfile().busyCores ||
                      targetGPU >= 30 || hub_.isBusy();
    if (!busy) return std::nullopt;

    const SystemSnapshot& system = hub_.system();
    const ThermalState thermal = system.thermal.state;
    if (hub_.heatGuardActive() || thermal == ThermalState::serious || thermal == ThermalState::critical)
        return Bottleneck::heat;
    if (system.memoryPressure >= 2 || hub_.memoryWarning()) return Bottleneck::memory;
    if (targetGPU >= 85 || (system.gpuPercent && gpuClient && *system.gpuPercent >= 90)) return Bottleneck::gpu;

    const double rate = (system.diskReadPerSec + system.diskWritePerSec) / kMiB;
    // Calling an empty std::function would throw. A missing function or an untested disk gives 0,
    // which leads to the fixed threshold below.
    const double tested = driveSpeed_ ? driveSpeed_().value_or(0) : 0;
    // Six tenths of the tested speed, but never below a floor. The floors meet the formula (0.6 ×
    // 120 = 72, 0.6 × 400 = 240), so the threshold has no jump. Without a spinning disk, a tested
    // 3000 gives 1800 and no test gives 240.
    const double threshold = hub_.hardware().hasSpinningDisk ? (tested > 120 ? 0.6 * tested : 72)
                                                              : (tested > 400 ? 0.6 * tested : 240);
    if (rate >= threshold) return Bottleneck::disk;
    if (system.cpuPercent >= 90) return Bottleneck::cpu;
    return std::nullopt;
}

void BottleneckWatch::detect() {
    const QDateTime now = clock_.now();
    const std::optional<Bottleneck> found = current();
    // Every change restarts the wait, even one back to an earlier value: disk at 0 s, CPU at 6 s
    // and disk again at 8 s publishes the disk at 18 s at the earliest.
    if (found != candidate_) {
        candidate_ = found;
        candidateSince_ = now;
        return;
    }
    if (found == hub_.bottleneck()) return;
    if (candidateSince_.msecsTo(now) < kHoldSeconds * 1000) return;
    // Comes before the check for none, so that a lasting none also replaces the old value in the
    // hub; it just gets no log line.
    hub_.setBottleneck(found);
    if (!found) return;

    hub_.log(bottleneck::icon(*found), hub_.targetName() + QStringLiteral(" is limited by ") +
                                           bottleneck::resource(*found) + QStringLiteral(" – ") +
                                           bottleneck::remedy(*found, DesktopTerms::system().appleHelpers));
    if (*found == Bottleneck::gpu || *found == Bottleneck::heat) return;

    AIOptimizer* optimizer = hub_.autoBoostPID() ? &autopilot_ : hub_.aiActive() ? &manual_ : nullptr;
    if (!optimizer) return;
    // On the boost lane, like every other change to the optimizers' processes.
    hub_.runBoostWork([this, optimizer, pids = hub_.targetPIDs(),
                       samples = hub_.processes()]() -> dispatch::Lane::Answer {
        // Works on the copies captured above, not on the hub, which may have moved on by the time
        // the lane gets here. The count and the log line wait for the returned answer.
        QStringList held = optimizer->maintain(pids, samples).first;
        if (held.isEmpty()) return {};
        return [this, held = std::move(held)] {
            hub_.countHeldBack(held.size());
            hub_.log(QStringLiteral("tortoise"), QStringLiteral("Held back ") + joinedNames(held));
        };
    });
}

} // namespace tavimo
