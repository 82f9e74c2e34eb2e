#pragma once

#include "boost/AIOptions.h"
#include "boost/AIWorkload.h"
#include "boost/AppKind.h"
#include "sampling/GPUInfo.h"
#include "sampling/HardwareInfo.h"
#include "sampling/ProcessMonitor.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace tavimo {

class CommandTable;
class ProcessControl;
class ProcessSource;

// Applies one boost of one app and undoes it. Every system change it makes is
// recorded so that restore() can put it back, with or without a password prompt.
// Used on the main thread only; the class-level tables may be read from any thread.
class AIOptimizer {
public:
    // A process started by the boost, with its start time so that it is only ever
    // stopped while the id still names it.
    struct RunningProcess {
        std::int32_t pid = 0;
        std::uint64_t startTime = 0;
        bool operator==(const RunningProcess&) const = default;
    };

    // `gpuSwitch` answers whether this machine can switch graphics chips.
    explicit AIOptimizer(ProcessControl& control = defaultControl(),
                         const ProcessSource& source = defaultSource(),
                         std::function<bool()> gpuSwitch = &AIOptimizer::hasGPUSwitch);
    AIOptimizer(const AIOptimizer&) = delete;
    AIOptimizer& operator=(const AIOptimizer&) = delete;

    // --- recorded state, in declaration order ---
    std::vector<std::int32_t> boostedPIDs;
    std::vector<std::int32_t> backgroundedPIDs;
    std::vector<std::int32_t> loweredPIDs;
    std::map<std::int32_t, QString> heldBackNames;
    std::map<std::int32_t, QString> pausedHelperNames;
    bool pausingHelpers = false;
    bool holdingBack = false;
    std::optional<RunningProcess> caffeinate;
    bool changedGPUSwitch = false;
    bool changedGPUMemory = false;
    bool changedLowPower = false;

    // --- operations ---
    // `pids`: the app first, then its child processes. Returns the step lines.
    QStringList boost(const std::vector<std::int32_t>& pids, const std::vector<ProcessSample>& samples,
                      const AIOptions& options, AIWorkload workload, const HardwareInfo& hardware);
    // The friendly names of the helpers paused now, each once, in order of first appearance.
    QStringList pauseHelpers(const std::vector<ProcessSample>& samples, const QSet<std::int32_t>& leaveAlone);
    // Upkeep: (apps held back now, helpers paused now).
    std::pair<QStringList, QStringList> maintain(const std::vector<std::int32_t>& boosted,
                                                 const std::vector<ProcessSample>& samples);
    // Undoes the recorded changes; with `allowPassword` false the ones that need it stay.
    QStringList restore(bool allowPassword);
    bool isActive() const;
    bool needsPasswordToUndo() const;

    // --- class-level vocabulary ---
    // Pure keyword classification of a process name.
    static std::optional<AppKind> classify(const QString& processName);
    // The same answer through a cache shared by every thread.
    static std::optional<AppKind> appKind(const QString& processName);
    static const QSet<QString>& protectedProcesses();
    // Process name to friendly name, in table order.
    static const std::vector<std::pair<QString, QString>>& knownHelpers();
    // The friendly name of a known helper; none for any other name.
    static std::optional<QString> helperName(const QString& processName);
    static bool isHoldable(const QString& name);
    // The model folders under the home folder that exist now, in table order.
    static QStringList modelFolders(const QString& home = {});
    // Worked out once per run on first use.
    static bool hasGPUSwitch();
    // The graphics-switch tests themselves, in order, each only when the earlier passed:
    // the power settings, then the GPU list (one GPU with memory of its own and one without).
    static bool detectGPUSwitch(const CommandTable& table, const std::function<std::vector<GPUInfo>()>& gpuList);
    // The GPU wired-memory limit in MB that a boost sets for this much memory (ramGB, 2^30 bytes each).
    static std::int64_t gpuMemoryLimitMB(double ramGB);
    // The name a held-back app is shown by: cut before the first " Helper".
    static QString appName(const QString& processName);
    // Number of names the class cache holds (for its size bound).
    static int appKindCacheSize();
    static void clearAppKindCache();

    static ProcessControl& defaultControl();
    static const ProcessSource& defaultSource();

private:
    bool sameProcess(std::int32_t pid) const;
    void remember(std::int32_t pid);
    void recordBoosted(const std::vector<std::int32_t>& pids);
    void endKeepAwake();
    // Drops the start times of ids no list holds any more.
    void forgetUnused();

    ProcessControl& control_;
    const ProcessSource& source_;
    std::function<bool()> gpuSwitch_;
    // Start time of every process this optimizer changed, to tell a reused id apart.
    std::map<std::int32_t, std::uint64_t> startTimes_;
};

} // namespace tavimo
