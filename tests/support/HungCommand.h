#pragma once

#include "platform/CommandRunner.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <signal.h>

#include <chrono>
#include <optional>

namespace tavimo::test {

// The process id a program wrote to `file`, once it has, waiting up to `within` for that.
inline std::optional<pid_t> pidWrittenTo(const QString& file, std::chrono::milliseconds within) {
    const auto until = std::chrono::steady_clock::now() + within;
    for (;;) {
        QFile f(file);
        bool ok = false;
        const pid_t p = f.open(QIODevice::ReadOnly) ? pid_t(f.readAll().trimmed().toInt(&ok)) : 0;
        if (ok && p > 0) return p;
        if (std::chrono::steady_clock::now() >= until) return std::nullopt;
        QThread::msleep(1);
    }
}

// A shell line that never ends, and what a test checks about the processes that run it:
// the line first writes the id of its shell to a file of its own (the runner makes that
// shell lead a process group). What still runs when the test ends is killed.
class HungCommand {
public:
    HungCommand() = default;
    HungCommand(const HungCommand&) = delete;
    HungCommand& operator=(const HungCommand&) = delete;
    ~HungCommand() {
        if (const std::optional<pid_t> p = pid(std::chrono::seconds(0))) {
            ::kill(-*p, SIGKILL);
            ::kill(*p, SIGKILL);
        }
    }

    // The shell itself becomes the never-ending program.
    QString line() const { return QStringLiteral("echo $$ > %1; exec sleep 1000").arg(shellQuote(pidFile_)); }
    // The never-ending program runs beside the shell, which waits for it.
    QString besideLine() const { return QStringLiteral("echo $$ > %1; sleep 1000 & wait").arg(shellQuote(pidFile_)); }

    // The id once the line has written it, waiting up to `within` for that.
    std::optional<pid_t> pid(std::chrono::milliseconds within = std::chrono::seconds(10)) const {
        return pidWrittenTo(pidFile_, within);
    }

    // Whether every process of the group `group` has ended (gone, or dead and not yet
    // reaped by its parent), waiting up to 10 s for killed ones to die.
    static bool groupEnds(pid_t group) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (livingIn(group)) {
            if (std::chrono::steady_clock::now() >= until) return false;
            QThread::msleep(1);
        }
        return true;
    }

private:
    static bool livingIn(pid_t group) {
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
            if (entry.toInt() <= 0 || !stat.open(QIODevice::ReadOnly)) continue;
            // After the name: state, parent, group.
            const QByteArray line = stat.readAll();
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 2 && fields[0] != "Z" && fields[2].toInt() == group) return true;
        }
        return false;
    }

    TempDir dir_;
    QString pidFile_ = dir_.file(QStringLiteral("pid"));
};

} // namespace tavimo::test
