#pragma once

#include "app/AppModel.h"
#include "platform/Defaults.h"
#include "platform/HardwareSource.h"
#include "sampling/ScreenState.h"
#include "support/FakeClock.h"
#include "support/FakeCommandRunner.h"
#include "support/FakeGPURegistry.h"
#include "support/FakePowerSource.h"
#include "support/FakeProcessControl.h"
#include "support/FakeProcessSource.h"
#include "support/FakeRunningApps.h"
#include "support/FakeSensorSource.h"
#include "support/FakeSystemSource.h"
#include "support/TempDir.h"

#include <memory>

namespace tavimo::test {

// Machine facts for the hub's hardware hand-off.
class HubHardware final : public HardwareSource {
public:
    bool arm64 = false;
    bool battery = false;

    bool isArm64() const override { return arm64; }
    int physicalCores() const override { return 8; }
    int performanceCores() const override { return 0; }
    std::uint64_t physicalMemoryBytes() const override { return 16ull << 30; }
    QString cpuBrand() const override { return QStringLiteral("Test CPU"); }
    QStringList gpuNames() const override { return {}; }
    bool hasRotationalDisk() const override { return false; }
    bool hasInternalBattery() const override { return battery; }
};

// Everything an AppModel reads and changes, faked; background work and hand-offs
// to the main thread run at once, so a test sees their effect when a call returns.
// Neither the neighbouring services nor the 1 s timer are started.
struct AppModelFixture {
    FakeClock clock;
    FakeProcessSource processes;
    FakeProcessControl control;
    FakeRunningApps apps;
    FakePowerSource power;
    HubHardware hardware;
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
