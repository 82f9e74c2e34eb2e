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
