#include "sampling/ProcessMonitor.h"
#include "support/FakeClock.h"
#include "support/FakeProcessSource.h"

#include <benchmark/benchmark.h>

using namespace tavimo;

// One sample over this machine's real process table.
static void BM_ProcessSampleLive(benchmark::State& state) {
    ProcessMonitor monitor;
    monitor.sample();
    for (auto _ : state) benchmark::DoNotOptimize(monitor.sample());
}
BENCHMARK(BM_ProcessSampleLive)->Unit(benchmark::kMillisecond);

// One sample over a fake table of N processes, names already cached.
static void BM_ProcessSampleFake(benchmark::State& state) {
    test::FakeProcessSource src;
    test::FakeClock clock;
    for (int i = 1; i <= state.range(0); ++i)
        src.add(i, "/usr/bin/proc" + QByteArray::number(i), std::uint64_t(i) * 1000);
    ProcessMonitor monitor(src, clock);
    monitor.sample();
    for (auto _ : state) {
        clock.advance(1);
        benchmark::DoNotOptimize(monitor.sample());
    }
}
BENCHMARK(BM_ProcessSampleFake)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
