#include "SleepingProcesses.h"
#include "platform/linux/LinuxGPURegistry.h"
#include "platform/linux/LinuxProcessTable.h"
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

// The per-process GPU use between rounds over the fixture's regular files (3000
// processes, every 50th holding a render node).
static void BM_GPUClientsFixtureFiles(benchmark::State& state) {
    bench::FixtureMachine& m = bench::fixtureMachine();
    LinuxGPURegistry registry(m.sys(), m.proc(), m.clock);
    SystemMonitor monitor(SystemSource::system(), registry, SensorSource::system(), m.clock, false);
    monitor.gpuClients();
    for (auto _ : state) {
        m.clock.advance(1);
        benchmark::DoNotOptimize(monitor.gpuClients());
    }
    state.counters["clients"] = double(monitor.gpuClients().size());
}
BENCHMARK(BM_GPUClientsFixtureFiles)->Unit(benchmark::kMicrosecond);

// The per-process GPU use step of one tick on this machine's real /proc with N
// real sleeping processes added, over a GPU card of the fixture tree (this machine
// has none): the known holders' fdinfo and this tick's share of the descriptor
// walk, a second after the previous tick.
static void BM_GPUClientsRealProc(benchmark::State& state) {
    bench::SleepingProcesses sleepers(int(state.range(0)));
    bench::FixtureMachine& m = bench::fixtureMachine();
    LinuxProcessTable table;
    std::vector<ProcessTable::Entry> entries;
    table.read(entries);
    LinuxGPURegistry registry(m.sys(), QStringLiteral("/proc"), m.clock, {}, &table);
    for (int warm = 0; warm < 6; ++warm) {
        m.clock.advance(1);
        registry.clients();
    }
    for (auto _ : state) {
        m.clock.advance(1);
        benchmark::DoNotOptimize(registry.clients());
    }
    state.counters["processes"] = double(table.userProcesses().size());
}
BENCHMARK(BM_GPUClientsRealProc)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);
