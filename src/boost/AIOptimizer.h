#pragma once

#include "boost/AIOptions.h"
#include "boost/AIWorkload.h"
#include "boost/BoostVocabulary.h"
#include "sampling/ProcessSample.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tavimo {

struct AdminBatchResult;
class ChangeJournal;
class CommandRunner;
class CommandTable;
class ProcessChanges;
struct HardwareInfo;
struct ProcessInfo;
class ProcessControl;
class ProcessSource;

// Applies one boost of one app and undoes it. Every system change it makes is
// recorded so that restore() can put it back, with or without a password prompt.
// Used on the main thread only; the class-level tables may be read from any thread.
class AIOptimizer : public BoostVocabulary {
public:
    // A process started by the boost, with its start time so that it is only ever
    // stopped while the id still names it.
    struct RunningProcess {
        std::int32_t pid = 0;
        std::uint64_t startTime = 0;
        bool operator==(const RunningProcess&) const = default;
    };

    // `commands` gives the privileged command lines, which run behind `runner`'s
    // prompt; `gpuSwitch` answers whether this machine can switch graphics chips.
    explicit AIOptimizer(ProcessControl& control = defaultControl(),
                         const ProcessSource& source = defaultSource(),
                         const CommandTable& commands = defaultCommands(),
                         CommandRunner& runner = defaultRunner(),
                         std::function<bool()> gpuSwitch = &AIOptimizer::hasGPUSwitch,
                         ChangeJournal* journal = nullptr);
    ~AIOptimizer();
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
    // Undoes the recorded changes; with `allowPassword` false the ones that need it stay,
    // and the lines say how they can still be undone: through `passwordControl`, the control
    // that asks for the password next (none when nothing does), or by restarting the apps.
    QStringList restore(bool allowPassword, const std::optional<QString>& passwordControl = std::nullopt);
    // What no restore could put back so far, as one sentence naming the processes that
    // stay held back (the step list shows it with its warning mark); none when all is back.
    std::optional<QString> leftHeldBack() const;
    // The names of what no restore could put back so far, each once: what stays held back,
    // and what keeps the nice value it was lowered to.
    QStringList stillHeldNames() const;
    // How what needs the password to undo can still be undone: through `passwordControl`
    // while a prompt can be shown, or by restarting the apps; none when nothing needs it,
    // or when nothing this machine has undoes it.
    std::optional<QString> wayOut(const std::optional<QString>& passwordControl) const;
    // An administrator batch found that this system cannot show a prompt: what needs the
    // password stays changed, and an ending does not wait for it.
    bool promptMissing() const { return promptMissing_; }
    // At a normal quit: what needs the password stays as it is on purpose, so it is no
    // longer on record for a launch after a crash to undo.
    void leaveAtQuit();
    // The sentence that names what stays held back; none for no names.
    static std::optional<QString> heldBackSentence(const QStringList& names);
    bool isActive() const;
    bool needsPasswordToUndo() const;
    // A top priority an earlier run left on a process that refuses to give it back
    // without the password: the next restore with the password puts it back.
    void keepForPasswordUndo(std::int32_t pid, std::uint64_t startTime);

    // --- class-level tables (BoostVocabulary) and figures ---
    // The GPU wired-memory limit in MB that a boost sets for this much memory (ramGB, 2^30 bytes each).
    static std::int64_t gpuMemoryLimitMB(double ramGB);

    static ProcessControl& defaultControl();
    static const ProcessSource& defaultSource();
    static const CommandTable& defaultCommands();
    static CommandRunner& defaultRunner();

private:
    bool sameProcess(std::int32_t pid) const;
    // Held by this optimizer still, after a restore that could not return it.
    bool stillHeld(std::int32_t pid) const;
    void remember(std::int32_t pid);
    void recordBoosted(const std::vector<std::int32_t>& pids);
    void endKeepAwake();
    // Whether the keep-awake process just started holds; ends it when it does not.
    bool keepAwakeHolds(std::int32_t pid, const ProcessInfo& started);
    // Drops the start times of ids no list holds any more.
    void forgetUnused();
    // Notes what an administrator batch found about the prompt.
    void notePrompt(const AdminBatchResult& batch);

    ProcessControl& control_;
    std::unique_ptr<ProcessChanges> changes_;
    const ProcessSource& source_;
    const CommandTable& commands_;
    CommandRunner& runner_;
    std::function<bool()> gpuSwitch_;
    // Boosted processes that refused their normal priority back without the password;
    // the next restore with the password puts them back.
    std::vector<std::int32_t> refusedPIDs_;
    // Start time of every process this optimizer changed, to tell a reused id apart.
    std::map<std::int32_t, std::uint64_t> startTimes_;
    // The held processes no restore could return yet, with the names they are shown by;
    // each restore tries them again.
    std::vector<std::pair<std::int32_t, QString>> stillHeld_;
    // The names the processes of `loweredPIDs` are shown by.
    std::map<std::int32_t, QString> loweredNames_;
    // The names of the lowered processes the last restore left at their lowered nice value.
    QStringList leftLowered_;
    bool promptMissing_ = false;
};

} // namespace tavimo
