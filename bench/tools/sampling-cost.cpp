// The process sample's CPU time beside `ps -eo pid,pcpu,comm` and beside the
// floor (one pread of every user process's kept-open stat file), measured in one
// run over the same processes: this machine's, plus N sleeping ones it spawns and
// ends by pid. Also beside one CPU-clock read per process, the least a sample that
// reads again only the processes that ran has to pay.
// Usage: tavimo_sampling_cost N [ROUNDS]

#include "../SleepingProcesses.h"
#include "platform/linux/LinuxProcessSource.h"
#include "platform/linux/LinuxProcessTable.h"
#include "sampling/ProcessMonitor.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace tavimo;

namespace {

double threadCPUMicros() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

// One run of ps with its output thrown away; its user plus system CPU time. Spawned
// without copying this process (a fork would make the next sample pay for
// copy-on-write faults).
double psCPUMicros() {
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char ps[] = "ps", eo[] = "-eo", columns[] = "pid,pcpu,comm";
    char* args[] = {ps, eo, columns, nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, "ps", &actions, nullptr, args, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (spawned != 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "ps failed\n");
        std::exit(1);
    }
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s N [ROUNDS]\n", argv[0]);
        return 2;
    }
    const int spawn = std::atoi(argv[1]);
    const int rounds = argc > 2 ? std::max(3, std::atoi(argv[2])) : 21;
    bench::SleepingProcesses sleepers(spawn);

    LinuxProcessTable table;
    ProcessMonitor monitor(table, ProcessSource::system(), Clock::system());
    std::size_t sampled = monitor.sample().size();  // names found, files opened: steady state from here

    // The floor: every user process's stat file, opened once, read once per round.
    std::vector<int> statFiles;
    std::vector<std::int32_t> clockPids;
    const LinuxProcessSource source;
    for (const std::int32_t pid : source.allPIDs()) {
        if (!source.info(pid)) continue;  // kernel threads are not read by the sample either
        const std::string path = "/proc/" + std::to_string(pid) + "/stat";
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) statFiles.push_back(fd);
        clockPids.push_back(pid);
    }

    std::vector<double> app, ps, floor, clocks;
    char buf[1024];
    for (int r = 0; r < rounds; ++r) {
        double t = threadCPUMicros();
        sampled = monitor.sample().size();
        app.push_back(threadCPUMicros() - t);

        t = threadCPUMicros();
        for (const int fd : statFiles)
            if (::pread(fd, buf, sizeof buf, 0) <= 0) buf[0] = 0;
        floor.push_back(threadCPUMicros() - t);

        t = threadCPUMicros();
        for (const std::int32_t pid : clockPids)
            if (!LinuxProcessSource::cpuClockNanos(pid)) buf[0] = 0;
        clocks.push_back(threadCPUMicros() - t);

        ps.push_back(psCPUMicros());
    }
    for (const int fd : statFiles) ::close(fd);

    const double a = median(app), p = median(ps), f = median(floor), c = median(clocks);
    std::printf("spawned %d sleeping processes; the sample lists %zu user processes (%zu stat files for the floor)\n",
                sleepers.count(), sampled, statFiles.size());
    std::printf("median CPU time of %d rounds, each in the same round:\n", rounds);
    std::printf("  app sample            %9.0f us  (%.2f us per process)\n", a, a / double(sampled));
    std::printf("  ps -eo pid,pcpu,comm  %9.0f us\n", p);
    std::printf("  pread floor           %9.0f us  (%.2f us per process)\n", f, f / double(statFiles.size()));
    std::printf("  app / ps    = %.3f  (goal <= 0.15)\n", a / p);
    std::printf("  app / floor = %.2f  (goal <= 1.3)\n", a / f);
    std::printf("  clock reads           %9.0f us  (%.2f us per process); app / clock reads = %.2f\n", c,
                c / double(clockPids.size()), a / c);
    return 0;
}
