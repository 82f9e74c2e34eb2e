#include "platform/linux/LinuxCommandRunner.h"

#include "platform/ToolErrors.h"
#include "platform/linux/ToolSpawn.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace tavimo {

namespace {

constexpr const char* kPkexec = "/usr/bin/pkexec";
// Linux takes at most 128 KiB in one argument; a longer shell line goes in on
// standard input instead.
constexpr qsizetype kLongestArgument = 100000;

} // namespace

ProcessResult LinuxCommandRunner::runProcess(const QString& path, const QStringList& arguments) {
    return run(path, arguments, nullptr);
}

ProcessResult LinuxCommandRunner::run(const QString& path, const QStringList& arguments, const QByteArray* input) {
    if (!toolMayStart(path, arguments)) return {};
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
    const pid_t pid = spawnTool(tool, {input ? in[1] : -1, fds[1], fds[1]});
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
