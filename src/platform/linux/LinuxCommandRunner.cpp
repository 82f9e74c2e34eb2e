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

// A line that goes on without the app's wait: its output is still read (and dropped), so
// that it never meets a closed pipe, and it is reaped when it ends.
void leaveRunning(pid_t pid, int output) {
    std::thread([pid, output] {
        char buf[16384];
        for (;;) {
            const ssize_t n = ::read(output, buf, sizeof buf);
            if (n > 0 || (n < 0 && errno == EINTR)) continue;
            break;
        }
        ::close(output);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    }).detach();
}

// A tool's output kept within bounds: its head whole, then only its latest part.
class CappedOutput {
public:
    void append(const char* data, qsizetype n) {
        const qsizetype toHead = std::min(n, LinuxCommandRunner::kOutputHead - head_.size());
        head_.append(data, toHead);
        if (toHead == n) return;
        tail_.append(data + toHead, n - toHead);
        if (tail_.size() > 2 * LinuxCommandRunner::kOutputTail) tail_.remove(0, tail_.size() - LinuxCommandRunner::kOutputTail);
    }
    const QByteArray& head() const { return head_; }
    QByteArray take() {
        if (tail_.size() > LinuxCommandRunner::kOutputTail) tail_.remove(0, tail_.size() - LinuxCommandRunner::kOutputTail);
        return head_ + tail_;
    }

private:
    QByteArray head_;
    QByteArray tail_;
};

} // namespace

LinuxCommandRunner::LinuxCommandRunner(RunBounds bounds, std::optional<QString> prompt)
    : bounds_(bounds), prompt_(std::move(prompt)) {}

std::optional<QString> LinuxCommandRunner::defaultPrompt() {
    if (::geteuid() == 0) return std::nullopt;
    return QString::fromLatin1(kPkexec);
}

ProcessResult LinuxCommandRunner::runProcess(const QString& path, const QStringList& arguments) {
    const Run r = run(path, arguments, nullptr, bounds_.process);
    return r.end == End::exited ? r.result : ProcessResult{};
}

LinuxCommandRunner::Run LinuxCommandRunner::run(const QString& path, const QStringList& arguments,
                                                const QByteArray* input, std::chrono::milliseconds bound,
                                                Line admin) {
    using Clock = std::chrono::steady_clock;
    // What could not be started: nothing of it ran.
    const Run notStarted{{}, End::exited, true, false};
    // Run directly as root, a line has no prompt to wait for.
    auto deadline = admin == Line::asRoot ? Clock::time_point::max() : Clock::now() + bound;
    if (!toolMayStart(path, arguments)) return notStarted;
    // Written to when the lane job this runs for is called off.
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) return notStarted;
    // Closed only after the call-off below is withdrawn, so a close of the lane at that
    // moment never writes to a descriptor that names another file by then.
    const auto closeWake = qScopeGuard([&] {
        ::close(wake[0]);
        ::close(wake[1]);
    });
    const dispatch::CallOff callOff([fd = wake[1]] { (void)!::write(fd, "x", 1); });
    if (pollfd called{wake[0], POLLIN, 0}; ::poll(&called, 1, 0) > 0) return {{}, End::calledOff, true, false};

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return notStarted;
    // Standard input is a socket, so that writing to a child that has gone raises no SIGPIPE.
    // A tool given nothing to read reads the null device: it never waits on the terminal
    // the app was started from, nor takes what is typed there. The prompt keeps the app's
    // own, where a password may be typed.
    int in[2] = {-1, -1};
    if (input && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return notStarted;
    }
    const bool prompted = admin == Line::viaPrompt;
    const int nothing = input || prompted ? -1 : ::open("/dev/null", O_RDONLY | O_CLOEXEC);

    ToolArguments tool(path, arguments);
    // One pipe for both streams keeps them in the order the tool wrote them.
    ToolStreams streams{input ? in[1] : nothing, fds[1], fds[1]};
    // A group of its own lets an end reach all the tool started. Not for the prompt: once it
    // runs its line as root nothing of it can be ended from here, and before that pkexec
    // itself is ended by its id; in a group of its own, a prompt in a terminal would be
    // stopped as a background job as soon as it read the password.
    streams.ownGroup = !prompted;
    const pid_t pid = spawnTool(tool, streams);
    ::close(fds[1]);
    if (nothing >= 0) ::close(nothing);
    if (input) ::close(in[1]);
    if (pid < 0) {
        ::close(fds[0]);
        if (input) ::close(in[0]);
        return notStarted;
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

    const QByteArray startedLine = QByteArray(kStartedLine) + '\n';
    // Run directly as root, a line starts as it is spawned: nothing of it is cut, even
    // before its first line has been read.
    bool lineStarted = admin != Line::viaPrompt;
    CappedOutput output;
    char buf[16384];
    auto readSome = [&]() -> bool {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) return true;
        if (n <= 0) return false;
        output.append(buf, n);
        if (!lineStarted && output.head().contains(startedLine)) {
            // From here it runs as root: it is work the user allowed, and no bound cuts it.
            lineStarted = true;
            deadline = Clock::time_point::max();
        }
        return true;
    };
    // What the line has written already, without waiting for more.
    auto readWaiting = [&] {
        for (pollfd p{fds[0], POLLIN, 0}; ::poll(&p, 1, 0) > 0 && readSome();) p.revents = 0;
    };

    // Read to the end and see the tool exit, whichever comes first; where the kernel tells
    // no exit, the wait after the reading does. Once it has exited, what it started may
    // hold the output open: it is read for a short while more, and not waited on.
    const int exitFd = int(::syscall(SYS_pidfd_open, pid, 0));
    // `exited` ends the wait; `exitSeen` says the kernel really told the exit, so a tool
    // still running where no exit can be told is ended below all the same.
    bool reading = true, exited = exitFd < 0, exitSeen = false;
    std::optional<Clock::time_point> readUntil;
    End end = End::exited;
    while (end == End::exited && (reading || !exited)) {
        const Clock::time_point now = Clock::now();
        // Only an exit the kernel told: without one, the reading runs to its end as before.
        if (exited && exitFd >= 0 && !readUntil) readUntil = now + kAfterExit;
        const Clock::time_point until = readUntil ? std::min(deadline, *readUntil) : deadline;
        if (until <= now) {
            if (readUntil && *readUntil <= now) break;
            readWaiting();
            if (lineStarted && admin != Line::tool) continue;
            end = End::timedOut;
            break;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now);
        pollfd watched[3] = {{reading ? fds[0] : -1, POLLIN, 0}, {exited ? -1 : exitFd, POLLIN, 0}, {wake[0], POLLIN, 0}};
        if (::poll(watched, 3, int(std::min<std::int64_t>(left.count(), INT_MAX))) < 0) continue;
        if (watched[1].revents) exited = exitSeen = true;
        if (watched[2].revents) {
            readWaiting();
            end = End::calledOff;
        } else if (watched[0].revents && !readSome()) {
            reading = false;
        }
    }
    if (exitFd >= 0) ::close(exitFd);
    if (input) {
        // A tool that stops reading (or never starts) leaves the writer nothing to wait for.
        ::shutdown(in[0], SHUT_RDWR);
        writer.join();
        ::close(in[0]);
    }
    if (end != End::exited && !exitSeen) {
        // Called off while it runs as root: the line is not cut, only the wait for it. A
        // line behind the prompt that already runs as root is out of the app's reach.
        if (admin != Line::tool && lineStarted) {
            leaveRunning(pid, fds[0]);
            return {{}, end, false, true};
        }
        // Else it is ended with the whole group it leads.
        if (::kill(pid, SIGKILL) != 0) {
            leaveRunning(pid, fds[0]);
            return {{}, end, false, true};
        }
        ::kill(-pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
        // It may have got past its first line since it was last read.
        readWaiting();
        ::close(fds[0]);
        return {{}, end, true, lineStarted};
    }
    ::close(fds[0]);

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    std::int32_t code = -1;
    if (WIFEXITED(status)) code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) code = WTERMSIG(status);
    QByteArray text = output.take();
    if (admin != Line::tool) {
        if (const qsizetype at = text.indexOf(startedLine); at >= 0) text.remove(at, startedLine.size());
    }
    return {{code, stringFromData(text)}, End::exited, true, lineStarted};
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

bool LinuxCommandRunner::asksForPassword() const { return prompt_.has_value(); }

AdminOutcome LinuxCommandRunner::runAdmin(const QStringList& commands) {
    if (commands.isEmpty()) return AdminOutcome::ran();
    // Its first line tells the wait that the prompt is past and the line runs.
    const QByteArray line = (QStringLiteral("echo %1; ").arg(QLatin1String(kStartedLine)) +
                             commands.join(QStringLiteral("; "))).toUtf8();
    // A long line is read whole before any of it runs, so no command in it can read the rest.
    const bool viaInput = line.size() > kLongestArgument;
    const QStringList shell{QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                            viaInput ? QStringLiteral("eval \"$(cat)\"") : QString::fromUtf8(line)};
    const QByteArray* input = viaInput ? &line : nullptr;
    const bool viaPrompt = prompt_.has_value();
    const Run r = viaPrompt ? run(*prompt_, shell, input, bounds_.admin, Line::viaPrompt)
                            : run(shell[0], shell.mid(1), input, bounds_.admin, Line::asRoot);
    // pkexec's own codes mean what they say only where the line never started: past its
    // first line they are the line's own (a tool that is missing, one that may not run).
    if (r.end == End::exited) return adminResult(r.result, viaPrompt && !r.started);
    // Ended before its first line, while the prompt was up: nothing of it ran.
    if (!r.started) {
        return AdminOutcome::failed(r.end == End::timedOut ? adminTimeoutText(bounds_.admin)
                                                           : QStringLiteral("The admin step was stopped before it finished."));
    }
    // It runs as root: the app stopped waiting, and the line goes on to its end.
    if (!r.ended) return AdminOutcome::unfinished(QStringLiteral("The admin step is still running."));
    return AdminOutcome::unfinished(QStringLiteral("The admin step was stopped before it finished."));
}

CommandRunner& CommandRunner::system() {
    static LinuxCommandRunner runner;
    return runner;
}

} // namespace tavimo
