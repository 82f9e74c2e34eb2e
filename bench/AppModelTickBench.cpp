#include "SampleFixtureMachine.h"
#include "SleepingProcesses.h"
#include "platform/linux/LinuxGPURegistry.h"
#include "platform/linux/LinuxProcessSource.h"
#include "platform/linux/LinuxProcessTable.h"
#include "platform/linux/LinuxSensorSource.h"
#include "platform/linux/LinuxSystemSource.h"
#include "support/AppModelFixture.h"
#include "ui/VRAMPanelPresenter.h"

#include <benchmark/benchmark.h>

using namespace tavimo;

// One full tick of the hub on this machine's real /proc, with N real sleeping
// processes added: the real process table, system snapshot, thermal read and GPU
// list, and the per-process GPU use over a GPU card of the fixture tree (this
// machine has none) so that its descriptor walk runs over the real processes. The
// clock moves a second per tick, as with the panel open. The other tick steps run
// over the fixture's fakes.
static void BM_AppModelTickRealProc(benchmark::State& state) {
    bench::SleepingProcesses sleepers(int(state.range(0)));
    bench::FixtureMachine& m = bench::fixtureMachine();
    test::AppModelFixture f;
    LinuxGPURegistry gpus(m.sys(), QStringLiteral("/proc"), f.clock, {}, &LinuxProcessTable::system());
    AppModel::Setup setup = f.setup();
    setup.processes = nullptr;  // this machine's processes
    setup.systemMonitor =
        std::make_unique<SystemMonitor>(SystemSource::system(), gpus, SensorSource::system(), f.clock, false);
    AppModel model(std::move(setup));
    for (int warm = 0; warm < 6; ++warm) {  // one whole round of the GPU descriptor walk
        f.clock.advance(1);
        model.tick();
    }
    for (auto _ : state) {
        f.clock.advance(1);
        model.tick();
    }
    state.counters["processes"] = double(model.processes().size());
    state.counters["per_process"] = benchmark::Counter(double(model.processes().size()),
                                                       benchmark::Counter::kIsIterationInvariantRate
                                                           | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AppModelTickRealProc)->Arg(100)->Arg(500)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

// The tick's own logic over fake sources with 1000 processes, a second apart,
// every process using a little CPU: no sampling cost at all.
static void BM_AppModelTickOverFakes(benchmark::State& state) {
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
BENCHMARK(BM_AppModelTickOverFakes)->Arg(1000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The whole tick over the fixture machine's trees of regular files (3000
// processes with 20 descriptors each, a GPU, hwmon sensors). Regular files cost
// less to read than procfs, so this is the code's cost, not a machine's.
static void BM_AppModelTickFixtureFiles(benchmark::State& state) {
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
BENCHMARK(BM_AppModelTickFixtureFiles)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The VRAM tab's share of a tick with the panel open: the hub announces a new sample
// (4 GPUs, 50 apps using the GPU among 1000 processes), the tab's presenter builds its
// cards and its app list once, and the view reads every figure it draws.
static void BM_VRAMTabRefresh(benchmark::State& state) {
    test::AppModelFixture f;
    for (int i = 1; i <= 1000; ++i) f.processes.add(i, "/usr/bin/proc" + QByteArray::number(i), 1000, 0);
    std::vector<GPUClientSample> clients;
    for (int i = 1; i <= 50; ++i) {
        const int pid = i * 20;
        f.apps.running[pid] = RunningApp{pid, true, QStringLiteral("org.app%1").arg(i), QStringLiteral("App %1").arg(51 - i)};
        clients.push_back({pid, QStringLiteral("app%1").arg(i), double(i % 7)});
    }
    auto model = f.make();
    model->setGpuClients(clients);
    VRAMPanelPresenter tab;
    tab.setGeek(true);
    tab.setHasGPUSwitch(false);
    tab.setModel(model.get());
    constexpr std::uint64_t gib = 1ull << 30;
    std::uint64_t step = 0;
    for (auto _ : state) {
        ++step;
        std::vector<GPUInfo> gpus;
        for (std::uint64_t g = 0; g < 4; ++g)
            gpus.push_back(GPUInfo{g + 1, QStringLiteral("GPU %1").arg(g), (step % 8 + g) * gib / 4, 8 * gib, double(step % 100)});
        model->setGpus(std::move(gpus));  // the hub's change: the presenter rebuilds
        benchmark::DoNotOptimize(tab.gpuCards());
        benchmark::DoNotOptimize(tab.apps());
        benchmark::DoNotOptimize(tab.tips());
        benchmark::DoNotOptimize(tab.settingsShown());
        benchmark::DoNotOptimize(tab.memoryTitles());
    }
    state.counters["apps"] = double(tab.appCount());
}
BENCHMARK(BM_VRAMTabRefresh)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
