#pragma once

#include <QByteArray>
#include <QList>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace tavimo::test {

// A real child process for tests that need one; ended with `endSignal` and reaped at the
// end (a server that cleans up after itself, such as an X server with its lock file, is
// ended with SIGTERM).
class ChildProcess {
public:
    explicit ChildProcess(const QList<QByteArray>& argv, int endSignal = SIGKILL) : endSignal_(endSignal) {
        std::vector<char*> args;
        for (const QByteArray& a : argv) args.push_back(const_cast<char*>(a.constData()));
        args.push_back(nullptr);
        if (::posix_spawn(&pid_, args[0], nullptr, nullptr, args.data(), environ) != 0) pid_ = -1;
    }
    // A shell loop that keeps one core busy.
    static QList<QByteArray> busyLoop() { return {"/bin/sh", "-c", "while :; do :; done"}; }
    // A shell that keeps growing a tree of short-lived processes, over and over: each
    // forks two and waits for them, seven levels down, where each sleeps a moment
    // (some 200 to 380 at a time). Only the shell itself is this process's child: the
    // rest are ended by the group that holds them.
    static QList<QByteArray> forkingTree() {
        return {"/bin/sh", "-c",
                "grow() { if [ \"$1\" -gt 0 ]; then grow $(($1 - 1)) & grow $(($1 - 1)) & wait; else sleep 0.1; fi; }; "
                "while :; do grow 7; done"};
    }

    ~ChildProcess() { end(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    // Ends (even a stopped child) and reaps.
    void end() {
        if (pid_ <= 0) return;
        ::kill(pid_, endSignal_);
        if (endSignal_ != SIGKILL) ::kill(pid_, SIGCONT);
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {}
        pid_ = -1;
    }

    // The one-letter state from /proc ('T' = stopped); '?' when unreadable.
    static char state(pid_t pid) {
        std::string text;
        try {
            std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } catch (const std::ios_base::failure&) {
            return '?';  // it ended while it was read
        }
        const auto close = text.rfind(')');
        if (close == std::string::npos || close + 2 >= text.size()) return '?';
        return text[close + 2];
    }

    // Waits until `condition` (a state another process reaches) holds, looking every
    // millisecond. The bound is for a broken run only: a loaded machine may take seconds
    // to schedule the other process, and a short bound would fail a sound one.
    template <class F>
    static bool eventually(F condition, std::chrono::milliseconds bound = std::chrono::seconds(60)) {
        const auto start = std::chrono::steady_clock::now();
        while (!condition()) {
            if (std::chrono::steady_clock::now() - start > bound) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

private:
    int endSignal_;
    pid_t pid_ = -1;
};

} // namespace tavimo::test
