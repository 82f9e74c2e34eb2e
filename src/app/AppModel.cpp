/*
 * Holds the app's published state and runs the tick that refreshes it. The constructor builds one
 * helper object per concern; many methods here only forward to one, and the helpers write their
 * results back through the hub's setters. A tick takes its samples first and then runs the
 * deciding steps in a fixed order. Boost work goes through one lane, and the steps that depend on
 * settled boost state are skipped while it works. Slow hardware and GPU reads run in the
 * background and set fields only back on the main queue. At quit, restoreAll closes the lane
 * before it undoes anything.
 */
#include "app/AppModel.h"

#include "app/AIModelAutomation.h"
#include "app/ActivityLog.h"
#include "app/Autopilot.h"
#include "app/AwayMode.h"
#include "app/BottleneckWatch.h"
#include "app/HeatGuard.h"
#include "app/GPUMemory.h"
#include "app/ManualBoost.h"
#include "app/MemoryWatch.h"
#include "app/OllamaWatch.h"
#include "app/PowerWatch.h"
#include "app/RoutineActions.h"
#include "app/TargetChoice.h"
#include "app/TickGate.h"
#include "app/WorkloadDetector.h"
#include "boost/AIOptimizer.h"
#include "boost/ChangeJournal.h"
#include "boost/LeftChanges.h"
#include "boost/MacLearning.h"
#include "boost/Routines.h"
#include "boost/SmartGuard.h"
#include "disk/DiskAdvisor.h"
#include "disk/DiskCleaner.h"
#include "disk/DiskSpeedTester.h"
#include "models/Ollama.h"
#include "platform/Clock.h"
#include "platform/CommandRunner.h"
#include "platform/CommandTable.h"
#include "platform/Defaults.h"
#include "platform/GPUSettings.h"
#include "platform/HardwareSource.h"
#include "platform/LocalNotifications.h"
#include "platform/MachineSleep.h"
#include "platform/PowerSource.h"
#include "platform/ProcessControl.h"
#include "platform/ProcessSource.h"
#include "platform/RunningApps.h"
#include "platform/SystemSound.h"
#include "sampling/ProcessMonitor.h"
#include "sampling/ScreenState.h"
#include "sampling/SystemMonitor.h"

#include <QPointer>
#include <algorithm>

namespace tavimo {

// The hub's own start: the fields, the frontmost app and its watch, the model
// folders, the hardware hand-off and the GPU settings. The launch starts the rest.
AppModel::AppModel(Setup setup)
    : system_(SystemSnapshot::empty()),
      clock_(setup.clock ? *setup.clock : Clock::system()),
      processSource_(setup.processes ? *setup.processes : ProcessSource::system()),
      hardwareSource_(setup.hardwareSource ? *setup.hardwareSource : HardwareSource::system()),
      control_(setup.control ? *setup.control : ProcessControl::system()),
      commands_(setup.commands ? *setup.commands : CommandTable::system()),
      runner_(setup.runner ? *setup.runner : CommandRunner::system()),
      screen_(setup.screen ? *setup.screen : ScreenState::shared()),
      apps_(setup.apps ? *setup.apps : RunningApps::system()),
      power_(setup.power ? *setup.power : PowerSource::system()),
      gpuSettings_(setup.gpuSettings ? *setup.gpuSettings : GPUSettings::system()),
      defaults_(setup.defaults ? *setup.defaults : Defaults::shared()),
      queues_(pending_.guard(std::move(setup.queues))),
      boostLane_(queues_, this, [this] { emit changed(); }),
      learning_(setup.learning ? *setup.learning : MacLearning::shared()),
      routines_(setup.routines ? *setup.routines : Routines::shared()),
      guard_(setup.guard ? *setup.guard : SmartGuard::shared()),
      ollama_(setup.ollama ? *setup.ollama : Ollama::shared()),
      ownPID_(processSource_.ownPID()),
      monitor_(setup.processes ? std::make_unique<ProcessMonitor>(processSource_, clock_)
                               : std::make_unique<ProcessMonitor>(ProcessTable::system(), processSource_, clock_)),
      systemMonitor_(setup.systemMonitor ? std::move(setup.systemMonitor) : std::make_unique<SystemMonitor>()),
      optimizer_(std::make_unique<AIOptimizer>(control_, processSource_, commands_, runner_, &AIOptimizer::hasGPUSwitch,
                                               setup.journal)),
      autoOptimizer_(std::make_unique<AIOptimizer>(control_, processSource_, commands_, runner_,
                                                   &AIOptimizer::hasGPUSwitch, setup.journal)),
      gate_(std::make_unique<TickGate>()),
      activityLog_(std::make_unique<ActivityLog>(*this, clock_)),
      powerWatch_(std::make_unique<PowerWatch>(*this, power_, clock_, queues_)),
      routineActions_(std::make_unique<RoutineActions>(*this, routines_,
                                                       setup.cleaner ? *setup.cleaner : DiskCleaner::shared())),
      target_(std::make_unique<TargetChoice>(*this, apps_, learning_)),
      workload_(std::make_unique<WorkloadDetector>(*this, learning_)),
      manualBoost_(std::make_unique<ManualBoost>(*this, *optimizer_, *autoOptimizer_, routines_, clock_)),
      away_(std::make_unique<AwayMode>(
          *this,
          AwayMode::Services{&control_, setup.sound ? setup.sound : &SystemSound::system(),
                             setup.notifications ? setup.notifications : &LocalNotifications::system(),
                             setup.sleep ? setup.sleep : &MachineSleep::system(), &processSource_, setup.journal},
          clock_, queues_)),
      autopilot_(std::make_unique<Autopilot>(
          *this, Autopilot::Services{autoOptimizer_.get(), &learning_, &routines_, &guard_, &screen_}, clock_)),
      heatGuard_(std::make_unique<HeatGuard>(*this, control_, processSource_, guard_, clock_, setup.journal)) {
    // The four helpers built next share this one client, so they judge the same server state.
    Ollama& ollama = ollama_;
    gpuMemory_ = std::make_unique<GPUMemory>(
        *this, GPUMemory::Services{&commands_, &runner_, &apps_, &hardwareSource_, &ollama});
    memoryWatch_ = std::make_unique<MemoryWatch>(*this, MemoryWatch::Services{&ollama, &apps_, &processSource_}, clock_);
    ollamaWatch_ = std::make_unique<OllamaWatch>(*this, ollama, defaults_, clock_);
    aiModels_ = std::make_unique<AIModelAutomation>(*this, ollama, defaults_, clock_);
    // A function given in the setup wins. Otherwise the tester is asked at each call instead of
    // once here, so a speed test finished later is picked up; until there is a result the speed is
    // nullopt.
    BottleneckWatch::DriveSpeed driveSpeed = setup.driveReadMBps ? std::move(setup.driveReadMBps) : [] {
        // The first ask creates the tester, which lists no startup disk before its card shows.
        const std::optional<DriveSpeedResult> tested = DiskSpeedTester::shared().startupResult();
        return tested ? std::optional<double>(tested->readMBps) : std::nullopt;
    };
    bottleneckWatch_ =
        std::make_unique<BottleneckWatch>(*this, *optimizer_, *autoOptimizer_, std::move(driveSpeed), clock_);
    // A first probe, so that hardware_ is filled when the constructor returns. detectHardware
    // probes again in the background and adds the GPU names, the spinning-disk check and the Mac's
    // profile.
    hardware_ = HardwareInfo::probe(hardwareSource_);
    // With today already set, the first rollDay finds the same day and leaves the record alone.
    // Otherwise it would replace the record at the first log line.
    stats_.day = clock_.startOfDay(clock_.now());

    // The app already in front at launch counts as the last user app at once, without waiting for
    // the user to switch apps.
    if (const auto front = apps_.frontmost(); front && isUserApp(*front)) lastUserAppPID_ = front->pid;
    apps_.watchActivations(this, [this](std::optional<RunningApp> app) { appActivated(app); });

    modelFolders_ = AIOptimizer::modelFolders();
    // The job uses this object directly, so the destructor has to wait for it; the queues were
    // wrapped by pending_ for that purpose.
    queues_.background([this] { detectHardware(); });
    refreshGPUSettings();
}

// The app's own hub differs from an empty Setup only in its journal. The other services fall back
// to the shared or system ones when they are not given, but a missing journal stays null and is
// passed on as such, so a hub built with its own Setup records changes only if it names a journal.
AppModel::AppModel() : AppModel([] {
    Setup setup;
    setup.journal = &ChangeJournal::shared();
    return setup;
}()) {}

// Background reads hand their answers to the hub and its concerns: wait for any still
// running before those go.
AppModel::~AppModel() {
    // The lane works on the queues that pending_ guards, so it is closed before them. After a quit
    // through restoreAll it has been closed once already.
    boostLane_.close();
    pending_.close();
}

AppModel& AppModel::shared() {
    // Nothing here deletes this instance, so its destructor does not run at exit. What has to be
    // undone at quit is therefore done by restoreAll.
    static AppModel* instance = new AppModel;
    return *instance;
}

// ---- the gate and the tick ----

void AppModel::tickIfDue() {
    // The timer asks every second, but the gate decides whether a sample is due, from the idle
    // screen, the busy state and the profile's slow sampling. Code that counts ticks must not take
    // them for seconds.
    if (gate_->pass(screen_.isIdle(), isBusy(), macProfile_.slowSampling)) tick();
}

void AppModel::panelVisibilityChanged(bool shown) {
    gate_->setPanelOpen(shown);
    // Opening the panel ticks at once, past the gate, so it does not start with figures from a
    // slowed-down sample.
    if (shown) tick();
}

void AppModel::tick() {
    // The samples are taken once and published before a step decides anything, so the steps below
    // read the same processes and system figures. A step moved above them would act on the
    // previous tick's state.
    sampleProcesses();
    sampleSystem();
    sampleGPUClients();
    sampleGPUs();
    ++diskSampleCount_;
    // True for counts 1, 3601, 7201 and so on: at the first tick and then after every 3600 more.
    // That is an hour at one tick per second and longer when the gate skips ticks.
    if (diskSampleCount_ % 3600 == 1) recordFreeSpace();
    // Each later concern puts its one call in its slot below, keeping this order.
    findCandidates();
    // While a boost is applied or undone, no step acts on its half-done state (or on the
    // processes it is moving); they run again at the first tick after it. Asked anew before
    // each step: an earlier step of this tick may have started work on the boost lane.
    if (!boostWorking()) watchAway();
    if (!boostWorking()) updateTarget();
    detectWorkload();
    if (!boostWorking()) runAutopilot();
    noteAutoWorkload();
    // Startup calming moves processes on the boost lane; it decides on settled state only,
    // so not while that lane (or the guard's calm) still works.
    if (!boostWorking() && !guard_.calming()) learnStartup();
    runRoutines();
    runHeatGuard();
    checkMemory();
    if (!boostWorking()) maintainBoost();
    updateStats();
    watchOllama();
    tuneOllama();
    if (!boostWorking()) checkAutoOff();
    manageAIModels();
    if (!boostWorking()) detectBottleneck();
    checkPowerSource();
    runSmartGuard();
}

void AppModel::sampleProcesses() {
    std::vector<ProcessSample> samples = monitor_->sample();
    // The app's own process is left out of the published list, so what searches that list, such as
    // the target's lookup, does not find it.
    std::erase_if(samples, [this](const ProcessSample& s) { return s.pid == ownPID_; });
    setProcesses(std::move(samples));
}

void AppModel::sampleSystem() { setSystem(systemMonitor_->snapshot()); }

void AppModel::sampleGPUClients() { setGpuClients(systemMonitor_->gpuClients()); }

void AppModel::sampleGPUs() {
    setGpus(GPUInfo::probeAll(systemMonitor_->gpuRegistry()));
    // Set after the list, so whoever sees the flag can tell an empty list after sampling from one
    // that was not filled yet.
    setGpusSampled(true);
}

void AppModel::recordFreeSpace() {
    const auto root = systemMonitor_->source().volumeCapacity(QStringLiteral("/"));
    // When the volume cannot be read, nullopt is passed on instead of 0, which would look like a
    // full disk.
    DiskAdvisor::recordFreeSpace(defaults_, clock_, root ? root->available : std::nullopt);
}

void AppModel::findCandidates() { aiCandidates_ = target_->findCandidates(); }

void AppModel::watchAway() { away_->watch(); }

void AppModel::updateTarget() { target_->update(); }

void AppModel::detectWorkload() { workload_->detect(); }

void AppModel::runAutopilot() { autopilot_->run(); }

void AppModel::runHeatGuard() { heatGuard_->run(); }

void AppModel::maintainBoost() { manualBoost_->maintain(); }

void AppModel::checkAutoOff() { manualBoost_->checkAutoOff(); }

void AppModel::checkMemory() { memoryWatch_->check(); }

void AppModel::watchOllama() { ollamaWatch_->watch(); }

void AppModel::tuneOllama() { ollamaWatch_->tune(); }

void AppModel::manageAIModels() { aiModels_->manage(); }

// While Autopilot boosts an app, what it works on this tick.
void AppModel::noteAutoWorkload() {
    if (autoBoostPID_) learning_.noteWorkload(autopilot_->appName(), detectedWorkload_);
}

// Feeds the start-up watch; login apps are calmed only while nothing is boosted.
void AppModel::learnStartup() {
    const std::optional<RunningApp> front = apps_.frontmost();
    const std::vector<PID> target = targetPIDs();
    // The target with its children and the app the user had in front last are handed over as
    // protected from calming. The front app is passed separately and may be missing.
    std::set<PID> protectedPIDs(target.begin(), target.end());
    if (lastUserAppPID_) protectedPIDs.insert(*lastUserAppPID_);
    const bool allowCalming = !autoBoostPID_ && !aiActive_ && !awayMode_;
    const std::optional<QString> learned =
        learning_.startupTick(processes_, front ? std::optional<PID>(front->pid) : std::nullopt, protectedPIDs,
                              allowCalming, system_.cpuPercent,
                              [this](std::function<dispatch::Lane::Answer()> work) { runBoostWork(std::move(work)); });
    if (learned) log(QStringLiteral("brain.head.profile"), *learned, Kind::info);
}

void AppModel::runRoutines() { routineActions_->tick(); }

void AppModel::updateStats() { activityLog_->updateStats(); }

void AppModel::detectBottleneck() { bottleneckWatch_->detect(); }

std::optional<Bottleneck> AppModel::currentBottleneck() const { return bottleneckWatch_->current(); }

void AppModel::countHeldBack(qsizetype count) {
    // Roll first: otherwise the apps held back just after midnight would be added to yesterday's
    // record, which the next roll throws away.
    rollStatsDay();
    AutopilotStats today = stats_;
    today.appsHeldBack += count;
    setStats(today);
}

void AppModel::checkPowerSource() { powerWatch_->check(); }

// Last: the guard reads the processes and the system published above.
void AppModel::runSmartGuard() {
    guard_.tick(processes_, system_, coreCount(), smartGuardProtectedPIDs(),
                [model = QPointer<AppModel>(this)](const QString& icon, const QString& text) {
                    // The guard can be the shared one and outlive this hub, so the callback holds
                    // the hub weakly and drops the line once it is gone.
                    if (model) model->log(icon, text, Kind::info);
                });
}

// ---- the target ----

std::optional<ProcessSample> AppModel::targetProcess() const {
    if (!aiTargetPID_) return std::nullopt;
    for (const ProcessSample& s : processes_)
        if (s.pid == *aiTargetPID_) return s;
    // The target's id can still be set when its process is missing from the last sample, so
    // callers have to handle an empty answer even with a target chosen.
    return std::nullopt;
}

// The target comes first, then its direct children from the last sample. With target 500, a
// process 510 whose parent is 500 is included, but 520 whose parent is 510 is not. The target's
// own id is returned even when the sample no longer has it.
std::vector<AppModel::PID> AppModel::targetPIDs() const {
    if (!aiTargetPID_) return {};
    std::vector<PID> pids{*aiTargetPID_};
    for (const ProcessSample& s : processes_)
        if (s.parentPID == *aiTargetPID_) pids.push_back(s.pid);
    return pids;
}

// Adds shares of the whole Mac, not of one core: a target at 10% with a child at 5% gives 15,
// which is 1.2 cores on an 8-core machine. The result is 0 without a target.
double AppModel::targetCPUPercent() const {
    const std::vector<PID> pids = targetPIDs();
    double sum = 0;
    for (const ProcessSample& s : processes_)
        if (std::find(pids.begin(), pids.end(), s.pid) != pids.end()) sum += s.cpuPercentOfMac;
    return sum;
}

double AppModel::cpuScore(PID pid) const { return target_->cpuScore(pid); }

bool AppModel::isRunningApp(PID pid) const { return apps_.app(pid).has_value(); }

int AppModel::coreCount() const { return monitor_->coreCount(); }

void AppModel::setWorkloadChoice(WorkloadChoice choice) {
    // Published before remember is called, since that call is not handed the choice and has to
    // find it in the hub.
    publishWorkloadChoice(choice);
    workload_->remember();
}

// ---- the manual boost and away mode ----

void AppModel::boostNow() { manualBoost_->boostNow(); }

void AppModel::startFullBoost(const AIOptions& options, AIWorkload workload, std::function<void()> then) {
    manualBoost_->startFullBoost(options, workload, std::move(then));
}

void AppModel::turnBoostOff() { manualBoost_->turnBoostOff(); }

void AppModel::turnFullBoostOff(std::function<void()> then) { manualBoost_->turnFullBoostOff(std::move(then)); }

void AppModel::undoAll() { manualBoost_->undoAll(); }

void AppModel::endFullBoostQuietly(const QString& firstLine, std::function<void()> then) {
    manualBoost_->endQuietly(firstLine, std::move(then));
}

void AppModel::runBoostWork(dispatch::Lane::Work work) { boostLane_.run(std::move(work)); }

// Hands the lane a function that makes the work instead of finished work, so the lane is the one
// that calls it. Use it when the work depends on state that earlier work may still change.
void AppModel::prepareBoostWork(std::function<dispatch::Lane::Work()> prepare) {
    boostLane_.runPrepared(std::move(prepare));
}

void AppModel::boostedAppQuit() { manualBoost_->boostedAppQuit(); }

void AppModel::logBoostEffects(const AIOptimizer& optimizer) { manualBoost_->logBoostEffects(optimizer); }

std::optional<QString> AppModel::logBackToNormal(const AIOptimizer& optimizer, const QString& backToNormal,
                                                 const std::optional<QString>& passwordControl) {
    return manualBoost_->logBackToNormal(optimizer, backToNormal, passwordControl);
}

std::optional<int> AppModel::autoOffSecondsLeft() const { return manualBoost_->autoOffSecondsLeft(); }

// Asks about the manual boost's optimizer only; Autopilot has its own, which is not looked at
// here.
std::optional<QString> AppModel::leftHeldBack() const { return manualBoost_->leftHeldBack(*optimizer_); }

QStringList AppModel::awayStillHeldNames() const { return away_->stillHeldNames(); }

dispatch::Lane::Answer AppModel::retryAwayHolds() { return away_->releaseAll(); }

void AppModel::startAwayMode() { away_->start(); }

void AppModel::endAwayMode(bool finished) { away_->end(finished); }

// The processes the guard is told to leave alone. Without a target the set holds just the app's
// own id.
std::set<AppModel::PID> AppModel::smartGuardProtectedPIDs() const {
    const std::vector<PID> target = targetPIDs();
    std::set<PID> pids(target.begin(), target.end());
    pids.insert(ownPID_);
    return pids;
}

// ---- GPU memory and the graphics switch ----

double AppModel::usableModelMemoryGB() const { return GPUMemory::usableModelMemoryGB(gpuMemoryLimitGB(), hardware_); }

// Worked out from the last published snapshot, so the figure is as old as the last tick.
std::uint64_t AppModel::freeMemoryBytes() const { return GPUMemory::freeBytes(system_); }

bool AppModel::hasDedicatedVRAM() const { return GPUMemory::hasDedicatedVRAM(gpus_); }

bool AppModel::usesSharedGPUMemory() const { return GPUMemory::usesSharedMemory(gpus_, hardware_.isAppleSilicon); }

std::vector<GPUApp> AppModel::gpuApps() const { return gpuMemory_->gpuApps(); }

void AppModel::raiseGPUMemoryLimit() { gpuMemory_->raiseLimit(); }

void AppModel::setGPUMemoryLimit(std::int64_t mb) { gpuMemory_->setLimit(mb); }

void AppModel::setGPUSwitch(int mode) { gpuMemory_->setSwitch(mode); }

void AppModel::quitApp(PID pid) { gpuMemory_->quitApp(pid); }

std::vector<MemoryHog> AppModel::findIdleMemoryHogs() const { return memoryWatch_->findIdleHogs(); }

void AppModel::withdrawMemoryWarning() { memoryWatch_->withdraw(); }

// ---- activity log and statistics ----

void AppModel::log(const QString& icon, const QString& text, Kind kind) { activityLog_->log(icon, text, kind); }

// Wraps each event in a QVariant, which the metatype declared with ActivityEvent makes possible,
// so a view can read its properties. The list is a copy in the log's order, newest first.
QVariantList AppModel::activityList() const {
    QVariantList list;
    list.reserve(qsizetype(activity_.size()));
    for (const ActivityEvent& e : activity_) list.append(QVariant::fromValue(e));
    return list;
}

void AppModel::rollStatsDay() { activityLog_->rollDay(); }

double AppModel::boostedSecondsToday() const { return activityLog_->boostedSecondsToday(); }

// ---- busy check, frontmost app, hand-offs ----

std::function<bool()> AppModel::busyCheck() {
    // Given to the updaters, which may outlive the hub; the weak pointer makes the answer "not
    // busy" once it is gone.
    return [model = QPointer<AppModel>(this)] { return model && model->isBusy(); };
}

bool AppModel::isUserApp(const RunningApp& app) const {
    // A window of another user's program (a tool started with sudo) is not the user's app to boost.
    return app.pid != ownPID_ && app.regular && app.bundleIdentifier != QStringLiteral("com.apple.finder") &&
           processSource_.runsAsOwnUser(app.pid);
}

void AppModel::appActivated(const std::optional<RunningApp>& app) {
    // Other activations are ignored instead of clearing the field: when the user opens this app's
    // window or the Finder, the app used before stays remembered.
    if (!app || !isUserApp(*app)) return;
    setLastUserAppPID(app->pid);
}

void AppModel::refreshGPUSettings() {
    // Both values are read in the background so a slow read does not hold up the interface, then
    // copied to the main queue, where the hub's fields are set together.
    queues_.background([this] {
        const std::optional<int> mode = gpuSettings_.currentGPUSwitch();
        const std::optional<std::int32_t> limit = gpuSettings_.wiredLimitMB();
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
    // The profile is made from the filled-in info, so the GPU names and the spinning-disk answer
    // have to be read before this line.
    const MacProfile profile = MacProfile::detect(info, laptop);
    queues_.main(this, [this, info, profile] { applyHardware(info, profile); });
}

void AppModel::applyHardware(const HardwareInfo& info, const MacProfile& profile) {
    setHardware(info);
    setMacProfile(profile);
    if (info.isAppleSilicon) {
        // The options are changed on a copy and go through setAiOptions, not straight into the
        // field, so that Autopilot hears of the change. This switches the GPU memory option on
        // each time hardware is applied on Apple silicon.
        AIOptions options = aiOptions_;
        options.gpuMemoryBoost = true;
        setAiOptions(options);
    }
}

void AppModel::startupNote() {
    if (const std::optional<QString> note = learning_.beginStartupWatch())
        log(QStringLiteral("brain.head.profile"), *note, Kind::info);
}

// ---- quit ----

void AppModel::restoreAll() {
    // Calmed login apps run normally again; the workload samples of the last boost
    // are kept only in memory until now.
    // Work still being carried out finishes first, a prompt or tool it waits on ended at
    // once as a failure, so quit never waits on a person; work not started yet never
    // starts, so that the owners hold all that is changed and the steps below reach it.
    boostLane_.close();
    learning_.stopCalming();
    learning_.save();
    guard_.keepCalmedAtQuit();
    heatGuard_->stop(std::nullopt);
    away_->restoreAtQuit();
    optimizer_->restore(false);
    autoOptimizer_->restore(false);
    // What needs the password stays as it is, as a quit without a prompt leaves it; the
    // next launch is not to take it for what a crash left.
    optimizer_->leaveAtQuit();
    autoOptimizer_->leaveAtQuit();
    // Only a process that still has the start time noted when it was boosted gets its normal
    // priority back. If app 700 quit and the system gave 700 to another program, the times differ
    // and that program is left alone.
    for (const PID pid : boostedPIDs_)
        if (const auto it = boostedStartTimes_.find(pid); it != boostedStartTimes_.end() && stillRuns(pid, it->second))
            control_.setNice(pid, 0);
}

// Reports what was found from a run that ended unexpectedly. The three parts are independent:
// changes already undone, apps still held back, and changes that need the password, which are the
// only ones handed on for a later undo.
void AppModel::takeLeftChanges(const LeftChanges& left) {
    if (left.undone > 0)
        log(QStringLiteral("arrow.uturn.backward"),
            QStringLiteral("Put back what was left changed when the app last quit unexpectedly"), Kind::done);
    if (!left.stillHeld.empty())
        log(QStringLiteral("exclamationmark.triangle"),
            QStringLiteral("Some apps held back before the app last quit unexpectedly are still held back"), Kind::warn);
    if (left.needPassword.empty()) return;
    // The manual boost's undo is the restore the user confirms with the password.
    for (const ProcessChange& change : left.needPassword) optimizer_->keepForPasswordUndo(change.pid, change.startTime);
    // Asked from the optimizer after the handover, so the flag reflects what it really holds now
    // and the Undo offered in the log line has something to act on.
    setPendingPasswordUndo(optimizer_->needsPasswordToUndo());
    log(QStringLiteral("exclamationmark.triangle"),
        QStringLiteral("Some changes from before the app last quit unexpectedly still need your password – click "
                       "Undo"),
        Kind::warn);
}

bool AppModel::stillRuns(PID pid, std::uint64_t startTime) const {
    // A process id alone is not enough, because the system reuses ids; the id together with the
    // start time names one process. A process that cannot be read counts as gone.
    const std::optional<ProcessInfo> info = processSource_.info(pid);
    return info && info->startTime == startTime;
}

void AppModel::setBoostedPIDs(std::set<PID> value) {
    std::map<PID, std::uint64_t> starts;
    for (const PID pid : value) {
        // An id that was boosted before keeps its first noted start time. Going from {700, 701} to
        // {701, 702} drops 700, keeps the time of 701 and reads that of 702. Reading 701 again
        // could pick up a new process under the same id, which stillRuns would then accept. An id
        // that cannot be read gets no entry, and restoreAll skips it.
        if (const auto it = boostedStartTimes_.find(pid); it != boostedStartTimes_.end())
            starts.insert(*it);
        else if (const std::optional<ProcessInfo> info = processSource_.info(pid))
            starts.emplace(pid, info->startTime);
    }
    // Stored before the set is published, so whoever reacts to the new set already finds the start
    // times that belong to it.
    boostedStartTimes_ = std::move(starts);
    publish(boostedPIDs_, std::move(value));
}

} // namespace tavimo
