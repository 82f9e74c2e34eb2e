#include "platform/ProcessControl.h"
#include "support/ChildProcess.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <unistd.h>

using namespace tavimo;

namespace {

double processCpuSeconds(pid_t pid) {
    clockid_t clock{};
    timespec ts{};
    if (::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &ts) != 0) return 0;
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Percent of one core each process got over `seconds`.
std::pair<double, double> shares(pid_t a, pid_t b, double seconds) {
    const double a0 = processCpuSeconds(a), b0 = processCpuSeconds(b);
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return {100.0 * (processCpuSeconds(a) - a0) / wall, 100.0 * (processCpuSeconds(b) - b0) / wall};
}

QList<QByteArray> pinnedLoop(long core) {
    return {"/usr/bin/taskset", "-c", QByteArray::number(qlonglong(core)), "/bin/sh", "-c", "while :; do :; done"};
}

} // namespace

// Two busy loops pinned to one core, the second held back by the platform's background
// priority for 5 s, then put back for 5 s: the share of that core each gets (percent).
// Beside it, in the same run, the same pair with the second at nice 10 (the fallback).
static void BM_HoldBackOnOneCore(benchmark::State& state) {
    const long core = ::sysconf(_SC_NPROCESSORS_ONLN) - 1;
    ProcessControl& control = ProcessControl::system();
    for (auto _ : state) {
        test::ChildProcess other(pinnedLoop(core));
        test::ChildProcess held(pinnedLoop(core));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // taskset hands over

        const std::optional<BackgroundChange> change = control.planBackground(held.pid());
        if (!change || !control.applyBackground(held.pid(), *change)) {
            state.SkipWithError("no way to hold a process back on this machine");
            return;
        }
        const auto [otherHeld, heldHeld] = shares(other.pid(), held.pid(), 5.0);
        const bool undone = control.undoBackground(held.pid(), *change);
        const auto [otherAfter, heldAfter] = shares(other.pid(), held.pid(), 5.0);

        control.setNice(held.pid(), 10);
        const auto [otherNice, heldNice] = shares(other.pid(), held.pid(), 5.0);

        state.SetIterationTime(15.0);
        state.counters["held_pct"] = heldHeld;
        state.counters["other_pct"] = otherHeld;
        state.counters["undone"] = undone ? 1 : 0;
        state.counters["after_held_pct"] = heldAfter;
        state.counters["after_other_pct"] = otherAfter;
        state.counters["nice10_held_pct"] = heldNice;
        state.counters["nice10_other_pct"] = otherNice;
    }
}
BENCHMARK(BM_HoldBackOnOneCore)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
