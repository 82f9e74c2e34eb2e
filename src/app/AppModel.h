#pragma once

#include "app/ActivityEvent.h"
#include "app/AutopilotStats.h"
#include "app/Bottleneck.h"
#include "app/NowItem.h"
#include "app/MemoryRecords.h"
#include "app/PanelTab.h"
#include "boost/AIOptions.h"
#include "boost/AIWorkload.h"
#include "boost/WorkloadChoice.h"
#include "platform/Dispatch.h"
#include "sampling/GPUClientSample.h"
#include "sampling/GPUInfo.h"
#include "sampling/HardwareInfo.h"
#include "sampling/MacProfile.h"
#include "sampling/ProcessSample.h"
#include "sampling/SystemSnapshot.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

// How the hub is built, and how a new concern joins it.
//
// AppModel keeps three things: the published fields (the names the views read), the
// order of the tick's steps, and the timer's gate. Everything else a concern needs
// from tick to tick (timers, "since" dates, counters, the pid it acts on) lives in a
// class of its own, as `PowerWatch`, `ActivityLog` and `TickGate` do:
//   1. The class: one file pair beside the hub (or in its subsystem), its state
//      private, with its own tests. It takes the hub by reference and the services it
//      works through in its constructor; it reads the hub through its getters and
//      changes published fields only through the hub's setters and operations, never
//      by keeping a copy of its own. Keep it under about 300 lines.
//   2. The hub owns it through a `std::unique_ptr` (forward-declare it here, create it
//      in the constructor) and calls it from one protected virtual step, placed in
//      `tick()` at the slot its comment names; the recording double in
//      tests/app/AppModelTest.cpp lists the steps in order.
//   3. A published field it sets is declared here with TAVIMO_PUBLISHED (and a
//      Q_PROPERTY when a view reads it by name), beside the fields of its kind.
// Views change the hub only through its operations and setters. Starting the
// neighbouring services, the first tick, the start-up note and the timer belongs to
// the launch (AppDelegate::startHub), not to the constructor.

namespace tavimo {

class ActivityLog;
class AIModelAutomation;
class AIOptimizer;
class Autopilot;
class ChangeJournal;
class AwayMode;
class BottleneckWatch;
class Clock;
class CommandRunner;
class CommandTable;
struct LeftChanges;
class Defaults;
class DiskCleaner;
class GPUMemory;
class GPUSettings;
class HardwareSource;
class HeatGuard;
class LocalNotifications;
class MacLearning;
class MachineSleep;
class ManualBoost;
class MemoryWatch;
class Ollama;
class OllamaWatch;
class PowerSource;
class PowerWatch;
class ProcessControl;
class ProcessMonitor;
class ProcessSource;
class RoutineActions;
class Routines;
class RunningApps;
class ScreenState;
class SmartGuard;
class SystemMonitor;
class SystemSound;
class TargetChoice;
class TickGate;
class WorkloadDetector;
struct RunningApp;
enum class ModelFit;
namespace test {
struct AppModelAccess;
}

// A field the views observe: a getter, and a setter that announces a real change.
#define TAVIMO_PUBLISHED(Type, name, setter)                      \
public:                                                           \
    const Type& name() const { return name##_; }                  \
    void setter(Type value) { publish(name##_, std::move(value)); } \
                                                                  \
private:                                                          \
    Type name##_

// The hub of the app: every sample, every boost decision's state and the activity
// log. Runs the adaptive one-second tick; the panels observe it. Main thread only.
class AppModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString message READ messageText NOTIFY changed)
    Q_PROPERTY(int tab READ tabIndex WRITE setTabIndex NOTIFY changed)
    Q_PROPERTY(tavimo::SystemSnapshot system READ system NOTIFY changed)
    Q_PROPERTY(tavimo::HardwareInfo hardware READ hardware NOTIFY changed)
    Q_PROPERTY(tavimo::MacProfile macProfile READ macProfile NOTIFY changed)
    Q_PROPERTY(bool onBattery READ onBattery NOTIFY changed)
    Q_PROPERTY(bool aiActive READ aiActive NOTIFY changed)
    Q_PROPERTY(QStringList aiLog READ aiLog NOTIFY changed)
    Q_PROPERTY(bool pendingPasswordUndo READ pendingPasswordUndo NOTIFY changed)
    Q_PROPERTY(bool autoBoostEnabled READ autoBoostEnabled NOTIFY changed)
    Q_PROPERTY(bool autoBoostPaused READ autoBoostPaused NOTIFY changed)
    Q_PROPERTY(bool heatGuardEnabled READ heatGuardEnabled NOTIFY changed)
    Q_PROPERTY(bool heatGuardActive READ heatGuardActive NOTIFY changed)
    Q_PROPERTY(double heatLimitC READ heatLimitC NOTIFY changed)
    Q_PROPERTY(double heatCapPercent READ heatCapPercent NOTIFY changed)
    Q_PROPERTY(bool awayMode READ awayMode NOTIFY changed)
    Q_PROPERTY(bool awayNotifyWhenDone READ awayNotifyWhenDone WRITE setAwayNotifyWhenDone NOTIFY changed)
    Q_PROPERTY(bool awaySleepWhenDone READ awaySleepWhenDone WRITE setAwaySleepWhenDone NOTIFY changed)
    Q_PROPERTY(bool autoOffEnabled READ autoOffEnabled NOTIFY changed)
    Q_PROPERTY(QStringList modelFolders READ modelFolders NOTIFY changed)
    Q_PROPERTY(QVariantList activity READ activityList NOTIFY changed)
    Q_PROPERTY(tavimo::AutopilotStats stats READ stats NOTIFY changed)
    Q_PROPERTY(double boostedSecondsToday READ boostedSecondsToday NOTIFY changed)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY changed)

public:
    using PID = std::int32_t;
    using Kind = ActivityEvent::Kind;
    // What the hub reads and changes the world through. Left empty, each is the
    // platform's own; tests hand in fakes.
    struct Setup {
        const Clock* clock = nullptr;
        const ProcessSource* processes = nullptr;
        const HardwareSource* hardwareSource = nullptr;
        ProcessControl* control = nullptr;
        // The privileged command lines, and the runner whose prompt they run behind.
        const CommandTable* commands = nullptr;
        CommandRunner* runner = nullptr;
        std::unique_ptr<SystemMonitor> systemMonitor;
        ScreenState* screen = nullptr;
        RunningApps* apps = nullptr;
        PowerSource* power = nullptr;
        const GPUSettings* gpuSettings = nullptr;
        Defaults* defaults = nullptr;
        dispatch::Queues queues;
        MacLearning* learning = nullptr;
        Routines* routines = nullptr;
        DiskCleaner* cleaner = nullptr;
        // Away mode's sound, notice and sleep when the app is done.
        SystemSound* sound = nullptr;
        LocalNotifications* notifications = nullptr;
        MachineSleep* sleep = nullptr;
        SmartGuard* guard = nullptr;
        // The local Ollama server's client, which the model steps watch and drive.
        Ollama* ollama = nullptr;
        // The startup disk's tested read speed in MB/s, none when never tested; left
        // empty, the drive-speed tester's.
        std::function<std::optional<double>()> driveReadMBps;
        // Where every change to another process is written before it is made; none keeps no journal.
        ChangeJournal* journal = nullptr;
    };

    AppModel();
    explicit AppModel(Setup setup);
    ~AppModel() override;

    static AppModel& shared();

    // --- published fields, in declaration order ---
    TAVIMO_PUBLISHED(std::vector<ProcessSample>, processes, setProcesses);
public:
    const std::set<PID>& boostedPIDs() const { return boostedPIDs_; }
    // Notes each new id's start time, so that the undo at quit reaches only these processes.
    void setBoostedPIDs(std::set<PID> value);

private:
    std::set<PID> boostedPIDs_;
    std::map<PID, std::uint64_t> boostedStartTimes_;

public:
    TAVIMO_PUBLISHED(std::optional<QString>, message, setMessage);
    TAVIMO_PUBLISHED(PanelTab, tab, setTab) = PanelTab::ai;
    TAVIMO_PUBLISHED(SystemSnapshot, system, setSystem);
    TAVIMO_PUBLISHED(HardwareInfo, hardware, setHardware);
    TAVIMO_PUBLISHED(std::optional<PID>, aiTargetPID, setAiTargetPID);
    TAVIMO_PUBLISHED(bool, aiTargetIsManual, setAiTargetIsManual) = false;
    TAVIMO_PUBLISHED(bool, autoBoostEnabled, setAutoBoostEnabled) = true;
    TAVIMO_PUBLISHED(std::optional<PID>, autoBoostPID, setAutoBoostPID);
    TAVIMO_PUBLISHED(std::optional<PID>, lastUserAppPID, setLastUserAppPID);
    TAVIMO_PUBLISHED(bool, autoBoostPaused, setAutoBoostPaused) = false;
    TAVIMO_PUBLISHED(bool, heatGuardEnabled, setHeatGuardEnabled) = true;
    // Set through setHeatLimitC, which lets Autopilot remember a change for the app it boosts.
    TAVIMO_PUBLISHED(double, heatLimitC, publishHeatLimitC) = 0;  // 0 = automatic
    TAVIMO_PUBLISHED(MacProfile, macProfile, setMacProfile);
    TAVIMO_PUBLISHED(bool, onBattery, setOnBatteryField) = false;
    TAVIMO_PUBLISHED(bool, heatGuardActive, setHeatGuardActive) = false;
    // The heat guard's cap, in percent of the whole machine.
    TAVIMO_PUBLISHED(double, heatCapPercent, setHeatCapPercent) = 60;
    TAVIMO_PUBLISHED(bool, awayMode, setAwayMode) = false;
    TAVIMO_PUBLISHED(std::optional<QDateTime>, awayStarted, setAwayStarted);
    TAVIMO_PUBLISHED(bool, awayNotifyWhenDone, setAwayNotifyWhenDone) = true;
    TAVIMO_PUBLISHED(bool, awaySleepWhenDone, setAwaySleepWhenDone) = false;
    // Set through setAiOptions, which lets Autopilot remember a change for the app it boosts.
    TAVIMO_PUBLISHED(AIOptions, aiOptions, publishAiOptions);
    TAVIMO_PUBLISHED(bool, aiActive, setAiActive) = false;
    // The Boost tab's step list.
    TAVIMO_PUBLISHED(QStringList, aiLog, setAiLog);
    TAVIMO_PUBLISHED(QStringList, modelFolders, setModelFolders);
    TAVIMO_PUBLISHED(std::vector<GPUClientSample>, gpuClients, setGpuClients);
    TAVIMO_PUBLISHED(std::vector<GPUInfo>, gpus, setGpus);
    // An empty `gpus` means "not read yet" until the first GPU sample, "none found" after it.
    TAVIMO_PUBLISHED(bool, gpusSampled, setGpusSampled) = false;
    TAVIMO_PUBLISHED(std::optional<int>, gpuSwitchMode, setGpuSwitchMode);
    TAVIMO_PUBLISHED(std::optional<std::int32_t>, gpuWiredLimitMB, setGpuWiredLimitMB);
    TAVIMO_PUBLISHED(AIWorkload, detectedWorkload, setDetectedWorkload) = AIWorkload::unknown;
    // Views and the per-app settings set it through setWorkloadChoice, which remembers it.
    TAVIMO_PUBLISHED(WorkloadChoice, workloadChoice, publishWorkloadChoice) = WorkloadChoice::automatic;
    TAVIMO_PUBLISHED(std::vector<ActivityEvent>, activity, setActivity);
    TAVIMO_PUBLISHED(AutopilotStats, stats, setStats);
    TAVIMO_PUBLISHED(std::optional<QDateTime>, boostStarted, setBoostStarted);
    TAVIMO_PUBLISHED(std::optional<QDateTime>, autoBoostStarted, setAutoBoostStarted);
    TAVIMO_PUBLISHED(bool, autoOffEnabled, setAutoOffEnabled) = true;
    // Since when the manually boosted app has done nothing heavy.
    TAVIMO_PUBLISHED(std::optional<QDateTime>, fullBoostIdleSince, setFullBoostIdleSince);
    // A change that needs the password to undo is left from a boost that ended without a prompt.
    TAVIMO_PUBLISHED(bool, pendingPasswordUndo, setPendingPasswordUndo) = false;
    // The memory warning shown now, and the idle apps that hold much memory.
    TAVIMO_PUBLISHED(std::optional<MemoryWarning>, memoryWarning, setMemoryWarning);
    TAVIMO_PUBLISHED(std::vector<MemoryHog>, idleMemoryHogs, setIdleMemoryHogs);
    // The latest thing the AI-model automation did.
    TAVIMO_PUBLISHED(std::optional<QString>, aiModelAutoLastAction, setAiModelAutoLastAction);
    // The resource that holds the busy target back, once seen for 10 s.
    TAVIMO_PUBLISHED(std::optional<Bottleneck>, bottleneck, setBottleneck);

public:
    // --- the hub's operations ---
    // One sampling round: the steps below, in the order `tick()` lists them.
    void tick();
    // The 1 s timer's gate.
    void tickIfDue();
    // The menu-bar panel was shown or hidden: while it shows, the gate samples every
    // second; showing it samples at once.
    void panelVisibilityChanged(bool shown);
    void log(const QString& icon, const QString& text, Kind kind = Kind::info);
    // A manual boost, away mode or an Autopilot boost runs.
    bool isBusy() const { return aiActive_ || awayMode_ || autoBoostPID_.has_value(); }
    // The same check for the updaters; answers false once the model is gone.
    std::function<bool()> busyCheck();
    void refreshGPUSettings();
    // The note the app gives a few seconds after its start: the start-up watch begins
    // when the system itself has just started.
    void startupNote();
    // Puts back what the app changed that needs no password.
    void restoreAll();
    // What the launch found left changed by a run that ended without its quit work:
    // says what it put back, and leaves what needs the password to Undo.
    void takeLeftChanges(const LeftChanges& left);

    // Statistics of the day.
    void rollStatsDay();
    double boostedSecondsToday() const;
    // Ticks so far; the free-space sample runs on the first and every 3600th.
    std::int64_t diskSampleCount() const { return diskSampleCount_; }

    // The processes the smart guard must leave alone: the target's and this app's own.
    std::set<PID> smartGuardProtectedPIDs() const;
    // The target's sample; none without a target or when it was not sampled.
    std::optional<ProcessSample> targetProcess() const;
    // The target followed by its direct children, in sample order.
    std::vector<PID> targetPIDs() const;
    // The share of the Mac the target and its children use.
    double targetCPUPercent() const;
    // Whether a GPU client belongs to the target's family, and the sum of the known
    // shares of those clients, at most 100 (none when none of them has a share).
    std::pair<bool, std::optional<double>> targetGPUPercent() const;
    // A target is set and uses at least 0.3 cores, or a known GPU share of at least 5 %.
    bool targetIsBusy() const;
    // The target uses the profile's busy cores, or a known GPU share of at least 30 %.
    bool targetIsWorkingHard() const;
    // The Boost tab's list: the candidates, with a target that is not among them first.
    std::vector<ProcessSample> targetChoices() const;
    // The name an app goes by in messages and in per-app learning.
    QString displayName(const ProcessSample& sample) const { return sample.name; }
    // The target's name in messages, or "the app" without a target sample.
    QString targetName() const;
    // The user's pick; none hands the choice back to the automatic one at once.
    void chooseTarget(std::optional<PID> pid);
    // This tick's candidates for the target, in the order of `processes`.
    const std::vector<ProcessSample>& aiCandidates() const { return aiCandidates_; }
    // The CPU share of a process and its direct children.
    double cpuScore(PID pid) const;
    // The "Runs on" choice; a change is remembered for the target unless it comes from
    // the target's own remembered settings (`applyingPrefs`).
    void setWorkloadChoice(WorkloadChoice choice);
    bool applyingPrefs() const { return applyingPrefs_; }
    void setApplyingPrefs(bool on) { applyingPrefs_ = on; }
    AIWorkload effectiveWorkload() const;
    // The profile, with a later boost start and a lower heat limit on a laptop on battery.
    MacProfile effectiveProfile() const;
    double effectiveHeatLimitC() const;
    // The app Autopilot boosts, while neither a manual boost nor away mode runs.
    std::optional<QString> autoBoostedAppName() const;
    // The bottleneck of this moment, without the 10 s hold.
    std::optional<Bottleneck> currentBottleneck() const;
    // Adds apps held back by a running boost to today's statistics.
    void countHeldBack(qsizetype count);
    // What Boost, away mode, the heat guard, automatic Boost-off and the Ollama watch
    // are doing now, for the Autopilot card; empty when none of them does anything.
    std::vector<NowItem> nowItems() const;
    // Apps using the GPU besides the target's family, this app and the system's display processes.
    std::vector<GPUClientSample> otherGPUClients() const;
    // --- GPU memory and the graphics switch ---
    // How many GB a local model may use (the GPU's own figure is with the model fit below).
    double usableModelMemoryGB() const;
    // Memory not in use, in bytes.
    std::uint64_t freeMemoryBytes() const;
    bool hasDedicatedVRAM() const;
    bool usesSharedGPUMemory() const;
    // The regular apps using the GPU.
    std::vector<GPUApp> gpuApps() const;
    // Sets the GPU's limit to the largest safe value, logs, reloads the loaded model.
    void raiseGPUMemoryLimit();
    // `mb` 0 puts the system's default back.
    void setGPUMemoryLimit(std::int64_t mb);
    void setGPUSwitch(int mode);
    // Asks the app to quit the ordinary way; says so when it did not.
    void quitApp(PID pid);
    // Idle regular apps holding much memory, at most four, largest first.
    std::vector<MemoryHog> findIdleMemoryHogs() const;
    // Lets a shown memory warning go at the next check unless its cause remains.
    void withdrawMemoryWarning();
    // The physical memory one process uses; none when it cannot be read.
    std::optional<std::uint64_t> footprintBytes(PID pid) const;
    // The desktop reports a running app behind `pid`.
    bool isRunningApp(PID pid) const;
    // The processor count the samples are shares of.
    int coreCount() const;

    // --- the manual boost ---
    // The Boost button: boosts the target, or the last app the user brought to the front.
    void boostNow();
    // A full boost of the target with these switches, then `then`; nothing without a target.
    void startFullBoost(const AIOptions& options, AIWorkload workload, std::function<void()> then = {});
    // The Turn off Boost button: ends whatever runs and pauses Autopilot.
    void turnBoostOff();
    // Ends the manual boost, with the password allowed, then `then`.
    void turnFullBoostOff(std::function<void()> then = {});
    // Finishes a pending undo, with the password allowed.
    void undoAll();
    // Ends the manual boost without a prompt; its step list starts with `firstLine`; then `then`.
    void endFullBoostQuietly(const QString& firstLine, std::function<void()> then = {});
    // A boost, an undo or away mode's holds are being carried out off the main thread:
    // the boost state is half done until the work's answer has run.
    bool boostWorking() const { return boostLane_.busy(); }
    // Hands `work` (process moves, priorities, the password prompt of a boost or a hold) to
    // the one lane every boost concern shares: it runs off the main thread after the work
    // handed in before it, and what it returns runs on the main thread when it is done.
    void runBoostWork(dispatch::Lane::Work work);
    // The same, with the work made on the main thread when its turn comes (`Lane::runPrepared`).
    void prepareBoostWork(std::function<dispatch::Lane::Work()> prepare);
    // The target of a running manual boost quit.
    void boostedAppQuit();
    // Logs what a boost that just started did to other processes.
    void logBoostEffects(const AIOptimizer& optimizer);
    // Logs `backToNormal` when `optimizer`'s last restore put back all it changed; otherwise logs,
    // as a warning instead, what stays held back or that the password is still needed, with the
    // way out (`passwordControl`: the control that asks for the password next), and returns
    // that sentence.
    std::optional<QString> logBackToNormal(const AIOptimizer& optimizer, const QString& backToNormal,
                                           const std::optional<QString>& passwordControl = std::nullopt);
    // What the manual boost's restores and away mode's ends could not put back, as one
    // sentence; none when all is back.
    std::optional<QString> leftHeldBack() const;
    // The names of the processes away mode's ends could not give back yet.
    QStringList awayStillHeldNames() const;
    // On the boost lane: gives back what away mode holds (after its end, what that end could
    // not give back); the answer notes what still stays held.
    dispatch::Lane::Answer retryAwayHolds();
    // The manual boost's optimizer, which away mode's boost uses too.
    const AIOptimizer& fullBoostOptimizer() const { return *optimizer_; }
    // Seconds until the automatic Boost-off; none while the app works or no boost runs.
    std::optional<int> autoOffSecondsLeft() const;
    // The app the user just turned Boost off for; Autopilot leaves it alone.
    std::optional<PID> autoSuppressedPID() const { return autoSuppressedPID_; }
    void setAutoSuppressedPID(std::optional<PID> pid) { autoSuppressedPID_ = pid; }
    bool autoBoostStoppedByYou() const { return autoBoostStoppedByYou_; }
    void setAutoBoostStoppedByYou(bool on) { autoBoostStoppedByYou_ = on; }

    // --- away mode ---
    // The start button: boosts the target (or the last user app) and sends the rest back.
    void startAwayMode();
    // `finished` when the app is done; false when the user stops it.
    void endAwayMode(bool finished);

    // --- Autopilot and the heat guard ---
    // The boost switches and the heat limit; a change while Autopilot boosts an app
    // is remembered for that app.
    void setAiOptions(AIOptions options);
    void setHeatLimitC(double limit);
    // The Autopilot switch.
    void setAutopilot(bool on);
    // Ends an Autopilot boost (safe when none runs); `message` is logged when one ran.
    void stopAutoBoost(const std::optional<QString>& message, std::function<void()> then = {});
    // Puts back the three switches and the heat limit an app's saved settings replaced.
    void restoreUsualSettings();
    // The Autopilot card's Forget for the app stored under `appKey`.
    void forgetSettings(const QString& appKey, const QString& name);
    // Seconds the target must stay busy before Autopilot boosts it.
    double boostDelay() const;
    // Lifts the heat guard's cap; `message` is logged when the guard was active.
    void stopHeatGuard(const std::optional<QString>& message);
    SmartGuard& smartGuard() const { return guard_; }

    // How many gigabytes the GPU may use: the wired limit where one is set, else the
    // share of the memory the system gives it by default.
    double gpuMemoryLimitGB() const;
    // The memory a local model may use, in GB, and the verdict on a model that needs `sizeGB`.
    double modelBudgetGB() const;
    ModelFit modelFit(double sizeGB) const;

    const Clock& clock() const { return clock_; }
    PID ownPID() const { return ownPID_; }
    QString messageText() const { return message_.value_or(QString()); }
    int tabIndex() const { return int(tab_); }
    void setTabIndex(int index) { setTab(PanelTab(index)); }
    QVariantList activityList() const;

signals:
    void changed();

protected:
    // --- the tick's steps; virtual so that a test double can record their order ---
    virtual void sampleProcesses();
    virtual void sampleSystem();
    virtual void sampleGPUClients();
    virtual void sampleGPUs();
    virtual void recordFreeSpace();
    virtual void findCandidates();
    virtual void watchAway();
    virtual void updateTarget();
    virtual void detectWorkload();
    virtual void runAutopilot();
    virtual void noteAutoWorkload();
    virtual void learnStartup();
    virtual void runRoutines();
    virtual void runHeatGuard();
    virtual void checkMemory();
    virtual void maintainBoost();
    virtual void updateStats();
    virtual void watchOllama();
    virtual void tuneOllama();
    virtual void checkAutoOff();
    virtual void manageAIModels();
    virtual void detectBottleneck();
    virtual void checkPowerSource();
    virtual void runSmartGuard();

private:
    friend struct test::AppModelAccess;

    template <class T>
    void publish(T& field, T value) {
        if constexpr (std::equality_comparable<T>) {
            if (field == value) return;
        }
        field = std::move(value);
        emit changed();
    }
    bool isUserApp(const RunningApp& app) const;
    void appActivated(const std::optional<RunningApp>& app);
    void detectHardware();
    void applyHardware(const HardwareInfo& info, const MacProfile& profile);
    // The process `pid` still is the one that started at `startTime`.
    bool stillRuns(PID pid, std::uint64_t startTime) const;

    // What the hub works through; set before anything below.
    const Clock& clock_;
    const ProcessSource& processSource_;
    const HardwareSource& hardwareSource_;
    ProcessControl& control_;
    const CommandTable& commands_;
    CommandRunner& runner_;
    ScreenState& screen_;
    RunningApps& apps_;
    PowerSource& power_;
    const GPUSettings& gpuSettings_;
    Defaults& defaults_;
    dispatch::PendingWork pending_;
    dispatch::Queues queues_;  // its background work (and its concerns') is counted in pending_
    // Closed first when the hub goes, so that no job outlives the concerns it works on.
    dispatch::Lane boostLane_;
    MacLearning& learning_;
    Routines& routines_;
    SmartGuard& guard_;
    Ollama& ollama_;
    const PID ownPID_;

    // The samplers and the two optimizers: the manual boost's and away mode's, and
    // Autopilot's.
    std::unique_ptr<ProcessMonitor> monitor_;
    std::unique_ptr<SystemMonitor> systemMonitor_;
    std::unique_ptr<AIOptimizer> optimizer_;
    std::unique_ptr<AIOptimizer> autoOptimizer_;

    // The concerns the hub calls from its gate and its steps.
    std::unique_ptr<TickGate> gate_;
    std::unique_ptr<ActivityLog> activityLog_;
    std::unique_ptr<PowerWatch> powerWatch_;
    std::unique_ptr<RoutineActions> routineActions_;
    std::unique_ptr<TargetChoice> target_;
    std::unique_ptr<WorkloadDetector> workload_;
    std::unique_ptr<ManualBoost> manualBoost_;
    std::unique_ptr<AwayMode> away_;
    std::unique_ptr<Autopilot> autopilot_;
    std::unique_ptr<HeatGuard> heatGuard_;
    std::unique_ptr<GPUMemory> gpuMemory_;
    std::unique_ptr<MemoryWatch> memoryWatch_;
    std::unique_ptr<OllamaWatch> ollamaWatch_;
    std::unique_ptr<AIModelAutomation> aiModels_;
    std::unique_ptr<BottleneckWatch> bottleneckWatch_;

    std::int64_t diskSampleCount_ = 0;
    // This tick's candidate processes; the target choice fills them.
    std::vector<ProcessSample> aiCandidates_;
    // Set while remembered per-app settings are applied, so that they are not
    // recorded as the user's choice.
    bool applyingPrefs_ = false;
    std::optional<PID> autoSuppressedPID_;
    bool autoBoostStoppedByYou_ = false;
};

#undef TAVIMO_PUBLISHED

} // namespace tavimo
