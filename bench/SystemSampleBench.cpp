#include "platform/linux/LinuxGPURegistry.h"
#include "platform/linux/LinuxSensorSource.h"
#include "platform/linux/LinuxSystemSource.h"
#include "sampling/GPUInfo.h"
#include "sampling/SystemMonitor.h"
#include "SampleFixtureMachine.h"

#include <benchmark/benchmark.h>

using namespace tavimo;

// The tick's sampling steps after the process sample: the system snapshot (with
// its thermal read), the per-process GPU use and the GPU list.

// --- this machine: no hwmon chips, no DRM cards ---

static void BM_SystemSnapshotLive(benchmark::State& state) {
    SystemMonitor monitor;
    monitor.snapshot();
    for (auto _ : state) benchmark::DoNotOptimize(monitor.snapshot());
}
BENCHMARK(BM_SystemSnapshotLive)->Unit(benchmark::kMicrosecond);

static void BM_ThermalReadLive(benchmark::State& state) {
    ThermalSensors sensors;
    for (auto _ : state) benchmark::DoNotOptimize(sensors.read(false));
}
BENCHMARK(BM_ThermalReadLive)->Unit(benchmark::kMicrosecond);

static void BM_GPUClientsLive(benchmark::State& state) {
    SystemMonitor monitor;
    for (auto _ : state) benchmark::DoNotOptimize(monitor.gpuClients());
}
BENCHMARK(BM_GPUClientsLive)->Unit(benchmark::kMicrosecond);

static void BM_GPUListLive(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(GPUInfo::probeAll(GPURegistry::system()));
}
BENCHMARK(BM_GPUListLive)->Unit(benchmark::kMicrosecond);

// --- the fixture machine of SampleFixtureMachine.h ---

static void BM_SystemSnapshotFixture(benchmark::State& state) {
    bench::FixtureMachine& m = bench::fixtureMachine();
    LinuxSystemSource source(m.proc(), m.sys(), m.dir.path());
    LinuxGPURegistry registry(m.sys(), m.proc(), m.clock);
    LinuxSensorSource sensors(m.sys());
    SystemMonitor monitor(source, registry, sensors, m.clock, false);
    monitor.snapshot();
    for (auto _ : state) benchmark::DoNotOptimize(monitor.snapshot());
}
BENCHMARK(BM_SystemSnapshotFixture)->Unit(benchmark::kMicrosecond);

static void BM_ThermalReadFixture(benchmark::State& state) {
    LinuxSensorSource source(bench::fixtureMachine().sys());
    ThermalSensors sensors(source);
    for (auto _ : state) benchmark::DoNotOptimize(sensors.read(false));
}
BENCHMARK(BM_ThermalReadFixture)->Unit(benchmark::kMicrosecond);

static void BM_GPUListFixture(benchmark::State& state) {
    LinuxGPURegistry registry(bench::fixtureMachine().sys(), bench::fixtureMachine().proc(), bench::fixtureMachine().clock);
    for (auto _ : state) benchmark::DoNotOptimize(GPUInfo::probeAll(registry));
}
BENCHMARK(BM_GPUListFixture)->Unit(benchmark::kMicrosecond);

// A tick between descriptor walks: only the known DRM descriptors' fdinfo is read.
static void BM_GPUClientsFixtureCached(benchmark::State& state) {
    bench::FixtureMachine& m = bench::fixtureMachine();
    LinuxGPURegistry registry(m.sys(), m.proc(), m.clock, {}, [](std::function<void()> work) { work(); });
    SystemMonitor monitor(SystemSource::system(), registry, SensorSource::system(), m.clock, false);
    monitor.gpuClients();
    for (auto _ : state) benchmark::DoNotOptimize(monitor.gpuClients());
    state.counters["clients"] = double(monitor.gpuClients().size());
}
BENCHMARK(BM_GPUClientsFixtureCached)->Unit(benchmark::kMicrosecond);

// The walk over every descriptor of every process that finds the DRM holders; it
// runs on the background pool, at most every 5 s.
static void BM_DRMHolderWalkFixture(benchmark::State& state) {
    const QString proc = bench::fixtureMachine().proc();
    for (auto _ : state) benchmark::DoNotOptimize(LinuxGPURegistry::findHolders(proc));
}
BENCHMARK(BM_DRMHolderWalkFixture)->Unit(benchmark::kMillisecond);

// The same walk over this machine's real process table.
static void BM_DRMHolderWalkLive(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(LinuxGPURegistry::findHolders(QStringLiteral("/proc")));
}
BENCHMARK(BM_DRMHolderWalkLive)->Unit(benchmark::kMicrosecond);
