#include "platform/Dispatch.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QThreadPool>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

using namespace tavimo;

namespace {

using LaneClock = std::chrono::steady_clock;

// Walks /usr, reading every entry's facts, until `until`: what the disk map's walk or the
// big-file search keeps a shared pool thread busy with.
void walkUntil(LaneClock::time_point until) {
    while (LaneClock::now() < until) {
        QDirIterator it(QStringLiteral("/usr"), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext() && LaneClock::now() < until) (void)it.nextFileInfo().size();
    }
}

// Time from a Boost click (a job handed to the boost lane) to that job starting, with the
// shared pool at 2 threads (a 2-core laptop) idle (arg 0) or with both threads 1 s into
// disk walks (arg 2). Each iteration waits for the walks to end before the next.
void BM_LaneJobStartWhileSharedPoolBusy(benchmark::State& state) {
    const int walks = int(state.range(0));
    QThreadPool* pool = QThreadPool::globalInstance();
    const int oldMax = pool->maxThreadCount();
    pool->setMaxThreadCount(2);
    std::vector<double> starts;
    for (auto _ : state) {
        std::atomic<int> walking = 0;
        for (int i = 0; i < walks; ++i)
            dispatch::background([&walking] {
                ++walking;
                walkUntil(LaneClock::now() + std::chrono::seconds(1));
            });
        while (walking < walks) QThread::yieldCurrentThread();

        dispatch::Lane lane({}, nullptr);
        std::atomic<bool> started = false;
        LaneClock::time_point startedAt;
        const LaneClock::time_point clicked = LaneClock::now();
        lane.run([&]() -> dispatch::Lane::Answer {
            startedAt = LaneClock::now();
            started = true;
            return {};
        });
        while (!started) QThread::msleep(1);
        const double ms = std::chrono::duration<double, std::milli>(startedAt - clicked).count();
        starts.push_back(ms);
        state.SetIterationTime(ms / 1000);
        while (lane.busy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        pool->waitForDone();
    }
    pool->setMaxThreadCount(oldMax);
    std::sort(starts.begin(), starts.end());
    state.counters["start_median_ms"] = starts[starts.size() / 2];
    state.counters["start_worst_ms"] = starts.back();
}
BENCHMARK(BM_LaneJobStartWhileSharedPoolBusy)->Arg(0)->Arg(2)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
