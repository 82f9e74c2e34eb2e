/*
 * Turns swap growth, memory pressure and the size of the loaded Ollama model into at most one
 * warning, and separately lists idle apps with a large footprint. On each check the swap history
 * and the hub's readings decide whether memory is critical, and findWarning() picks the text from
 * that. The result is held in last_ and until_, so a warning outlives its cause by 20 seconds
 * before the hub is told to drop it. The search for idle apps uses none of this held state.
 */
#include "app/MemoryWatch.h"

#include "app/AppModel.h"
#include "app/GPUMemory.h"
#include "boost/BoostVocabulary.h"
#include "models/Ollama.h"
#include "platform/CFormat.h"
#include "platform/Clock.h"
#include "platform/ProcessSource.h"
#include "platform/RunningApps.h"

#include <algorithm>
#include <cmath>

namespace tavimo {

namespace {
constexpr double kGB = double(1ull << 30);
constexpr std::uint64_t kHogBytes = 400ull << 20;
} // namespace

MemoryWatch::MemoryWatch(AppModel& hub, Services services, const Clock& clock)
    : hub_(hub), ollama_(*services.ollama), apps_(*services.apps), processes_(*services.processes), clock_(clock) {}

void MemoryWatch::check() {
    const QDateTime now = clock_.now();
    const std::uint64_t swap = hub_.system().swapUsedBytes;
    swapHistory_.push_back({now, swap});
    while (!swapHistory_.empty() && swapHistory_.front().time.msecsTo(now) > 30'000) swapHistory_.pop_front();

    // The sample pushed above has an age of 0, so the trimming loop leaves it in and the front is
    // the oldest reading within 30 s.
    const std::uint64_t baseline = swapHistory_.empty() ? swap : swapHistory_.front().bytes;
    // The first comparison keeps the unsigned subtraction from wrapping when swap shrank. Growth
    // from 1000 MB to 1301 MB counts, growth to 1300 MB does not.
    const bool growing = baseline < swap && double(swap - baseline) / double(1 << 20) > 300;
    const bool critical = hub_.targetIsBusy() && (growing || hub_.system().memoryPressure >= 4);

    // Each find restarts the 20 s. When nothing is found, last_ and until_ stay as they are, which
    // keeps the warning up until the time runs out.
    if (std::optional<MemoryWarning> found = findWarning(critical)) {
        last_ = std::move(found);
        until_ = now.addSecs(20);
    }

    std::optional<MemoryWarning> candidate;
    if (until_.isValid() && now < until_) {
        candidate = last_;
        // Must be read before setMemoryWarning() below replaces it. Only titles are compared, so a
        // changing swap figure in the detail updates the warning without another log line.
        const std::optional<MemoryWarning>& shown = hub_.memoryWarning();
        if (candidate && (!shown || shown->title != candidate->title))
            hub_.log(QStringLiteral("memorychip"), candidate->title, AppModel::Kind::warn);
    }
    hub_.setMemoryWarning(candidate);
}

// The order is the priority: a model too big for the machine comes first even when memory is not
// critical, then critical memory, then a model only partly on the GPU.
std::optional<MemoryWarning> MemoryWatch::findWarning(bool critical) const {
    const double ramGB = hub_.hardware().ramGB;
    const std::optional<OllamaModel> model = ollama_.loadedModel();
    // With 16 GB of memory the limit is 13.6 GB, so a 14 GB model warns, and the advice names 0.6
    // × 16 = 9.6, shown as 10 GB.
    if (model && model->sizeBytes / kGB > 0.85 * ramGB) {
        return MemoryWarning{
            model->name + QStringLiteral(" is too big for this Mac"),
            cFormat("It needs %.1f GB but the Mac has %.0f GB of memory, so part of it runs from the disk – "
                              "5 to 10 times slower. Pick a model under %.0f GB: a Q4 version or one with fewer "
                              "parameters (for example 8B instead of 14B).",
                              model->sizeBytes / kGB, ramGB, 0.6 * ramGB),
            std::nullopt};
    }

    if (critical) {
        const double swapGB = hub_.system().swapUsedBytes / kGB;
        const std::optional<ProcessSample> target = hub_.targetProcess();
        // A target without a known kind also differs from ai and gets this general advice. Only AI
        // apps, or no target at all, reach the text about the model below.
        if (target && BoostVocabulary::appKind(target->name) != AppKind::ai) {
            return MemoryWarning{
                hub_.displayName(*target) + QStringLiteral(" needs more memory than is free"),
                cFormat("The Mac is using the disk as memory (%.1f GB so far), which slows everything down. "
                                  "Quit apps you don't need, or use lighter project settings such as proxy media.",
                                  swapGB),
                std::nullopt};
        }
        const QString app = target ? hub_.displayName(*target) : QStringLiteral("The app");
        return MemoryWarning{
            QStringLiteral("The model is too big for the memory"),
            QStringLiteral("The Mac is using the disk as memory while %1 works (%2 GB so far), which makes AI 5 to 10 "
                           "times slower. Use a smaller model – under %3 GB, or a Q4 version – and quit apps you "
                           "don't need.")
                .arg(app, cFormat("%.1f", swapGB), cFormat("%.0f", 0.6 * ramGB)),
            std::nullopt};
    }

    if (!hub_.hardware().isAppleSilicon || !model) return std::nullopt;
    // A size of 0 gives a share of 0 instead of a division by zero. 6 GB of an 8 GB model on the
    // GPU gives 0.75 and the title "Only 75%"; a share of 0.004 rounds to 0 and reads as CPU only.
    double share = model->sizeBytes > 0 ? double(model->vramBytes) / double(model->sizeBytes) : 0;
    if (!(share >= 0)) share = 0;  // negative or not a number
    if (share >= 0.99) return std::nullopt;
    const long percent = std::lround(share * 100);
    const double limit = hub_.gpuMemoryLimitGB();
    // A positive limit means the GPU's share was already set, so the warning then comes without
    // the action to raise it.
    const std::optional<std::int32_t> wired = hub_.gpuWiredLimitMB();
    return MemoryWarning{
        percent != 0 ? QStringLiteral("Only %1% of ").arg(percent) + model->name + QStringLiteral(" fits on the GPU")
                     : model->name + QStringLiteral(" is running on the CPU only"),
        cFormat("The rest runs on the CPU, which is much slower. The model is %.1f GB and the GPU can use "
                          "about %.0f GB. Give the GPU more memory, or use a model under %.0f GB.",
                          model->sizeBytes / kGB, limit, 0.85 * limit),
        (!wired || *wired <= 0) ? std::optional(MemoryWarning::Action::raiseGPUMemory) : std::nullopt};
}

std::vector<MemoryHog> MemoryWatch::findIdleHogs() const {
    std::vector<AppModel::PID> excluded = hub_.targetPIDs();
    excluded.push_back(hub_.ownPID());
    const std::optional<RunningApp> front = apps_.frontmost();
    if (front) excluded.push_back(front->pid);

    std::vector<MemoryHog> hogs;
    for (const RunningApp& app : apps_.all()) {
        if (!app.regular) continue;
        const QString name = app.name.value_or(QStringLiteral("App"));
        if (std::find(excluded.begin(), excluded.end(), app.pid) != excluded.end()) continue;
        if (app.bundleIdentifier == QStringLiteral("com.apple.finder")) continue;
        // Creative and AI apps are never offered.
        if (BoostVocabulary::appKind(name)) continue;

        // CPU use is summed over the app and its direct children, not deeper descendants. An app
        // at 0.6 with a child at 0.5 makes 1.1 and is not idle.
        double cpu = 0;
        std::vector<AppModel::PID> family;
        for (const ProcessSample& s : hub_.processes()) {
            if (s.pid != app.pid && s.parentPID != app.pid) continue;
            cpu += s.cpuPercentOfMac;
            family.push_back(s.pid);
        }
        if (cpu >= 1.0) continue;
        // Stays empty until one process of the family can be read. Unreadable ones are left out of
        // the sum, and an app with none readable is not listed.
        std::optional<std::uint64_t> bytes;
        for (const AppModel::PID pid : family)
            if (const std::optional<ProcessInfo> info = processes_.info(pid))
                bytes = bytes.value_or(0) + info->residentBytes;
        if (!bytes || *bytes < kHogBytes) continue;
        hogs.push_back(MemoryHog{app.pid, name, *bytes});
    }
    // Sorting comes before the cut to four, so the largest stay; apps of equal size keep the order
    // in which they were found.
    std::stable_sort(hogs.begin(), hogs.end(), [](const MemoryHog& a, const MemoryHog& b) { return a.bytes > b.bytes; });
    if (hogs.size() > 4) hogs.resize(4);
    return hogs;
}

} // namespace tavimo
