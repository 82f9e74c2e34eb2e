/*
 * Works out how much memory the GPU and local models may use, and carries out the user's changes
 * to the GPU settings. The static functions are plain arithmetic on their arguments. The changing
 * methods share one path: the command table gives a line, runAdmin() runs it, failureMessage()
 * turns the outcome into the hub's message, and the hub then reads the settings again.
 * raiseLimit() goes further after a success and reloads the loaded Ollama model.
 */
#include "app/GPUMemory.h"

#include "app/AppModel.h"
#include "models/Ollama.h"
#include "platform/CommandRunner.h"
#include "platform/CommandTable.h"
#include "platform/HardwareSource.h"
#include "platform/RunningApps.h"

#include <QCollator>
#include <algorithm>

namespace tavimo {

namespace {
const QString kNoLimit = QStringLiteral("This system has no GPU memory limit to change.");
const QString kNoSwitch = QStringLiteral("This system has no graphics switch.");

// The message after an administrator step: none when it ran or the user dismissed the
// prompt; else `lead` and the failure's text.
std::optional<QString> failureMessage(const QString& lead, const AdminOutcome& outcome) {
    // Both cases yield none, and the callers pass that on to setMessage(), so a dismissed prompt
    // is not reported as an error.
    if (outcome.kind == AdminOutcome::Kind::ran || outcome.kind == AdminOutcome::Kind::cancelled)
        return std::nullopt;
    return lead + outcome.message().value_or(QString());
}
} // namespace

// Every pointer in `services` is dereferenced here without a check, so all five must be set, and
// the objects must outlive this one.
GPUMemory::GPUMemory(AppModel& hub, Services services)
    : hub_(hub),
      commands_(*services.commands),
      runner_(*services.runner),
      apps_(*services.apps),
      hardware_(*services.hardware),
      ollama_(*services.ollama) {}

// A limit of 0 counts as not set. 49152 MB gives 48 GB; with no limit, 64 GB of RAM gives 48 GB
// and 32 GB gives 21.44 GB. Exactly 36 GB still takes the smaller share.
double GPUMemory::limitGB(std::optional<std::int32_t> wiredLimitMB, double ramGB) {
    if (wiredLimitMB && *wiredLimitMB > 0) return *wiredLimitMB / 1024.0;
    return ramGB > 36 ? ramGB * 0.75 : ramGB * 0.67;
}

// A 48 GB budget gives 40.8 GB on Apple silicon. Elsewhere `limitGB` plays no part: 16 GB of RAM
// gives 9.6 GB.
double GPUMemory::usableModelMemoryGB(double limitGB, const HardwareInfo& hardware) {
    return hardware.isAppleSilicon ? limitGB * 0.85 : hardware.ramGB * 0.6;
}

std::uint64_t GPUMemory::freeBytes(const SystemSnapshot& system) {
    return system.memoryUsedBytes < system.memoryTotalBytes ? system.memoryTotalBytes - system.memoryUsedBytes : 0;
}

bool GPUMemory::hasDedicatedVRAM(const std::vector<GPUInfo>& gpus) {
    return std::any_of(gpus.begin(), gpus.end(), [](const GPUInfo& g) { return g.totalBytes.has_value(); });
}

// One GPU that reports a total of its own is enough to make the answer false, even beside others
// that report none.
bool GPUMemory::usesSharedMemory(const std::vector<GPUInfo>& gpus, bool appleSilicon) {
    return gpus.empty() ? appleSilicon : !hasDedicatedVRAM(gpus);
}

// Leaves 8 GB to the rest of the system, or a quarter of the memory where that is less. The two
// meet at 32 GB: 16384 MB gives 12288 (three quarters), 65536 MB gives 57344 (all but 8192).
std::int64_t GPUMemory::raisedLimitMB(std::uint64_t memoryBytes) {
    const std::int64_t mb = std::int64_t(memoryBytes >> 20);
    return std::max(mb - 8192, mb * 3 / 4);
}

std::vector<GPUApp> GPUMemory::gpuApps() const {
    std::vector<GPUApp> list;
    for (const GPUClientSample& sample : hub_.gpuClients()) {
        if (sample.pid == hub_.ownPID()) continue;
        // A process can have several samples; the first one is kept with its percentage, and later
        // ones are not added to it.
        if (std::any_of(list.begin(), list.end(), [&](const GPUApp& a) { return a.pid == sample.pid; })) continue;
        const std::optional<RunningApp> app = apps_.app(sample.pid);
        if (!app || !app->regular || app->bundleIdentifier == QStringLiteral("com.apple.finder")) continue;
        list.push_back(GPUApp{sample.pid, app->name.value_or(sample.name), sample.percent});
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Stable, so apps whose names compare equal stay in the order of the samples.
    std::stable_sort(list.begin(), list.end(),
                     [&](const GPUApp& a, const GPUApp& b) { return collator.compare(a.name, b.name) < 0; });
    return list;
}

AdminOutcome GPUMemory::runAdmin(const std::optional<QString>& line, const QString& missing) {
    // A missing line becomes a failed outcome without reaching the runner, so callers need no
    // check of their own.
    if (!line) return AdminOutcome::failed(missing);
    return runner_.runAdmin({*line});
}

void GPUMemory::raiseLimit() {
    const std::int64_t limit = raisedLimitMB(hardware_.physicalMemoryBytes());
    const AdminOutcome outcome = runAdmin(commands_.setGPUWiredLimit(limit), kNoLimit);
    // A dismissed prompt ends here too: no reload, and the memory warning stays.
    if (outcome.kind != AdminOutcome::Kind::ran) {
        hub_.setMessage(failureMessage(QStringLiteral("Couldn't give the GPU more memory: "), outcome));
        return;
    }
    hub_.setMessage(std::nullopt);
    hub_.refreshGPUSettings();
    // Whole gigabytes, rounded down: 13824 MB is shown as 13.
    hub_.log(QStringLiteral("square.stack.3d.up"),
             QStringLiteral("The GPU can now use up to %1 GB of the Mac's memory").arg(limit / 1024),
             AppModel::Kind::boost);
    // Must follow the change of the limit, since the reload is what lets the model use the larger
    // share.
    if (const std::optional<OllamaModel> loaded = ollama_.loadedModel()) {
        hub_.log(QStringLiteral("arrow.clockwise"),
                 QStringLiteral("Reloading ") + loaded->name + QStringLiteral(" so more of it runs on the GPU"));
        ollama_.reload(loaded->name);
    }
    hub_.withdrawMemoryWarning();
}

void GPUMemory::setLimit(std::int64_t mb) {
    // The command runs while the argument is evaluated, before the message is set. The settings
    // are read again whatever the outcome, so the hub shows what is really in force.
    hub_.setMessage(failureMessage(QStringLiteral("Couldn't change the GPU memory limit: "),
                                   runAdmin(commands_.setGPUWiredLimit(mb), kNoLimit)));
    hub_.refreshGPUSettings();
}

void GPUMemory::setSwitch(int mode) {
    hub_.setMessage(failureMessage(QStringLiteral("Couldn't change graphics: "),
                                   runAdmin(commands_.setGPUSwitch(mode), kNoSwitch)));
    hub_.refreshGPUSettings();
}

void GPUMemory::quitApp(std::int32_t pid) {
    // Looked up before the quit request, so that the message can still name the app; a process
    // that is already gone needs none.
    const std::optional<RunningApp> app = apps_.app(pid);
    if (!app) return;
    if (apps_.requestQuit(pid)) return;
    hub_.setMessage(app->name.value_or(QStringLiteral("The app")) +
                    QStringLiteral(" didn't quit. It may be waiting for you to save something."));
}

} // namespace tavimo
