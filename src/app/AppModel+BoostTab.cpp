// The target helpers, the boost switches, Autopilot's and the heat guard's operations: what the
// Boost tab reads on every draw and calls.
#include "app/AppModel.h"

#include "app/Autopilot.h"
#include "app/HeatGuard.h"
#include "boost/MacLearning.h"
#include "platform/Clock.h"
#include "platform/ProcessSource.h"
#include "sampling/ProcessMonitor.h"

#include <QCollator>
#include <algorithm>

namespace tavimo {

// The first value says whether the target or one of its child processes is a GPU client at all,
// the second what they use together. A client without a percentage still counts as present, so
// {true, nullopt} means it uses the GPU by an unknown amount.
std::pair<bool, std::optional<double>> AppModel::targetGPUPercent() const {
    const std::vector<PID> family = targetPIDs();
    bool present = false;
    std::optional<double> sum;
    for (const GPUClientSample& client : gpuClients_) {
        if (std::find(family.begin(), family.end(), client.pid) == family.end()) continue;
        present = true;
        if (client.percent) sum = sum.value_or(0) + *client.percent;
    }
    // Shares of several processes can add up to more than the whole, for example 70 and 45, which
    // is shown as 100.
    if (sum) sum = std::min(*sum, 100.0);
    return {present, sum};
}

bool AppModel::targetIsBusy() const {
    if (!aiTargetPID_) return false;
    // Turns a share of the whole Mac into cores: with 8 cores, 5% is 0.4 cores and counts as busy,
    // 3% is 0.24 and leaves the answer to the GPU share.
    const double cores = monitor_->coreCount() * targetCPUPercent() / 100;
    if (cores >= 0.3) return true;
    const std::optional<double> gpu = targetGPUPercent().second;
    return gpu && *gpu >= 5;
}

QString AppModel::targetName() const {
    const std::optional<ProcessSample> target = targetProcess();
    return target ? displayName(*target) : QStringLiteral("the app");
}

// A stricter test than targetIsBusy: the CPU limit comes from the Mac's profile and the GPU limit
// is 30% instead of 5%. Without a target the CPU share is 0 and the GPU share is empty.
bool AppModel::targetIsWorkingHard() const {
    const double cores = monitor_->coreCount() * targetCPUPercent() / 100;
    if (cores >= effectiveProfile().busyCores) return true;
    const std::optional<double> gpu = targetGPUPercent().second;
    return gpu && *gpu >= 30;
}

std::vector<ProcessSample> AppModel::targetChoices() const {
    std::vector<ProcessSample> choices = aiCandidates_;
    if (!aiTargetPID_) return choices;
    const bool listed = std::any_of(choices.begin(), choices.end(),
                                    [&](const ProcessSample& s) { return s.pid == *aiTargetPID_; });
    // A target that is not among the candidates goes in front, so a picker can still show the
    // current choice. One that has quit is missing from the samples and is not added.
    if (!listed)
        if (const std::optional<ProcessSample> target = targetProcess()) choices.insert(choices.begin(), *target);
    return choices;
}

// A process id pins the target by hand; nullopt gives the choice back to the app. The manual flag
// is cleared before updateTarget runs, so the new automatic choice does not start from a pinned
// one.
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
    // On battery a laptop waits longer and cools sooner: a busySeconds of 10 becomes 15 and a heat
    // limit of 95 becomes 90. The change is made on a copy, so the stored profile is as before
    // once the charger is back.
    if (profile.isLaptop && onBattery_) {
        profile.busySeconds += 5;
        profile.heatLimitC -= 5;
    }
    return profile;
}

// A limit of 0 or less means automatic. A limit the user set is taken as it is, without the 5
// degrees off on battery.
double AppModel::effectiveHeatLimitC() const { return heatLimitC_ > 0 ? heatLimitC_ : effectiveProfile().heatLimitC; }

std::optional<QString> AppModel::autoBoostedAppName() const {
    if (autoBoostPID_ && !aiActive_ && !awayMode_) return autopilot_->appName();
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
    // The stable sort keeps clients whose names compare equal in their sampled order, so equal
    // names do not swap places because of the sort.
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

void AppModel::setAiOptions(AIOptions options) {
    // The old options are copied before publishing overwrites them, since Autopilot is told what
    // changed by getting the earlier values. The heat limit passed along is the current one, as it
    // did not change here.
    const AIOptions before = aiOptions_;
    publishAiOptions(options);
    autopilot_->settingsChanged(before, heatLimitC_);
}

void AppModel::setHeatLimitC(double limit) {
    const double before = heatLimitC_;
    publishHeatLimitC(limit);
    autopilot_->settingsChanged(aiOptions_, before);
}

void AppModel::setAutopilot(bool on) { autopilot_->setEnabled(on); }

void AppModel::stopAutoBoost(const std::optional<QString>& message, std::function<void()> then) {
    autopilot_->stop(message, std::move(then));
}

void AppModel::restoreUsualSettings() { autopilot_->restoreUsualSettings(); }

void AppModel::forgetSettings(const QString& appKey, const QString& name) { autopilot_->forgetSettings(appKey, name); }

double AppModel::boostDelay() const { return autopilot_->boostDelay(); }

void AppModel::stopHeatGuard(const std::optional<QString>& message) { heatGuard_->stop(message); }

} // namespace tavimo
