#pragma once

#include "app/AppModel.h"
#include "app/Autopilot.h"
#include "app/AwayMode.h"
#include "app/HeatGuard.h"
#include "boost/MacLearning.h"
#include "boost/Routines.h"
#include "boost/SmartGuard.h"
#include "disk/DiskCleaner.h"
#include "models/Ollama.h"
#include "platform/Defaults.h"
#include "sampling/ScreenState.h"
#include "sampling/SystemMonitor.h"
#include "support/FakeBootTime.h"
#include "support/FakeClock.h"
#include "support/FakeCommandRunner.h"
#include "support/FakeFileFacts.h"
#include "support/FakeGPURegistry.h"
#include "support/FakeGPUSettings.h"
#include "support/FakeHardwareSource.h"
#include "support/FakeLocalNotifications.h"
#include "support/FakeMachineSleep.h"
#include "support/FakeOllamaServer.h"
#include "support/FakeOllamaServerControl.h"
#include "support/OllamaTestConfig.h"
#include "support/FakePowerSource.h"
#include "support/FakeProcessControl.h"
#include "support/FakeProcessSource.h"
#include "support/FakeResourceUsage.h"
#include "support/FakeRunningApps.h"
#include "support/FakeSensorSource.h"
#include "support/FakeSystemSound.h"
#include "support/FakeSystemSource.h"
#include "support/FakeTrash.h"
#include "support/FakeUploadHistory.h"
#include "support/ImmediateQueues.h"
#include "support/TempDir.h"

#include <memory>

namespace tavimo::test {

// The machine the hub's hardware hand-off reads: 8 cores and 16 GB; tests set
// the processor kind and the battery.
inline FakeHardwareSource hubHardware() {
    FakeHardwareSource h;
    h.physical = 8;
    h.memory = 16ull << 30;
    h.brand = QStringLiteral("Test CPU");
    return h;
}

// Everything an AppModel reads and changes, faked; background work and hand-offs
// to the main thread run at once, so a test sees their effect when a call returns.
// Neither the neighbouring services nor the 1 s timer run: the launch starts those.
struct AppModelFixture {
    FakeClock clock;
    FakeProcessSource processes;
    FakeProcessControl control;
    FakeRunningApps apps;
    FakePowerSource power;
    FakeHardwareSource hardware = hubHardware();
    FakeSystemSource system;
    FakeGPURegistry gpus;
    FakeGPUSettings gpuSettings;
    FakeSensorSource sensors;
    ScreenState screen;
    FakeCommandRunner runner;
    TempDir dir;
    Defaults defaults{dir.file(QStringLiteral("defaults.ini"))};
    // The routines' neighbours: an Ollama server with nothing loaded, no traffic history.
    FakeOllamaServer ollamaServer;
    FakeOllamaServerControl ollamaControl;
    std::unique_ptr<Ollama> ollama = quietOllama();
    FakeUploadHistory uploads;
    FakeLocalNotifications notices;
    // The start-up watch's boot time: none, so no watch begins unless a test sets one.
    FakeBootTime boot;
    MacLearning learning{&defaults, clock, MacLearning::StartupServices{&boot, &control, processes.own, &processes}};
    Routines routines{&defaults, clock, RoutineServices{ollama.get(), &uploads, &notices}};
    // The weekly cleanup's cleaner, over a home folder in `dir` whose sizes `cleanerFiles` gives.
    FakeFileFacts cleanerFiles;
    FakeTrash trash;
    DiskCleaner cleaner{cleanerServices()};
    // Away mode's end: the sound, the notice (in `notices`) and the sleep.
    FakeSystemSound sound;
    FakeMachineSleep sleep;
    // The smart guard the tick ends with; its notices go to `notices`.
    FakeResourceUsage usage;
    SmartGuard guard{
        SmartGuard::Services{&defaults, &clock, &processes, &notices, &usage, &control, &apps, nullptr, immediateQueues()}};
    // The startup disk's tested read speed.
    std::optional<double> driveReadMBps;

    DiskCleaner::Services cleanerServices() {
        DiskCleaner::Services s;
        s.files = &cleanerFiles;
        s.trash = &trash;
        s.system = &system;
        s.clock = &clock;
        s.home = dir.file(QStringLiteral("home"));
        s.appSupport = dir.file(QStringLiteral("appSupport"));
        s.queues = immediateQueues();
        return s;
    }

    std::unique_ptr<Ollama> quietOllama() {
        ollamaServer.answer(QStringLiteral("/api/ps"), 200, R"({"models":[]})");
        ollamaServer.answer(QStringLiteral("/api/tags"), 200, R"({"models":[]})");
        Ollama::Config config = ollamaTestConfig(ollamaServer);
        config.clock = &clock;
        return std::make_unique<Ollama>(config, &defaults, &ollamaControl);
    }

    AppModel::Setup setup() {
        AppModel::Setup s;
        s.clock = &clock;
        s.processes = &processes;
        s.hardwareSource = &hardware;
        s.systemMonitor = std::make_unique<SystemMonitor>(system, gpus, sensors, clock, hardware.appleSilicon);
        s.control = &control;
        s.runner = &runner;
        s.screen = &screen;
        s.apps = &apps;
        s.power = &power;
        s.gpuSettings = &gpuSettings;
        s.defaults = &defaults;
        s.queues = immediateQueues();
        s.learning = &learning;
        s.routines = &routines;
        s.cleaner = &cleaner;
        s.sound = &sound;
        s.notifications = &notices;
        s.sleep = &sleep;
        s.guard = &guard;
        s.ollama = ollama.get();
        s.driveReadMBps = [this] { return driveReadMBps; };
        return s;
    }

    // A hub that has had its first tick, as the launch gives it.
    template <class Model = AppModel>
    std::unique_ptr<Model> make() {
        auto model = std::make_unique<Model>(setup());
        model->tick();
        return model;
    }
};

// The hub's state that its concerns keep to themselves (Autopilot's app name, the heat
// guard's limiter, away mode's list) or that the tick counts; tests reach it here.
struct AppModelAccess {
    static std::vector<ProcessSample>& aiCandidates(AppModel& m) { return m.aiCandidates_; }
    static QString& autoBoostName(AppModel& m) { return m.autopilot_->name_; }
    static HeatGuard& heatGuard(AppModel& m) { return *m.heatGuard_; }
    static std::size_t& awayHeldCount(AppModel& m) { return m.away_->heldCount_; }
    static std::int64_t& diskSampleCount(AppModel& m) { return m.diskSampleCount_; }
};

} // namespace tavimo::test
