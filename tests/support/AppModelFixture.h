#pragma once

#include "app/AppModel.h"
#include "platform/Defaults.h"
#include "sampling/ScreenState.h"
#include "support/FakeClock.h"
#include "support/FakeCommandRunner.h"
#include "support/FakeGPURegistry.h"
#include "support/FakeHardwareSource.h"
#include "support/FakePowerSource.h"
#include "support/FakeProcessControl.h"
#include "support/FakeProcessSource.h"
#include "support/FakeRunningApps.h"
#include "support/FakeSensorSource.h"
#include "support/FakeSystemSource.h"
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
// Neither the neighbouring services nor the 1 s timer are started.
struct AppModelFixture {
    FakeClock clock;
    FakeProcessSource processes;
    FakeProcessControl control;
    FakeRunningApps apps;
    FakePowerSource power;
    FakeHardwareSource hardware = hubHardware();
    FakeSystemSource system;
    FakeGPURegistry gpus;
    FakeSensorSource sensors;
    ScreenState screen;
    FakeCommandRunner runner;
    TempDir dir;
    Defaults defaults{dir.file(QStringLiteral("defaults.ini"))};

    AppModel::Setup setup() {
        AppModel::Setup s;
        s.clock = &clock;
        s.processes = &processes;
        s.hardwareSource = &hardware;
        s.systemMonitor = std::make_unique<SystemMonitor>(system, gpus, sensors, clock, hardware.arm64);
        s.control = &control;
        s.screen = &screen;
        s.apps = &apps;
        s.power = &power;
        s.defaults = &defaults;
        s.queues = AppModel::Queues{
            [](std::function<void()> work) { work(); },
            [](QObject*, std::function<void()> work) { work(); },
            [](double, QObject*, std::function<void()> work) { work(); },
        };
        s.startServices = false;
        s.startTimer = false;
        return s;
    }

    template <class Model = AppModel>
    std::unique_ptr<Model> make() {
        return std::make_unique<Model>(setup());
    }
};

} // namespace tavimo::test
