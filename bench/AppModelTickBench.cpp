#include "SampleFixtureMachine.h"
#include "platform/linux/LinuxGPURegistry.h"
#include "platform/linux/LinuxProcessSource.h"
#include "platform/linux/LinuxSensorSource.h"
#include "platform/linux/LinuxSystemSource.h"
#include "support/AppModelFixture.h"

#include <benchmark/benchmark.h>

using namespace tavimo;

// One full tick of the hub over fake sources with 1000 processes, a second apart,
// every process using a little CPU.
static void BM_AppModelTick(benchmark::State& state) {
    test::AppModelFixture f;
    for (int i = 1; i <= state.range(0); ++i)
        f.processes.add(i, "/usr/bin/proc" + QByteArray::number(i), std::uint64_t(i) * 1000, i > 1 ? 1 : 0);
    auto model = f.make();
    std::uint64_t step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.clock.advance(1);
        ++step;
        for (int i = 1; i <= state.range(0); ++i) f.processes.setCPU(i, std::uint64_t(i) * 1000 + step * 1'000'000);
        state.ResumeTiming();
        model->tick();
    }
}
BENCHMARK(BM_AppModelTick)->Arg(1000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same tick with the real Linux samplers for the system snapshot, its thermal
// read, the per-process GPU use and the GPU list: over this machine's own sources
// (no hwmon chips, no GPU) with the 1000 fake processes above.
static void BM_AppModelTickLiveSampling(benchmark::State& state) {
    test::AppModelFixture f;
    for (int i = 1; i <= state.range(0); ++i)
        f.processes.add(i, "/usr/bin/proc" + QByteArray::number(i), std::uint64_t(i) * 1000, i > 1 ? 1 : 0);
    AppModel::Setup setup = f.setup();
    setup.systemMonitor = std::make_unique<SystemMonitor>();
    AppModel model(std::move(setup));
    for (auto _ : state) {
        f.clock.advance(1);
        model.tick();
    }
}
BENCHMARK(BM_AppModelTickLiveSampling)->Arg(1000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The whole tick over the fixture machine's /proc and /sys: 3000 processes with
// 20 descriptors each, a GPU, hwmon sensors. Between descriptor walks (every 5 s,
// on the background pool) a tick reads only the known DRM descriptors.
static void BM_AppModelTickFixtureMachine(benchmark::State& state) {
    bench::FixtureMachine& m = bench::fixtureMachine();
    test::AppModelFixture f;
    LinuxProcessSource processes(m.proc());
    LinuxSystemSource system(m.proc(), m.sys(), m.dir.path());
    LinuxGPURegistry gpus(m.sys(), m.proc(), f.clock);
    LinuxSensorSource sensors(m.sys());
    AppModel::Setup setup = f.setup();
    setup.processes = &processes;
    setup.systemMonitor = std::make_unique<SystemMonitor>(system, gpus, sensors, f.clock, false);
    AppModel model(std::move(setup));
    for (auto _ : state) {
        f.clock.advance(1);
        model.tick();
    }
    state.counters["processes"] = double(model.processes().size());
    state.counters["gpuClients"] = double(model.gpuClients().size());
}
BENCHMARK(BM_AppModelTickFixtureMachine)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
