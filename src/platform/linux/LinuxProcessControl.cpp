#include "platform/linux/LinuxProcessControl.h"

#include "platform/linux/CpuWeightBackground.h"
#include "platform/linux/DBusSystemdUserManager.h"
#include "platform/linux/Pidfd.h"
#include "platform/linux/ToolSpawn.h"

#include <QDir>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace tavimo {

namespace {

constexpr char kGuardName[] = "limiter-guard";

int pidfdSignal(int pidfd, int signo) {
    return int(::syscall(SYS_pidfd_send_signal, pidfd, signo, nullptr, 0));
}

class LinuxPinnedProcess final : public PinnedProcess {
public:
    LinuxPinnedProcess(int pidfd, clockid_t clock) : pidfd_(pidfd), clock_(clock) {}

    ~LinuxPinnedProcess() override {
        if (guardWrite_ >= 0) {
            // Closing our end wakes the guard, which resumes the process and exits.
            ::close(guardWrite_);
            while (::waitpid(guardPID_, nullptr, 0) < 0 && errno == EINTR) {}
        }
        ::close(pidfd_);
    }

    // A process that has ended but is not yet reaped (a zombie) still takes signals
    // and has a CPU clock; it counts as gone all the same.
    bool signal(int signo) override { return !ended() && pidfdSignal(pidfd_, signo) == 0; }

    std::optional<std::uint64_t> cpuTimeNanos() const override {
        if (ended()) return std::nullopt;
        timespec ts{};
        if (::clock_gettime(clock_, &ts) != 0) return std::nullopt;
        return std::uint64_t(ts.tv_sec) * 1'000'000'000ull + std::uint64_t(ts.tv_nsec);
    }

    bool resumeIfOwnerEnds() override {
        if (guardWrite_ >= 0) return true;
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        const pid_t child = ::fork();
        if (child < 0) {
            ::close(fds[0]);
            ::close(fds[1]);
            return false;
        }
        if (child == 0) runGuard(fds[0], fds[1]);
        ::close(fds[0]);
        guardWrite_ = fds[1];
        guardPID_ = child;
        return true;
    }

private:
    // A process descriptor reads as ready once its process has ended.
    bool ended() const {
        pollfd p{pidfd_, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }

    // The guard process: it holds only the read end of a pipe whose write end lives in
    // this program, so the read returns when the program closes it or ends in any way.
    // Only async-signal-safe calls here: the program is multi-threaded.
    [[noreturn]] void runGuard(int readEnd, int writeEnd) {
        ::close(writeEnd);
        ::setsid();  // away from the terminal's interrupt, which would end it with us
        // A name of its own, so that a kill by the app's name (pkill, killall) leaves it.
        ::prctl(PR_SET_NAME, kGuardName, 0, 0, 0);
        const int lo = std::min(readEnd, pidfd_);
        const int hi = std::max(readEnd, pidfd_);
        if (lo > 0) ::syscall(SYS_close_range, 0u, unsigned(lo - 1), 0u);
        if (hi > lo + 1) ::syscall(SYS_close_range, unsigned(lo + 1), unsigned(hi - 1), 0u);
        ::syscall(SYS_close_range, unsigned(hi + 1), ~0u, 0u);
        char byte;
        for (;;) {
            const ssize_t n = ::read(readEnd, &byte, 1);
            if (n == 0 || (n < 0 && errno != EINTR)) break;
        }
        pidfdSignal(pidfd_, SIGCONT);
        ::_exit(0);
    }

    int pidfd_;
    clockid_t clock_;
    int guardWrite_ = -1;
    pid_t guardPID_ = -1;
};

} // namespace

LinuxProcessControl::LinuxProcessControl(QString procRoot) : root_(std::move(procRoot)) {}

LinuxProcessControl::LinuxProcessControl(QString procRoot, std::unique_ptr<SystemdUserManager> manager,
                                         QString mountInfo, Moves moves)
    : root_(std::move(procRoot)), mountInfo_(std::move(mountInfo)), moves_(moves), manager_(std::move(manager)),
      managerAsked_(true) {}

LinuxProcessControl::~LinuxProcessControl() {
    {
        std::lock_guard lock(backgroundLock_);
        ending_ = true;
    }
    tidyWake_.notify_all();
    if (tidier_.joinable()) tidier_.join();
}

void LinuxProcessControl::tidyLater() {
    if (ending_ || !background_ || !background_->leftRaised()) return;
    if (tidying_) {
        // What this call left starts at once, not after the thread's wait (a caller that
        // moves by itself has made its pass).
        tidyNow_ = moves_ == Moves::apart;
        tidyWake_.notify_all();
        return;
    }
    // A thread that has stopped tidying only returns: it needs the lock no more.
    if (tidier_.joinable()) tidier_.join();
    tidying_ = true;
    tidier_ = std::thread([this] { tidy(); });
}

void LinuxProcessControl::tidy() {
    std::unique_lock lock(backgroundLock_);
    const auto woken = [this] { return ending_ || tidyNow_; };
    // Moves left by the caller start at once; what a pass leaves is tried again later.
    bool wait = moves_ == Moves::byTheCaller;
    while (!ending_) {
        if (wait) tidyWake_.wait_for(lock, kTidyEvery, woken);
        if (ending_) break;
        wait = true;
        tidyNow_ = false;
        const std::vector<BackgroundChange> raised = background_->raisedNow();
        std::vector<BackgroundChange> gone;
        lock.unlock();
        for (const BackgroundChange& change : raised)
            // Between rounds: a quit ends the moves, and a hold made meanwhile into the same
            // group keeps what it holds there.
            if (background_->moveOut(change, [&] {
                    std::lock_guard look(backgroundLock_);
                    return ending_ || !background_->stillRaised(change);
                }))
                gone.push_back(change);
        lock.lock();
        for (const BackgroundChange& change : gone) background_->movedOut(change);
        if (!background_->leftRaised()) break;
    }
    tidying_ = false;
}

CpuWeightBackground& LinuxProcessControl::background() {
    if (!managerAsked_) {
        managerAsked_ = true;
        manager_ = DBusSystemdUserManager::connect();
    }
    if (!background_) background_ = std::make_unique<CpuWeightBackground>(manager_.get(), root_, mountInfo_);
    return *background_;
}

std::vector<std::int32_t> LinuxProcessControl::threads(std::int32_t pid) const {
    std::vector<std::int32_t> tids{pid};
    const QDir dir(root_ + QStringLiteral("/%1/task").arg(pid));
    for (const QString& entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const int tid = entry.toInt(&ok);
        if (ok && tid != pid) tids.push_back(tid);
    }
    return tids;
}

bool LinuxProcessControl::setNice(std::int32_t pid, int value) {
    if (pid <= 0) return false;
    const std::vector<std::int32_t> tids = threads(pid);
    // The main thread decides; a thread that ends meanwhile is no failure.
    if (::setpriority(PRIO_PROCESS, id_t(pid), value) != 0) return false;
    for (std::size_t i = 1; i < tids.size(); ++i) ::setpriority(PRIO_PROCESS, id_t(tids[i]), value);
    return true;
}

std::optional<int> LinuxProcessControl::niceValue(std::int32_t pid) const {
    if (pid <= 0) return std::nullopt;
    errno = 0;
    const int value = ::getpriority(PRIO_PROCESS, id_t(pid));
    if (value == -1 && errno != 0) return std::nullopt;
    return value;
}

std::optional<BackgroundChange> LinuxProcessControl::planBackground(std::int32_t pid) {
    return withBackground([pid](CpuWeightBackground& b) { return b.plan(pid); });
}

bool LinuxProcessControl::applyBackground(std::int32_t pid, const BackgroundChange& change,
                                          std::function<void()> notTaken) {
    if (pid <= 0) {
        if (notTaken) notTaken();
        return false;
    }
    return withBackground([&](CpuWeightBackground& b) { return b.apply(pid, change, std::move(notTaken)); });
}

bool LinuxProcessControl::undoBackground(std::int32_t pid, const BackgroundChange& change,
                                         std::function<void()> finished) {
    return pid > 0 && withBackground([&](CpuWeightBackground& b) {
               return b.undo(pid, change, std::move(finished), moves_ == Moves::byTheCaller);
           });
}

bool LinuxProcessControl::forgetBackground(std::int32_t pid, const BackgroundChange& change,
                                           std::function<void()> finished) {
    // What is left of it comes back as in an undo; the process itself is not there to move.
    return undoBackground(pid, change, std::move(finished));
}

int LinuxProcessControl::sweepBackground(const std::vector<BackgroundChange>& held) {
    return withBackground([&](CpuWeightBackground& b) { return b.sweep(held); });
}

bool LinuxProcessControl::isAlive(std::int32_t pid) const {
    // A process of another user (the usual Ollama service runs as its own user) refuses
    // the signal but is alive all the same; only "no such process" means it has gone.
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

bool LinuxProcessControl::terminate(std::int32_t pid) { return pid > 0 && ::kill(pid, SIGTERM) == 0; }

std::optional<std::int32_t> LinuxProcessControl::startDetached(const QString& program, const QStringList& arguments) {
    const std::optional<pid_t> pid = startDetachedTool(program, arguments);
    if (!pid) return std::nullopt;
    return std::int32_t(*pid);
}

std::unique_ptr<PinnedProcess> LinuxProcessControl::pin(std::int32_t pid) {
    if (pid <= 0) return nullptr;
    const int pidfd = pidfdOpen(pid);
    if (pidfd < 0) return nullptr;
    clockid_t clock{};
    if (::clock_getcpuclockid(pid, &clock) != 0) {
        ::close(pidfd);
        return nullptr;
    }
    return std::make_unique<LinuxPinnedProcess>(pidfd, clock);
}

ProcessControl& ProcessControl::system() {
    static LinuxProcessControl control;
    return control;
}

} // namespace tavimo
