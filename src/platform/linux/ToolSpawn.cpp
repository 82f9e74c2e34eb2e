#include "platform/linux/ToolSpawn.h"

#include "platform/PathBytes.h"
#include "platform/StartingLimits.h"
#include "platform/ToolErrors.h"
#include "platform/linux/Pidfd.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace tavimo {

namespace {

// `fd` as `target` in the child, kept open across exec.
void placeAs(int fd, int target) {
    if (fd == target) ::fcntl(fd, F_SETFD, 0);
    else ::dup2(fd, target);
}

// What the child is given, and where it leaves why exec failed.
struct Child {
    const char* file;
    char* const* argv;
    ToolStreams streams;
    sigset_t mask;
    int error = 0;
};

// The child, on a stack of its own and in this program's memory until exec, as
// posix_spawn's is: only calls that change nothing this program reads.
int startChild(void* raw) {
    Child& c = *static_cast<Child*>(raw);
    // A handler of this program must not run here (it would act on our memory and
    // descriptors): signals stay blocked until every handler is back to the default.
    for (int signo = 1; signo < NSIG; ++signo) {
        struct sigaction action {};
        if (::sigaction(signo, nullptr, &action) != 0) continue;
        if (action.sa_handler == SIG_DFL || action.sa_handler == SIG_IGN) continue;
        action.sa_handler = SIG_DFL;
        action.sa_flags = 0;
        ::sigaction(signo, &action, nullptr);
    }
    if (c.streams.ownSession) ::setsid();
    if (c.streams.in >= 0) placeAs(c.streams.in, STDIN_FILENO);
    placeAs(c.streams.out, STDOUT_FILENO);
    placeAs(c.streams.err, STDERR_FILENO);
    restoreStartingLimits();
    ::sigprocmask(SIG_SETMASK, &c.mask, nullptr);
    ::execve(c.file, c.argv, environ);
    c.error = errno;
    ::_exit(127);
}

// A program the detached one started (the viewer or browser an opener starts) may hold
// the error pipe long after it, and after the app has quit, when a write to a pipe that
// no one reads would end it. Once the detached program has ended, the pipe goes to the
// system's `logger` in a session of its own, which outlives the app and sends the lines
// on to the system log under the program's name. False where it could not be handed on.
bool handOverErrors(const QString& program, int errors) {
    const QString setsid = QStandardPaths::findExecutable(QStringLiteral("setsid"));
    const QString logger = QStandardPaths::findExecutable(QStringLiteral("logger"));
    if (setsid.isEmpty() || logger.isEmpty()) return false;
    const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nothing < 0) return false;
    // setsid forks, so the logger belongs to no one here and needs no reaping.
    ToolArguments tool(setsid, {QStringLiteral("--fork"), logger, QStringLiteral("--tag"),
                                QFileInfo(program).fileName(), QStringLiteral("--priority"),
                                QStringLiteral("user.warning")});
    const pid_t pid = spawnTool(tool, {errors, nothing, nothing, false});
    ::close(nothing);
    if (pid < 0) return false;
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    return true;
}

// Reads a detached program's error output into the log, and reaps the program as soon
// as it ends; what a program it started writes after that goes the way above.
void logUntilEnd(const QString& program, pid_t pid, int errors) {
    ToolErrorLines lines(program);
    int ended = pidfdOpen(pid);
    bool handOverTried = false;
    char buffer[4096];
    for (;;) {
        // Once the program has gone, what is already in the pipe is read without waiting.
        const bool programGone = pid < 0;
        pollfd watched[2] = {{errors, POLLIN, 0}, {ended, POLLIN, 0}};
        const int ready = ::poll(watched, ended >= 0 ? 2 : 1, programGone && !handOverTried ? 0 : -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (ended >= 0 && watched[1].revents != 0) {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
            ::close(ended);
            ended = -1;
            pid = -1;
            continue;
        }
        if (ready == 0) {
            // Still held open by a program it started.
            handOverTried = true;
            lines.finish();
            if (handOverErrors(program, errors)) {
                ::close(errors);
                return;
            }
            continue;  // no way on: read here until the last holder closes it
        }
        if (watched[0].revents == 0) continue;
        const ssize_t n = ::read(errors, buffer, sizeof buffer);
        if (n > 0) lines.add(QByteArrayView(buffer, n));
        else if (n == 0 || errno != EINTR) break;
    }
    lines.finish();
    ::close(errors);
    if (ended >= 0) ::close(ended);
    if (pid > 0) while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
}

} // namespace

ToolArguments::ToolArguments(const QString& path, const QStringList& arguments) {
    storage_.reserve(std::size_t(arguments.size()) + 1);
    // As bytes: a path found on disk may hold bytes that are not UTF-8.
    storage_.push_back(pathBytes(path));
    for (const QString& a : arguments) storage_.push_back(pathBytes(a));
    for (QByteArray& s : storage_) pointers_.push_back(s.data());
    pointers_.push_back(nullptr);
}

pid_t spawnTool(ToolArguments& tool, const ToolStreams& streams) {
    constexpr std::size_t stackSize = 64 * 1024;
    void* stack = ::mmap(nullptr, stackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED) return -1;
    Child child{tool.file(), tool.argv(), streams, {}};
    sigset_t all;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &child.mask);
    pid_t pid = ::clone(&startChild, static_cast<char*>(stack) + stackSize, CLONE_VM | CLONE_VFORK | SIGCHLD, &child);
    ::pthread_sigmask(SIG_SETMASK, &child.mask, nullptr);
    ::munmap(stack, stackSize);
    if (pid > 0 && child.error != 0) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
        pid = -1;
    }
    return pid;
}

std::optional<pid_t> startDetachedTool(const QString& program, const QStringList& arguments) {
    if (!toolMayStart(program, arguments)) return std::nullopt;
    const QString path = program.contains(u'/') ? program : QStandardPaths::findExecutable(program);
    if (path.isEmpty()) return std::nullopt;
    const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    int errors[2];
    if (nothing < 0 || ::pipe2(errors, O_CLOEXEC) != 0) {
        if (nothing >= 0) ::close(nothing);
        return std::nullopt;
    }
    ToolArguments tool(path, arguments);
    const pid_t pid = spawnTool(tool, {nothing, nothing, errors[1], true});
    ::close(nothing);
    ::close(errors[1]);
    if (pid < 0) {
        ::close(errors[0]);
        return std::nullopt;
    }
    std::thread(logUntilEnd, program, pid, errors[0]).detach();
    return pid;
}

} // namespace tavimo
