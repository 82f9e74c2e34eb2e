#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

extern char** environ;

namespace tavimo::bench {

// N real processes that sleep, as a machine's idle daemons and apps do; each is
// ended and reaped by its own pid.
class SleepingProcesses {
public:
    explicit SleepingProcesses(int count) {
        char sleep[] = "/bin/sleep";
        char seconds[] = "100000";
        char* argv[] = {sleep, seconds, nullptr};
        pids_.reserve(std::size_t(count));
        for (int i = 0; i < count; ++i) {
            pid_t pid = -1;
            if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) == 0) pids_.push_back(pid);
        }
    }
    ~SleepingProcesses() {
        for (const pid_t pid : pids_) ::kill(pid, SIGKILL);
        for (const pid_t pid : pids_)
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    }
    SleepingProcesses(const SleepingProcesses&) = delete;
    SleepingProcesses& operator=(const SleepingProcesses&) = delete;

    int count() const { return int(pids_.size()); }

private:
    std::vector<pid_t> pids_;
};

} // namespace tavimo::bench
