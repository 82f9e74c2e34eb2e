#include "platform/linux/LinuxCommandRunner.h"

#include "platform/Dispatch.h"
#include "platform/ToolErrors.h"
#include "platform/linux/ToolSpawn.h"

#include <QScopeGuard>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <thread>

namespace tavimo {

namespace {

constexpr const char* kPkexec = "/usr/bin/pkexec";
// Linux takes at most 128 KiB in one argument; a longer shell line goes in on
// standard input instead.
constexpr qsizetype kLongestArgument = 100000;

// Ends a run that may not go on: the whole group it leads, and its reaping. A line behind
// the prompt that already runs as root is not the app's to end: it is left to finish and
// reaped when it does; false then.
bool endRun(pid_t pid) {
    const bool ours = ::kill(pid, SIGKILL) == 0;
    ::kill(-pid, SIGKILL);
    if (!ours) {
        reapWhenEnded(pid);
        return false;
    }
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    return true;
}

} // namespace

LinuxCommandRunner::LinuxCommandRunner(RunBounds bounds) : bounds_(bounds) {}

ProcessResult LinuxCommandRunner::runProcess(const QString& path, const QStringList& arguments) {
    const Run r = run(path, arguments, nullptr, bounds_.process);
    return r.end == End::exited ? r.result : ProcessResult{};
}

LinuxCommandRunner::Run LinuxCommandRunner::run(const QString& path, const QStringList& arguments,
                                                const QByteArray* input, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    if (!toolMayStart(path, arguments)) return {};
    // Written to when the lane job this runs for is called off.
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) return {};
    // Closed only after the call-off below is withdrawn, so a close of the lane at that
    // moment never writes to a descriptor that names another file by then.
    const auto closeWake = qScopeGuard([&] {
        ::close(wake[0]);
        ::close(wake[1]);
    });
    const dispatch::CallOff callOff([fd = wake[1]] { (void)!::write(fd, "x", 1); });
    if (pollfd called{wake[0], POLLIN, 0}; ::poll(&called, 1, 0) > 0) return {{}, End::calledOff, true, false};

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    // Standard input is a socket, so that writing to a child that has gone raises no SIGPIPE.
    int in[2] = {-1, -1};
    if (input && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return {};
    }

    ToolArguments tool(path, arguments);
    // One pipe for both streams keeps them in the order the tool wrote them.
    ToolStreams streams{input ? in[1] : -1, fds[1], fds[1]};
    // A group of its own lets an end reach all the tool started. Not for the prompt: once it
    // runs its line as root nothing of it can be ended from here, and before that pkexec
    // itself is ended by its id; in a group of its own, a prompt in a terminal would be
    // stopped as a background job as soon as it read the password.
    streams.ownGroup = path != QLatin1String(kPkexec);
    const pid_t pid = spawnTool(tool, streams);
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
            // The end of the input; the descriptor itself is closed by the reading side.
            ::shutdown(fd, SHUT_WR);
        });

    // Read to the end and see the tool exit, whichever comes first; where the kernel tells
    // no exit, the wait after the reading does.
    const int exitFd = int(::syscall(SYS_pidfd_open, pid, 0));
    bool reading = true, exited = exitFd < 0;
    End end = End::exited;
    QByteArray output;
    char buf[16384];
    while (end == End::exited && (reading || !exited)) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            end = End::timedOut;
            break;
        }
        pollfd watched[3] = {{reading ? fds[0] : -1, POLLIN, 0}, {exited ? -1 : exitFd, POLLIN, 0}, {wake[0], POLLIN, 0}};
        if (::poll(watched, 3, int(std::min<std::int64_t>(left.count(), INT_MAX))) < 0) continue;
        if (watched[2].revents) end = End::calledOff;
        if (watched[1].revents) exited = true;
        if (watched[0].revents) {
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n > 0) output.append(buf, n);
            else if (n == 0 || errno != EINTR) reading = false;
        }
    }
    if (exitFd >= 0) ::close(exitFd);
    ::close(fds[0]);
    if (input) {
        // A tool that stops reading (or never starts) leaves the writer nothing to wait for.
        ::shutdown(in[0], SHUT_RDWR);
        writer.join();
        ::close(in[0]);
    }
    if (end != End::exited) {
        const bool ended = endRun(pid);
        return {{}, end, ended};
    }

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    std::int32_t code = -1;
    if (WIFEXITED(status)) code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) code = WTERMSIG(status);
    return {{code, stringFromData(output)}, End::exited};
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

QString LinuxCommandRunner::adminTimeoutText(std::chrono::milliseconds bound) {
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(bound).count();
    const bool minutes = seconds % 60 == 0;
    const auto count = minutes ? seconds / 60 : seconds;
    return QStringLiteral("The admin step did not finish within %1 %2%3.")
        .arg(count)
        .arg(minutes ? QStringLiteral("minute") : QStringLiteral("second"))
        .arg(count == 1 ? QString() : QStringLiteral("s"));
}

bool LinuxCommandRunner::asksForPassword() const { return ::geteuid() != 0; }

AdminOutcome LinuxCommandRunner::runAdmin(const QStringList& commands) {
    if (commands.isEmpty()) return AdminOutcome::ran();
    const QByteArray line = commands.join(QStringLiteral("; ")).toUtf8();
    // A long line is read whole before any of it runs, so no command in it can read the rest.
    const bool viaInput = line.size() > kLongestArgument;
    const QStringList shell{QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                            viaInput ? QStringLiteral("eval \"$(cat)\"") : QString::fromUtf8(line)};
    const QByteArray* input = viaInput ? &line : nullptr;
    const bool viaPrompt = asksForPassword();
    const Run r = viaPrompt ? run(QString::fromLatin1(kPkexec), shell, input, bounds_.admin)
                            : run(shell[0], shell.mid(1), input, bounds_.admin);
    if (r.end == End::exited) return adminResult(r.result, viaPrompt);
    const QString text = r.end == End::timedOut ? adminTimeoutText(bounds_.admin)
                                                : QStringLiteral("The admin step was stopped before it finished.");
    // Ended while the prompt was up, nothing of it ran. Past the prompt it runs as root: as
    // root itself the app ended it part way, behind the prompt it goes on.
    if (!r.started || (viaPrompt && r.ended)) return AdminOutcome::failed(text);
    return AdminOutcome::unfinished(text);
}

CommandRunner& CommandRunner::system() {
    static LinuxCommandRunner runner;
    return runner;
}

} // namespace tavimo
