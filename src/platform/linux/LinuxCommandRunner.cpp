#include "platform/linux/LinuxCommandRunner.h"

#include "platform/StartingLimits.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sys/socket.h>
#include <thread>
#include <vector>

extern char** environ;

namespace tavimo {

namespace {

constexpr const char* kPkexec = "/usr/bin/pkexec";
// Linux takes at most 128 KiB in one argument; a longer shell line goes in on
// standard input instead.
constexpr qsizetype kLongestArgument = 100000;

// `fd` as `target` in the child, kept open across exec.
void placeAs(int fd, int target) {
    if (fd == target) ::fcntl(fd, F_SETFD, 0);
    else ::dup2(fd, target);
}

// What the child is given, and where it leaves why exec failed.
struct Child {
    const char* file;
    char* const* argv;
    int in, out;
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
    if (c.in >= 0) placeAs(c.in, STDIN_FILENO);
    // One pipe for both streams keeps them in the order the tool wrote them.
    placeAs(c.out, STDOUT_FILENO);
    placeAs(c.out, STDERR_FILENO);
    restoreStartingLimits();
    ::sigprocmask(SIG_SETMASK, &c.mask, nullptr);
    ::execve(c.file, c.argv, environ);
    c.error = errno;
    ::_exit(127);
}

// Starts the program at `file` with standard input from `in` (when not -1) and
// standard output and error into `out`, with the limits the app was started with.
// The child shares this program's memory until it execs (we wait until then), so
// starting it copies none of it, which a fork would at every start. The child's id,
// or -1 when the program could not be started.
pid_t spawn(const char* file, char* const argv[], int in, int out) {
    constexpr std::size_t stackSize = 64 * 1024;
    void* stack = ::mmap(nullptr, stackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED) return -1;
    Child child{file, argv, in, out, {}};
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

} // namespace

ProcessResult LinuxCommandRunner::runProcess(const QString& path, const QStringList& arguments) {
    return run(path, arguments, nullptr);
}

ProcessResult LinuxCommandRunner::run(const QString& path, const QStringList& arguments, const QByteArray* input) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    // Standard input is a socket, so that writing to a child that has gone raises no SIGPIPE.
    int in[2] = {-1, -1};
    if (input && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return {};
    }

    const QByteArray file = path.toLocal8Bit();
    std::vector<QByteArray> storage;
    storage.reserve(std::size_t(arguments.size()) + 1);
    storage.push_back(file);
    for (const QString& a : arguments) storage.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);

    const pid_t pid = spawn(file.constData(), argv.data(), input ? in[1] : -1, fds[1]);
    ::close(fds[1]);
    if (input) ::close(in[1]);
    if (pid < 0) {
        ::close(fds[0]);
        if (input) ::close(in[0]);
        return {};
    }
    // The input is written beside the reading, so neither side waits on a full buffer.
    std::thread writer;
    if (input)
        writer = std::thread([fd = in[0], input] {
            for (qsizetype done = 0; done < input->size();) {
                const ssize_t n = ::send(fd, input->constData() + done, size_t(input->size() - done), MSG_NOSIGNAL);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                done += n;
            }
            ::close(fd);
        });

    // Read to the end first, so a tool that prints much never blocks on a full pipe.
    QByteArray output;
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n > 0) { output.append(buf, n); continue; }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    ::close(fds[0]);
    if (writer.joinable()) writer.join();

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    std::int32_t code = -1;
    if (WIFEXITED(status)) code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) code = WTERMSIG(status);
    return {code, stringFromData(output)};
}

AdminOutcome LinuxCommandRunner::adminResult(const ProcessResult& result, bool viaPrompt) {
    if (result.status == 0) return AdminOutcome::ran();
    if (viaPrompt) {
        // pkexec's own answers: 126 = the prompt was dismissed, 127 = no authorisation could be had.
        if (result.status == -1 || result.status == 127) return AdminOutcome::noPrompt();
        if (result.status == 126) return AdminOutcome::cancelled();
    }
    const QString text = result.output.trimmed();
    return AdminOutcome::failed(text.isEmpty() ? std::nullopt : std::optional<QString>(text));
}

AdminOutcome LinuxCommandRunner::runAdmin(const QStringList& commands) {
    if (commands.isEmpty()) return AdminOutcome::ran();
    const QByteArray line = commands.join(QStringLiteral("; ")).toUtf8();
    // A long line is read whole before any of it runs, so no command in it can read the rest.
    const bool viaInput = line.size() > kLongestArgument;
    const QStringList shell{QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                            viaInput ? QStringLiteral("eval \"$(cat)\"") : QString::fromUtf8(line)};
    const QByteArray* input = viaInput ? &line : nullptr;
    if (::geteuid() == 0) return adminResult(run(shell[0], shell.mid(1), input), false);
    return adminResult(run(QString::fromLatin1(kPkexec), shell, input), true);
}

CommandRunner& CommandRunner::system() {
    static LinuxCommandRunner runner;
    return runner;
}

} // namespace tavimo
