#pragma once

#include "platform/CommandRunner.h"
#include "support/HungCommand.h"
#include "support/TempDir.h"

#include <QFile>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <optional>

namespace tavimo::test {

// A stand-in for the administrator prompt: it writes its id, waits until the test answers
// (as a person types the password), then runs its arguments, as pkexec does once the
// password is in. A gate the line itself can wait on stands beside it.
class PromptStandIn {
public:
    PromptStandIn() {
        ::mkfifo(QFile::encodeName(answer_).constData(), 0600);
        ::mkfifo(QFile::encodeName(gate_).constData(), 0600);
        dir_.write(QStringLiteral("prompt"),
                   QStringLiteral("#!/bin/sh\necho $$ > %1\nread answer < %2\nexec \"$@\"\n")
                       .arg(shellQuote(pidFile_), shellQuote(answer_))
                       .toUtf8());
        ::chmod(QFile::encodeName(program()).constData(), 0755);
    }
    ~PromptStandIn() {
        if (const std::optional<pid_t> p = pid(std::chrono::milliseconds(0))) ::kill(*p, SIGKILL);
    }
    PromptStandIn(const PromptStandIn&) = delete;
    PromptStandIn& operator=(const PromptStandIn&) = delete;

    QString program() const { return dir_.file(QStringLiteral("prompt")); }
    // The person answers: the line runs. False while the prompt is not up yet (or gone).
    bool answer() const { return write(answer_); }
    // A shell command that waits until the test opens the gate.
    QString waitAtGate() const { return QStringLiteral("read gate < %1").arg(shellQuote(gate_)); }
    // False while nothing waits at the gate.
    bool openGate() const { return write(gate_); }
    // A file the test's lines may mark their progress with.
    QString file(const QString& name) const { return dir_.file(name); }

    // The stand-in's id once it has written it, waiting up to `within` for that.
    std::optional<pid_t> pid(std::chrono::milliseconds within = std::chrono::seconds(10)) const {
        return pidWrittenTo(pidFile_, within);
    }

private:
    // Never waits: false when nothing has the fifo open for reading.
    static bool write(const QString& fifo) {
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        const bool written = ::write(fd, "y\n", 2) == 2;
        ::close(fd);
        return written;
    }

    TempDir dir_;
    QString pidFile_ = dir_.file(QStringLiteral("pid"));
    QString answer_ = dir_.file(QStringLiteral("answer"));
    QString gate_ = dir_.file(QStringLiteral("gate"));
};

} // namespace tavimo::test
