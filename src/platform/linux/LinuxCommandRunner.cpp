#include "platform/linux/LinuxCommandRunner.h"

#include <fcntl.h>
#include <spawn.h>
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

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input) posix_spawn_file_actions_adddup2(&actions, in[1], STDIN_FILENO);
    // One pipe for both streams keeps them in the order the tool wrote them.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);

    const QByteArray file = path.toLocal8Bit();
    std::vector<QByteArray> storage;
    storage.reserve(std::size_t(arguments.size()) + 1);
    storage.push_back(file);
    for (const QString& a : arguments) storage.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, file.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (input) ::close(in[1]);
    if (rc != 0) {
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
    // posix_spawn reports a missing program as a child that exits 127 before exec.
    if (code == 127 && output.isEmpty() && ::access(file.constData(), X_OK) != 0) return {};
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
