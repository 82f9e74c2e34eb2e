#include "platform/linux/ToolSpawn.h"

#include "platform/PathBytes.h"
#include "platform/StartingLimits.h"
#include "platform/ToolErrors.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
    else if (c.streams.ownGroup) ::setpgid(0, 0);
    if (c.streams.in >= 0) placeAs(c.streams.in, STDIN_FILENO);
    placeAs(c.streams.out, STDOUT_FILENO);
    placeAs(c.streams.err, STDERR_FILENO);
    restoreStartingLimits();
    ::sigprocmask(SIG_SETMASK, &c.mask, nullptr);
    ::execve(c.file, c.argv, environ);
    c.error = errno;
    ::_exit(127);
}

// Where journald takes a program's output as a stream of lines.
constexpr char kJournalStream[] = "/run/systemd/journal/stdout";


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

void reapWhenEnded(pid_t pid, std::function<void(int status)> ended) {
    std::thread([pid, ended = std::move(ended)] {
        int status = 0;
        pid_t reaped = -1;
        while ((reaped = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {}
        if (reaped == pid && ended) ended(status);
    }).detach();
}

int journalStream(const QByteArray& socketPath, const QString& identifier) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::size_t(socketPath.size()) >= sizeof address.sun_path) return -1;
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // The stream's header, as journald reads it: the identifier, no unit, the priority
    // (4, a warning), no "<N>" prefixes to read, and no forwarding (to syslog, kmsg or
    // the console) beyond what journald's own settings ask.
    const QByteArray header = QFileInfo(identifier).fileName().toUtf8() + "\n\n4\n0\n0\n0\n0\n";
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::shutdown(fd, SHUT_RD) != 0 ||
        ::send(fd, header.constData(), std::size_t(header.size()), MSG_NOSIGNAL) != header.size()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::optional<pid_t> startDetachedTool(const QString& program, const QStringList& arguments,
                                       std::function<void(int status)> ended) {
    if (!toolMayStart(program, arguments)) return std::nullopt;
    const QString path = program.contains(u'/') ? program : QStandardPaths::findExecutable(program);
    if (path.isEmpty()) return std::nullopt;
    const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nothing < 0) return std::nullopt;
    // The program (and the viewer or browser an opener starts, which inherits it) may
    // write errors for hours, past its opener's end and the app's: only a reader that
    // outlives both may take them, or a write would end the program.
    const int journal = journalStream(kJournalStream, program);
    ToolArguments tool(path, arguments);
    const pid_t pid = spawnTool(tool, {nothing, nothing, journal >= 0 ? journal : nothing, true});
    ::close(nothing);
    if (journal >= 0) ::close(journal);
    if (pid < 0) return std::nullopt;
    reapWhenEnded(pid, std::move(ended));
    return pid;
}

} // namespace tavimo
