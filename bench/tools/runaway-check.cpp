// The smart guard's runaway check on this machine's real processes: ROUNDS checks
// over one process sample, each 5 s after the last on the guard's clock, every
// process's footprint and bytes written read from /proc at each check. Prints the
// median CPU time of one check and per process; scripts/bench-runaways.sh times
// the whole program beside as many runs of ps reading every process's memory.
// Usage: tavimo_runaway_check [ROUNDS]

#include "boost/SmartGuard.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/LocalNotifications.h"
#include "platform/ProcessSource.h"
#include "platform/linux/LinuxProcessTable.h"
#include "sampling/ProcessMonitor.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace tavimo;

namespace {

// The program's CPU time; it runs one thread of its own.
double cpuMicros() { return double(std::clock()) * 1e6 / CLOCKS_PER_SEC; }

// Notices go nowhere: a bench posts none to the desktop.
class NoNotices final : public LocalNotifications {
public:
    void post(const QString&, const QString&, const QString&, NoticeSound) override {}
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 21;

    LinuxProcessTable table;
    ProcessMonitor monitor(table, ProcessSource::system(), Clock::system());
    monitor.sample();
    const std::vector<ProcessSample> processes = monitor.sample();

    QTemporaryDir dir;
    Defaults defaults(dir.filePath(QStringLiteral("defaults.ini")));
    NoNotices notices;
    // Only the checks run: nothing is calmed, so no work goes to a queue.
    SmartGuard guard(SmartGuard::Services{.defaults = &defaults, .clock = &Clock::system(), .notices = &notices, .queues = {}});
    const int cores = ProcessSource::system().activeProcessorCount();

    QDateTime now = Clock::system().now();
    std::vector<double> checks;
    for (int r = 0; r < rounds; ++r) {
        now = now.addSecs(5);
        const double t = cpuMicros();
        guard.checkRunaways(processes, cores, {}, now, {});
        checks.push_back(cpuMicros() - t);
    }
    std::sort(checks.begin(), checks.end());
    const double median = checks[checks.size() / 2];
    std::printf("%zu processes, %d checks: median %.0f us per check, %.2f us per process, %zu apps learned\n",
                processes.size(), rounds, median, median / double(std::max<std::size_t>(1, processes.size())),
                guard.baselines().size());
    return 0;
}
