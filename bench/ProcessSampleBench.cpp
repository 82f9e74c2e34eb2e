#include "SleepingProcesses.h"
#include "platform/linux/LinuxProcessTable.h"
#include "sampling/ProcessMonitor.h"

#include <benchmark/benchmark.h>

#include <optional>

using namespace tavimo;

namespace {

// Samples in steady state (names known) with N real sleeping processes added; the
// per-process figure divides by the processes the sample returned.
void sampleRealProc(benchmark::State& state, std::optional<int> keptFileBudget) {
    bench::SleepingProcesses sleepers(int(state.range(0)));
    LinuxProcessTable table(QStringLiteral("/proc"), keptFileBudget);
    ProcessMonitor monitor(table, ProcessSource::system(), Clock::system());
    std::size_t sampled = monitor.sample().size();
    for (auto _ : state) sampled = monitor.sample().size();
    state.counters["processes"] = double(sampled);
    state.counters["per_process"] =
        benchmark::Counter(double(sampled), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

// One process sample on this machine's real /proc, stat files kept open.
static void BM_ProcessSampleRealProc(benchmark::State& state) { sampleRealProc(state, std::nullopt); }
BENCHMARK(BM_ProcessSampleRealProc)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);

// The same when no stat file may stay open: each is opened, read and closed on
// every sample, as beyond the open-file limit.
static void BM_ProcessSampleRealProcNoKeptFiles(benchmark::State& state) { sampleRealProc(state, 0); }
BENCHMARK(BM_ProcessSampleRealProcNoKeptFiles)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The first sample of a monitor over an already read table: every process is new to it,
// so each one's name and owner are read, as for processes started since the last tick.
static void BM_ProcessSampleRealProcFirstSight(benchmark::State& state) {
    bench::SleepingProcesses sleepers(int(state.range(0)));
    LinuxProcessTable table(QStringLiteral("/proc"));
    ProcessMonitor(table, ProcessSource::system(), Clock::system()).sample();
    std::size_t sampled = 0;
    for (auto _ : state) sampled = ProcessMonitor(table, ProcessSource::system(), Clock::system()).sample().size();
    state.counters["processes"] = double(sampled);
    state.counters["per_process"] =
        benchmark::Counter(double(sampled), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ProcessSampleRealProcFirstSight)->Arg(1000)->Unit(benchmark::kMicrosecond);
