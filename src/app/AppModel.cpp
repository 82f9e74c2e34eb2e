#include "app/AppModel.h"

#include "app/ActivityText.h"
#include "disk/DiskAdvisor.h"
#include "models/Ollama.h"
#include "network/NetworkMonitor.h"
#include "platform/Defaults.h"
#include "platform/Dispatch.h"
#include "platform/GPUMemoryLimit.h"
#include "platform/HardwareSource.h"
#include "platform/PowerSource.h"
#include "platform/ProcessControl.h"
#include "platform/ProcessSource.h"
#include "sampling/ScreenState.h"
#include "update/AutoInstaller.h"
#include "update/Updater.h"
#include "update/WebUpdater.h"

#include <QPointer>
#include <algorithm>

namespace tavimo {

namespace {

QDateTime distantPast() { return QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc()); }

AppModel::Queues platformQueues() {
    return {
        [](std::function<void()> work) { dispatch::background(std::move(work)); },
        [](QObject* context, std::function<void()> work) { dispatch::onMain(context, std::move(work)); },
        [](double seconds, QObject* context, std::function<void()> work) {
            dispatch::after(seconds, context, std::move(work));
        },
    };
}

} // namespace

AppModel::AppModel(Setup setup)
    : clock_(setup.clock ? *setup.clock : Clock::system()),
      processSource_(setup.processes ? *setup.processes : ProcessSource::system()),
      hardwareSource_(setup.hardwareSource ? *setup.hardwareSource : HardwareSource::system()),
      control_(setup.control ? *setup.control : ProcessControl::system()),
      screen_(setup.screen ? *setup.screen : ScreenState::shared()),
      apps_(setup.apps ? *setup.apps : RunningApps::system()),
      power_(setup.power ? *setup.power : PowerSource::system()),
      defaults_(setup.defaults ? *setup.defaults : Defaults::shared()),
      queues_(setup.queues ? *setup.queues : platformQueues()),
      ownPID_(processSource_.ownPID()),
      system_(SystemSnapshot::empty()),
      hardware_(HardwareInfo::probe(hardwareSource_)),
      autoOptimizer(control_, processSource_),
      lastPowerCheck(distantPast()),
      monitor(processSource_, clock_),
      systemMonitor(setup.systemMonitor ? std::move(setup.systemMonitor) : std::make_unique<SystemMonitor>()),
      optimizer(control_, processSource_),
      memoryWarningUntil(distantPast()),
      lastHoldCheck(distantPast()),
      lastSharedCheck(distantPast()),
      lastOllamaBusy(clock_.now()),
      lastAIModelCheck(distantPast()),
      autoContextDone(defaults_.string(QStringLiteral("autoContextDone")).value_or(QString())),
      bottleneckSince(clock_.now()) {
    stats_.day = clock_.startOfDay(clock_.now());

    if (setup.startServices) Ollama::shared();

    if (const auto front = apps_.frontmost(); front && isUserApp(*front)) lastUserAppPID_ = front->pid;
    apps_.watchActivations(this, [this](std::optional<RunningApp> app) { appActivated(app); });

    if (setup.startServices) {
        NetworkMonitor& network = NetworkMonitor::shared();
        if (!network.timer()) {
            network.startTimer(10);
            network.tick();
        }
    }

    modelFolders_ = AIOptimizer::modelFolders();
    queues_.background([this] { detectHardware(); });
    refreshGPUSettings();

    if (setup.startServices) {
        Updater::shared().start(busyCheck());
        WebUpdater::shared().start(busyCheck());
        queues_.main(this, [] { AutoInstaller::shared().start(); });
    }

    tick();

    if (setup.startServices) queues_.after(3.0, this, [this] { startupNote(); });

    if (setup.startTimer) {
        timer = std::make_unique<QTimer>();
        timer->setInterval(1000);
        connect(timer.get(), &QTimer::timeout, this, &AppModel::tickIfDue);
        timer->start();
    }
}

AppModel::AppModel() : AppModel(Setup{}) {}

AppModel::~AppModel() = default;

AppModel& AppModel::shared() {
    static AppModel* instance = new AppModel;
    return *instance;
}

// ---- the gate and the tick ----

void AppModel::tickIfDue() {
    const bool idle = screen_.isIdle();
    if (idle && !isBusy()) {
        ++idleTicks;
        if (idleTicks % 10 == 0) tick();
        return;
    }
    idleTicks = 0;
    if ((panelOpen && !macProfile_.slowSampling) || isBusy()) {
        tick();
        return;
    }
    const bool due = slowTick;
    slowTick = !slowTick;
    if (due) tick();
}

void AppModel::tick() {
    sampleProcesses();
    sampleSystem();
    sampleGPUClients();
    sampleGPUs();
    ++diskSampleCount;
    if (diskSampleCount % 3600 == 1) recordFreeSpace();
    aiCandidates = findCandidates();
    watchAway();
    updateTarget();
    detectWorkload();
    runAutopilot();
    if (autoBoostPID_) noteAutoWorkload();
    learnStartup();
    runRoutines();
    runHeatGuard();
    checkMemory();
    maintainBoost();
    updateStats();
    watchOllama();
    tuneOllama();
    checkAutoOff();
    manageAIModels();
    detectBottleneck();
    checkPowerSource();
    runSmartGuard();
}

void AppModel::sampleProcesses() {
    std::vector<ProcessSample> samples = monitor.sample();
    std::erase_if(samples, [this](const ProcessSample& s) { return s.pid == ownPID_; });
    setProcesses(std::move(samples));
}

void AppModel::sampleSystem() { setSystem(systemMonitor->snapshot()); }

void AppModel::sampleGPUClients() { setGpuClients(systemMonitor->gpuClients()); }

void AppModel::sampleGPUs() { setGpus(GPUInfo::probeAll(systemMonitor->gpuRegistry())); }

void AppModel::recordFreeSpace() {
    const auto root = systemMonitor->source().volumeCapacity(QStringLiteral("/"));
    DiskAdvisor::recordFreeSpace(defaults_, clock_, root ? root->available : std::nullopt);
}

// Steps whose owners fill them in: target choice, Autopilot, learning, routines,
// heat guard, memory, boost upkeep, Ollama, AI-model automation, bottlenecks and
// the smart guard.
std::vector<ProcessSample> AppModel::findCandidates() { return {}; }
void AppModel::watchAway() {}
void AppModel::updateTarget() {}
void AppModel::detectWorkload() {}
void AppModel::runAutopilot() {}
void AppModel::noteAutoWorkload() {}
void AppModel::learnStartup() {}
void AppModel::runRoutines() {}
void AppModel::runHeatGuard() {}
void AppModel::checkMemory() {}
void AppModel::maintainBoost() {}
void AppModel::watchOllama() {}
void AppModel::tuneOllama() {}
void AppModel::checkAutoOff() {}
void AppModel::manageAIModels() {}
void AppModel::detectBottleneck() {}
void AppModel::runSmartGuard() {}

// ---- the target ----

std::optional<ProcessSample> AppModel::targetProcess() const {
    if (!aiTargetPID_) return std::nullopt;
    for (const ProcessSample& s : processes_)
        if (s.pid == *aiTargetPID_) return s;
    return std::nullopt;
}

std::vector<AppModel::PID> AppModel::targetPIDs() const {
    if (!aiTargetPID_) return {};
    std::vector<PID> pids{*aiTargetPID_};
    for (const ProcessSample& s : processes_)
        if (s.parentPID == *aiTargetPID_) pids.push_back(s.pid);
    return pids;
}

double AppModel::targetCPUPercent() const {
    const std::vector<PID> pids = targetPIDs();
    double sum = 0;
    for (const ProcessSample& s : processes_)
        if (std::find(pids.begin(), pids.end(), s.pid) != pids.end()) sum += s.cpuPercentOfMac;
    return sum;
}

std::set<AppModel::PID> AppModel::smartGuardProtectedPIDs() const {
    const std::vector<PID> target = targetPIDs();
    std::set<PID> pids(target.begin(), target.end());
    pids.insert(ownPID_);
    return pids;
}

// ---- activity log and statistics ----

void AppModel::log(const QString& icon, const QString& text, Kind kind) {
    rollStatsDay();
    ++activityCounter;
    std::vector<ActivityEvent> events = activity_;
    events.insert(events.begin(), ActivityEvent{activityCounter, clock_.now(), icon, text, kind});
    if (events.size() > 60) events.resize(60);
    setActivity(std::move(events));
}

QVariantList AppModel::activityList() const {
    QVariantList list;
    list.reserve(qsizetype(activity_.size()));
    for (const ActivityEvent& e : activity_) list.append(QVariant::fromValue(e));
    return list;
}

void AppModel::rollStatsDay() {
    const QDateTime today = clock_.startOfDay(clock_.now());
    if (today == stats_.day) return;
    AutopilotStats fresh;
    fresh.day = today;
    setStats(fresh);
}

void AppModel::updateStats() {
    rollStatsDay();
    const QDateTime now = clock_.now();
    if (isBusy()) {
        if (boostStarted_) return;
        AutopilotStats s = stats_;
        ++s.boosts;
        setBoostStarted(now);
        setStats(s);
    } else if (boostStarted_) {
        AutopilotStats s = stats_;
        s.boostedSeconds += boostStarted_->msecsTo(now) / 1000.0;
        setStats(s);
        setBoostStarted(std::nullopt);
    }
}

double AppModel::boostedSecondsToday() const {
    double seconds = stats_.boostedSeconds;
    if (boostStarted_) seconds += clock_.secondsSince(*boostStarted_);
    return seconds;
}

// ---- busy check, frontmost app, hand-offs ----

std::function<bool()> AppModel::busyCheck() {
    return [model = QPointer<AppModel>(this)] { return model && model->isBusy(); };
}

bool AppModel::isUserApp(const RunningApp& app) const {
    return app.pid != ownPID_ && app.regular && app.bundleIdentifier != QStringLiteral("com.apple.finder");
}

void AppModel::appActivated(const std::optional<RunningApp>& app) {
    if (!app || !isUserApp(*app)) return;
    setLastUserAppPID(app->pid);
}

void AppModel::refreshGPUSettings() {
    queues_.background([this] {
        const std::optional<int> mode = currentGPUSwitch();
        const std::optional<std::int32_t> limit = readGPUWiredLimitMB();
        queues_.main(this, [this, mode, limit] {
            setGpuSwitchMode(mode);
            setGpuWiredLimitMB(limit);
        });
    });
}

void AppModel::detectHardware() {
    HardwareInfo info = HardwareInfo::probe(hardwareSource_);
    info.gpuNames = HardwareInfo::probeGPUNames(hardwareSource_);
    info.hasSpinningDisk = HardwareInfo::probeSpinningDisk(hardwareSource_);
    AIOptimizer::hasGPUSwitch();
    const bool laptop = hardwareSource_.hasInternalBattery();
    const MacProfile profile = MacProfile::detect(info, laptop);
    queues_.main(this, [this, info, profile] { applyHardware(info, profile); });
}

void AppModel::applyHardware(const HardwareInfo& info, const MacProfile& profile) {
    setHardware(info);
    setMacProfile(profile);
    if (info.isAppleSilicon) {
        AIOptions options = aiOptions_;
        options.gpuMemoryBoost = true;
        setAiOptions(options);
    }
}

void AppModel::startupNote() {}

void AppModel::checkPowerSource() {
    if (!macProfile_.isLaptop) return;
    const QDateTime now = clock_.now();
    if (lastPowerCheck.msecsTo(now) < 30'000) return;
    lastPowerCheck = now;
    readPowerSource();
}

void AppModel::readPowerSource() {
    queues_.background([this] {
        const bool battery = power_.onBattery();
        queues_.main(this, [this, battery] { setOnBattery(battery); });
    });
}

void AppModel::setOnBattery(bool battery) {
    if (battery == onBattery_) return;
    setOnBatteryField(battery);
    if (battery)
        log(QStringLiteral("battery.75percent"), QStringLiteral("On battery – boosting a little later and cooling down sooner"));
    else
        log(QStringLiteral("powerplug"), QStringLiteral("Plugged in – full Autopilot settings again"));
}

// ---- quit ----

void AppModel::restoreAll() {
    if (heatLimiter) heatLimiter->stop();
    for (const PID pid : awayBackgrounded) control_.setBackground(pid, false);
    optimizer.restore(false);
    autoOptimizer.restore(false);
    for (const PID pid : boostedPIDs_) control_.setNice(pid, 0);
}

} // namespace tavimo
