/*
 * Raises this process's soft limit on open files to its hard limit, and lets child processes start
 * with the earlier soft limit. raiseOpenFileLimit() leaves that earlier value in two atomics; the
 * other functions change nothing until it is there. An attached child puts the limit back itself
 * before its program runs, a detached one through a shell.
 */
#include "platform/StartingLimits.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <atomic>
#include <mutex>

#include <sys/resource.h>

namespace tavimo {

namespace {

// The soft limit found when the limit was last raised; none until it was.
std::atomic<bool> raised{false};
std::atomic<rlim_t> startingSoft{0};

} // namespace

int raiseOpenFileLimit() {
    static std::mutex lock;
    const std::lock_guard hold(lock);
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit higher = limit;
        higher.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &higher) == 0) {
            // Stored before the flag, so whoever sees the flag set also finds the value.
            startingSoft.store(limit.rlim_cur);
            raised.store(true);
            limit = higher;
        }
    }
    // An unlimited value would not fit an int, so the result stops at 1073741824.
    return int(std::min<rlim_t>(limit.rlim_cur, 1 << 30));
}

void restoreStartingLimits() noexcept {
    if (!raised.load()) return;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    // A soft limit above the hard one would be refused, hence the smaller of the two.
    limit.rlim_cur = std::min(startingSoft.load(), limit.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

void startWithStartingLimits(QProcess& process) { process.setChildProcessModifier(&restoreStartingLimits); }

bool startDetachedWithStartingLimits(QProcess& process, qint64* pid) {
    if (raised.load()) {
        const QString program = process.program();
        const QString found = program.contains(u'/') ? (QFileInfo(program).isExecutable() ? program : QString())
                                                      : QStandardPaths::findExecutable(program);
        // Checked here because the shell itself would start well and hide a missing program from
        // the caller.
        if (found.isEmpty()) return false;
        // The program found becomes $0 and its arguments $@, so none of them is parsed as shell
        // text; exec keeps the process id that the caller receives.
        process.setArguments(QStringList{QStringLiteral("-c"),
                                         QStringLiteral("ulimit -Sn %1; exec \"$0\" \"$@\"").arg(quint64(startingSoft.load())),
                                         found} +
                             process.arguments());
        process.setProgram(QStringLiteral("/bin/sh"));
    }
    return process.startDetached(pid);
}

} // namespace tavimo
