#include "boost/CPULimiter.h"
#include "platform/ProcessSource.h"
#include "support/ChildProcess.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <thread>

using namespace tavimo;

namespace {

double cpuSeconds(clockid_t clock) {
    timespec ts{};
    ::clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

} // namespace

// A busy child capped at a share of one core for 20 s: the share it really got
// (percent of one core) and the limiter's own CPU use (percent of one core; this
// process does nothing else meanwhile).
static void BM_CPULimiterCap(benchmark::State& state) {
    const double capOfOneCore = double(state.range(0));
    const double cores = double(std::max(1, ProcessSource::system().activeProcessorCount()));
    for (auto _ : state) {
        test::ChildProcess child(test::ChildProcess::busyLoop());
        clockid_t childClock{};
        ::clock_getcpuclockid(child.pid(), &childClock);

        CPULimiter limiter(child.pid(), capOfOneCore / cores);
        const double childBefore = cpuSeconds(childClock);
        const double ownBefore = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const auto t0 = std::chrono::steady_clock::now();
        limiter.start();
        std::this_thread::sleep_for(std::chrono::seconds(20));
        const double childUsed = cpuSeconds(childClock) - childBefore;
        const double ownUsed = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - ownBefore;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        limiter.stop();

        state.SetIterationTime(wall);
        state.counters["cap_pct"] = capOfOneCore;
        state.counters["achieved_pct"] = 100.0 * childUsed / wall;
        state.counters["error_pts"] = 100.0 * childUsed / wall - capOfOneCore;
        state.counters["limiter_cpu_pct"] = 100.0 * ownUsed / wall;
    }
}
BENCHMARK(BM_CPULimiterCap)->Arg(25)->Arg(45)->Arg(75)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// From the capped process's end (killed and reaped) to the limiter noticing, in ms.
static void BM_CPULimiterNoticesExit(benchmark::State& state) {
    for (auto _ : state) {
        test::ChildProcess child(test::ChildProcess::busyLoop());
        CPULimiter limiter(child.pid(), 10.0);
        limiter.start();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        child.end();
        const auto t0 = std::chrono::steady_clock::now();
        while (limiter.isRunning()) std::this_thread::sleep_for(std::chrono::microseconds(200));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}
BENCHMARK(BM_CPULimiterNoticesExit)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
