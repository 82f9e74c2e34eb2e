// The target helpers, the Autopilot switch and the heat guard's stop: what the
// Boost tab reads on every draw and calls.
#include "app/AppModel.h"

#include "app/ActivityText.h"
#include "boost/AIOptimizer.h"
#include "boost/CPULimiter.h"
#include "boost/MacLearning.h"
#include "platform/Clock.h"
#include "platform/ProcessSource.h"
#include "sampling/ProcessMonitor.h"

#include <QCollator>
#include <algorithm>

namespace tavimo {

std::pair<bool, std::optional<double>> AppModel::targetGPUPercent() const {
    const std::vector<PID> family = targetPIDs();
    bool present = false;
    std::optional<double> sum;
    for (const GPUClientSample& client : gpuClients_) {
        if (std::find(family.begin(), family.end(), client.pid) == family.end()) continue;
        present = true;
        if (client.percent) sum = sum.value_or(0) + *client.percent;
    }
    if (sum) sum = std::min(*sum, 100.0);
    return {present, sum};
}

bool AppModel::targetIsBusy() const {
    if (!aiTargetPID_) return false;
    const double cores = monitor_->coreCount() * targetCPUPercent() / 100;
    if (cores >= 0.3) return true;
    const std::optional<double> gpu = targetGPUPercent().second;
    return gpu && *gpu >= 5;
}

std::vector<ProcessSample> AppModel::targetChoices() const {
    std::vector<ProcessSample> choices = aiCandidates_;
    if (!aiTargetPID_) return choices;
    const bool listed = std::any_of(choices.begin(), choices.end(),
                                    [&](const ProcessSample& s) { return s.pid == *aiTargetPID_; });
    if (!listed)
        if (const std::optional<ProcessSample> target = targetProcess()) choices.insert(choices.begin(), *target);
    return choices;
}

void AppModel::chooseTarget(std::optional<PID> pid) {
    setAiTargetPID(pid);
    setAiTargetIsManual(pid.has_value());
    if (!pid) {
        updateTarget();
        return;
    }
    if (const std::optional<ProcessSample> sample = targetProcess()) learning_.notePicked(displayName(*sample));
}

AIWorkload AppModel::effectiveWorkload() const {
    return workload_choice::effectiveWorkload(workloadChoice_, detectedWorkload_);
}

MacProfile AppModel::effectiveProfile() const {
    MacProfile profile = macProfile_;
    if (profile.isLaptop && onBattery_) {
        profile.busySeconds += 5;
        profile.heatLimitC -= 5;
    }
    return profile;
}

double AppModel::effectiveHeatLimitC() const { return heatLimitC_ > 0 ? heatLimitC_ : effectiveProfile().heatLimitC; }

std::optional<QString> AppModel::autoBoostedAppName() const {
    if (autoBoostPID_ && !aiActive_ && !awayMode_) return autoBoostName_;
    return std::nullopt;
}

std::vector<GPUClientSample> AppModel::otherGPUClients() const {
    static const QStringList systemNames{
        QStringLiteral("WindowServer"), QStringLiteral("loginwindow"), QStringLiteral("Dock"),
        QStringLiteral("kernel_task"), QStringLiteral("ControlCenter"), QStringLiteral("SystemUIServer"),
        QStringLiteral("NotificationCenter"), QStringLiteral("Finder"), QStringLiteral("WallpaperAgent")};
    std::vector<PID> excluded = targetPIDs();
    excluded.push_back(ownPID_);
    std::vector<GPUClientSample> kept;
    for (const GPUClientSample& client : gpuClients_) {
        if (std::find(excluded.begin(), excluded.end(), client.pid) != excluded.end()) continue;
        if (systemNames.contains(client.name)) continue;
        kept.push_back(client);
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(kept.begin(), kept.end(), [&](const GPUClientSample& a, const GPUClientSample& b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return kept;
}

std::optional<std::uint64_t> AppModel::footprintBytes(PID pid) const {
    const std::optional<ProcessInfo> info = processSource_.info(pid);
    if (!info) return std::nullopt;
    return info->residentBytes;
}

void AppModel::setAutopilot(bool on) {
    if (on) {
        setAutoBoostEnabled(true);
        log(QStringLiteral("wand.and.stars"), QStringLiteral("Autopilot on – watching for busy apps"), Kind::info);
        return;
    }
    setAutoBoostEnabled(false);
    if (autoBoostPID_) stopAutoBoost(QStringLiteral("Autopilot turned off – back to normal"));
    log(QStringLiteral("pause.circle"), QStringLiteral("Autopilot off"), Kind::info);
}

void AppModel::stopAutoBoost(const std::optional<QString>& message) {
    if (autoBoostPID_) {
        if (message)
            log(QStringLiteral("checkmark.circle"), *message + boostedForText(autoBoostStarted_, clock_), Kind::done);
        const double seconds = autoBoostStarted_ ? autoBoostStarted_->msecsTo(clock_.now()) / 1000.0 : 0;
        learning_.noteBoostEnded(autoBoostName_, autoBoostStoppedByYou_, seconds);
        autoBoostStoppedByYou_ = false;
        restoreUsualSettings();
    }
    autoOptimizer_->restore(false);
    setAutoBoostPID(std::nullopt);
    setAutoBoostStarted(std::nullopt);
}

void AppModel::restoreUsualSettings() {
    if (!usualSettings_) return;
    AIOptions options = aiOptions_;
    options.pauseHelpers = usualSettings_->first.pauseHelpers;
    options.keepAwake = usualSettings_->first.keepAwake;
    options.lowerOthers = usualSettings_->first.lowerOthers;
    setAiOptions(options);
    setHeatLimitC(usualSettings_->second);
    usualSettings_.reset();
}

void AppModel::stopHeatGuard(const std::optional<QString>& message) {
    if (message && heatGuardActive_) log(QStringLiteral("thermometer.snowflake"), *message, Kind::done);
    if (heatLimiter_) heatLimiter_->stop();
    heatLimiter_.reset();
    setHeatGuardActive(false);
}

} // namespace tavimo
