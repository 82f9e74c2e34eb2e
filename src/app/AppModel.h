#pragma once

#include "app/ActivityEvent.h"
#include "app/AutopilotStats.h"
#include "app/PanelTab.h"
#include "boost/AIOptimizer.h"
#include "boost/AIOptions.h"
#include "boost/AIWorkload.h"
#include "boost/CPULimiter.h"
#include "boost/WorkloadChoice.h"
#include "platform/Clock.h"
#include "platform/RunningApps.h"
#include "sampling/GPUClientSample.h"
#include "sampling/GPUInfo.h"
#include "sampling/HardwareInfo.h"
#include "sampling/MacProfile.h"
#include "sampling/ProcessMonitor.h"
#include "sampling/SystemMonitor.h"
#include "sampling/SystemSnapshot.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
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

namespace tavimo {

class Defaults;
class HardwareSource;
class PowerSource;
class ProcessControl;
class ProcessSource;
class ScreenState;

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
    Q_PROPERTY(bool autoBoostEnabled READ autoBoostEnabled NOTIFY changed)
    Q_PROPERTY(bool autoBoostPaused READ autoBoostPaused NOTIFY changed)
    Q_PROPERTY(bool heatGuardEnabled READ heatGuardEnabled NOTIFY changed)
    Q_PROPERTY(bool heatGuardActive READ heatGuardActive NOTIFY changed)
    Q_PROPERTY(double heatLimitC READ heatLimitC NOTIFY changed)
    Q_PROPERTY(double heatCapPercent READ heatCapPercent NOTIFY changed)
    Q_PROPERTY(bool awayMode READ awayMode NOTIFY changed)
    Q_PROPERTY(bool awayNotifyWhenDone READ awayNotifyWhenDone NOTIFY changed)
    Q_PROPERTY(bool awaySleepWhenDone READ awaySleepWhenDone NOTIFY changed)
    Q_PROPERTY(bool autoOffEnabled READ autoOffEnabled NOTIFY changed)
    Q_PROPERTY(bool pendingPasswordUndo READ pendingPasswordUndo NOTIFY changed)
    Q_PROPERTY(QStringList aiLog READ aiLog NOTIFY changed)
    Q_PROPERTY(QStringList modelFolders READ modelFolders NOTIFY changed)
    Q_PROPERTY(QVariantList activity READ activityList NOTIFY changed)
    Q_PROPERTY(tavimo::AutopilotStats stats READ stats NOTIFY changed)
    Q_PROPERTY(double boostedSecondsToday READ boostedSecondsToday NOTIFY changed)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY changed)

public:
    using PID = std::int32_t;
    using Kind = ActivityEvent::Kind;
    // Runs work on a background queue, and hands results back to the main thread.
    struct Queues {
        std::function<void(std::function<void()>)> background;
        std::function<void(QObject* context, std::function<void()>)> main;
        std::function<void(double seconds, QObject* context, std::function<void()>)> after;
    };
    // What the hub reads and changes the world through. Left empty, each is the
    // platform's own; tests hand in fakes.
    struct Setup {
        const Clock* clock = nullptr;
        const ProcessSource* processes = nullptr;
        const HardwareSource* hardwareSource = nullptr;
        ProcessControl* control = nullptr;
        std::unique_ptr<SystemMonitor> systemMonitor;
        ScreenState* screen = nullptr;
        RunningApps* apps = nullptr;
        PowerSource* power = nullptr;
        Defaults* defaults = nullptr;
        std::optional<Queues> queues;
        // The neighbouring subsystems started by the initialiser (Ollama, network
        // monitor, updaters, auto-installer, start-up watch) and the 1 s timer.
        bool startServices = true;
        bool startTimer = true;
    };

    AppModel();
    explicit AppModel(Setup setup);
    ~AppModel() override;

    static AppModel& shared();

private:
    // What the hub works through; set before any field below.
    const Clock& clock_;
    const ProcessSource& processSource_;
    const HardwareSource& hardwareSource_;
    ProcessControl& control_;
    ScreenState& screen_;
    RunningApps& apps_;
    PowerSource& power_;
    Defaults& defaults_;
    Queues queues_;
    const PID ownPID_;

    // --- published fields, in declaration order ---
    TAVIMO_PUBLISHED(std::vector<ProcessSample>, processes, setProcesses);
    TAVIMO_PUBLISHED(std::set<PID>, boostedPIDs, setBoostedPIDs);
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
    TAVIMO_PUBLISHED(double, heatLimitC, setHeatLimitC) = 0;  // 0 = automatic
    TAVIMO_PUBLISHED(MacProfile, macProfile, setMacProfile);
    TAVIMO_PUBLISHED(bool, onBattery, setOnBatteryField) = false;
    TAVIMO_PUBLISHED(bool, heatGuardActive, setHeatGuardActive) = false;
    TAVIMO_PUBLISHED(double, heatCapPercent, setHeatCapPercent) = 60;
    TAVIMO_PUBLISHED(bool, awayMode, setAwayMode) = false;
    TAVIMO_PUBLISHED(std::optional<QDateTime>, awayStarted, setAwayStarted);
    TAVIMO_PUBLISHED(bool, awayNotifyWhenDone, setAwayNotifyWhenDone) = true;
    TAVIMO_PUBLISHED(bool, awaySleepWhenDone, setAwaySleepWhenDone) = false;
    TAVIMO_PUBLISHED(AIOptions, aiOptions, setAiOptions);
    TAVIMO_PUBLISHED(bool, aiActive, setAiActive) = false;
    TAVIMO_PUBLISHED(QStringList, aiLog, setAiLog);
    TAVIMO_PUBLISHED(QStringList, modelFolders, setModelFolders);
    TAVIMO_PUBLISHED(std::vector<GPUClientSample>, gpuClients, setGpuClients);
    TAVIMO_PUBLISHED(std::vector<GPUInfo>, gpus, setGpus);
    TAVIMO_PUBLISHED(std::optional<int>, gpuSwitchMode, setGpuSwitchMode);
    TAVIMO_PUBLISHED(std::optional<std::int32_t>, gpuWiredLimitMB, setGpuWiredLimitMB);
    TAVIMO_PUBLISHED(AIWorkload, detectedWorkload, setDetectedWorkload) = AIWorkload::unknown;
    TAVIMO_PUBLISHED(WorkloadChoice, workloadChoice, setWorkloadChoice) = WorkloadChoice::automatic;
    TAVIMO_PUBLISHED(std::vector<ActivityEvent>, activity, setActivity);
    TAVIMO_PUBLISHED(AutopilotStats, stats, setStats);
    TAVIMO_PUBLISHED(std::optional<QDateTime>, boostStarted, setBoostStarted);
    TAVIMO_PUBLISHED(std::optional<QDateTime>, autoBoostStarted, setAutoBoostStarted);
    TAVIMO_PUBLISHED(bool, autoOffEnabled, setAutoOffEnabled) = true;
    TAVIMO_PUBLISHED(std::optional<QDateTime>, fullBoostIdleSince, setFullBoostIdleSince);
    TAVIMO_PUBLISHED(bool, pendingPasswordUndo, setPendingPasswordUndo) = false;
    TAVIMO_PUBLISHED(std::optional<QString>, aiModelAutoLastAction, setAiModelAutoLastAction);

public:
    // --- fields that change silently, in declaration order ---
    AIOptimizer autoOptimizer;  // Autopilot's optimizer
    std::optional<QDateTime> busySince;
    std::optional<QDateTime> idleSince;
    std::optional<PID> autoSuppressedPID;
    bool applyingPrefs = false;
    std::optional<std::pair<AIOptions, double>> usualSettings;  // options and heat limit
    bool workloadFromPrefs = false;
    bool autoBoostStoppedByYou = false;
    QDateTime lastPowerCheck;
    bool slowTick = false;
    bool panelOpen = false;
    std::unique_ptr<CPULimiter> heatLimiter;
    std::optional<PID> heatLimitedPID;
    std::optional<QDateTime> hotSince;
    std::optional<QDateTime> lastHeatStep;
    QString awayAppName;
    std::set<PID> awayBackgrounded;
    std::optional<QDateTime> awayIdleSince;
    std::int64_t diskSampleCount = 0;
    std::vector<std::pair<bool, bool>> recentActivity;  // cpu busy, gpu busy
    std::optional<PID> workloadTargetPID;
    ProcessMonitor monitor;
    std::unique_ptr<SystemMonitor> systemMonitor;
    AIOptimizer optimizer;  // the manual boost's and away mode's optimizer
    std::unique_ptr<QTimer> timer;
    std::int64_t idleTicks = 0;
    std::vector<std::pair<QDateTime, std::uint64_t>> swapHistory;
    QDateTime memoryWarningUntil;
    QString autoBoostName = QStringLiteral("The app");
    std::int64_t activityCounter = 0;
    QDateTime lastHoldCheck;
    std::optional<QString> lastLoggedTarget;
    std::optional<QString> lastOllamaModel;
    bool loggedThrottling = false;
    QDateTime lastSharedCheck;
    bool preloadedForOllamaRun = false;
    QDateTime lastOllamaBusy;
    std::optional<QDateTime> ollamaRunningSince;
    std::map<QString, QDateTime> modelLoadedSince;
    QDateTime lastAIModelCheck;
    QString autoContextDone;
    QDateTime bottleneckSince;
    bool awayWasBusy = false;
    std::vector<ProcessSample> aiCandidates;

    // --- the hub's operations ---
    // One sampling round: the 24 steps below, in this order.
    void tick();
    // The 1 s timer's gate.
    void tickIfDue();
    void log(const QString& icon, const QString& text, Kind kind = Kind::info);
    // A manual boost, away mode or an Autopilot boost runs.
    bool isBusy() const { return aiActive_ || awayMode_ || autoBoostPID_.has_value(); }
    // The same check for the updaters; answers false once the model is gone.
    std::function<bool()> busyCheck();
    void refreshGPUSettings();
    // Puts back what the app changed that needs no password.
    void restoreAll();

    // Statistics of the day.
    void rollStatsDay();
    double boostedSecondsToday() const;

    // Frontmost-app watch, hardware and power hand-offs.
    void appActivated(const std::optional<RunningApp>& app);
    void detectHardware();
    void applyHardware(const HardwareInfo& info, const MacProfile& profile);
    void startupNote();
    void readPowerSource();
    void setOnBattery(bool battery);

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
    // The Boost tab's list: the candidates, with a target that is not among them first.
    std::vector<ProcessSample> targetChoices() const;
    // The name an app goes by in messages and in per-app learning.
    QString displayName(const ProcessSample& sample) const { return sample.name; }
    // The user's pick; none hands the choice back to the automatic one at once.
    void chooseTarget(std::optional<PID> pid);
    AIWorkload effectiveWorkload() const;
    // The profile, with a later boost start and a lower heat limit on a laptop on battery.
    MacProfile effectiveProfile() const;
    double effectiveHeatLimitC() const;
    // The app Autopilot boosts, while neither a manual boost nor away mode runs.
    std::optional<QString> autoBoostedAppName() const;
    // Apps using the GPU besides the target's family, this app and the system's display processes.
    std::vector<GPUClientSample> otherGPUClients() const;
    // The physical memory one process uses; none when it cannot be read.
    std::optional<std::uint64_t> footprintBytes(PID pid) const;
    // The Autopilot switch.
    void setAutopilot(bool on);
    // Ends an Autopilot boost (safe when none runs); `message` is logged when one ran.
    void stopAutoBoost(const std::optional<QString>& message);
    // Puts back the three switches and the heat limit an app's saved settings replaced.
    void restoreUsualSettings();
    // Lifts the heat guard's cap; `message` is logged when the guard was active.
    void stopHeatGuard(const std::optional<QString>& message);

    const Clock& clock() const { return clock_; }
    PID ownPID() const { return ownPID_; }
    QString messageText() const { return message_.value_or(QString()); }
    int tabIndex() const { return int(tab_); }
    void setTabIndex(int index) { setTab(PanelTab(index)); }
    QVariantList activityList() const;

    // --- the tick's steps ---
    virtual void sampleProcesses();
    virtual void sampleSystem();
    virtual void sampleGPUClients();
    virtual void sampleGPUs();
    virtual void recordFreeSpace();
    virtual std::vector<ProcessSample> findCandidates();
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

signals:
    void changed();

private:
    template <class T>
    void publish(T& field, T value) {
        if constexpr (std::equality_comparable<T>) {
            if (field == value) return;
        }
        field = std::move(value);
        emit changed();
    }
    bool isUserApp(const RunningApp& app) const;

};

#undef TAVIMO_PUBLISHED

} // namespace tavimo
