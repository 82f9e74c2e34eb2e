#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

namespace tavimo {

// One process held by its identity rather than by its id: signals reach that process
// or nothing, never a later process that got the same id.
class PinnedProcess {
public:
    virtual ~PinnedProcess() = default;

    // False when the process has gone (or the signal is refused).
    virtual bool signal(int signo) = 0;
    // CPU time used so far (user plus system, every thread); none when it cannot be read.
    virtual std::optional<std::uint64_t> cpuTimeNanos() const = 0;
    // Makes sure the process is sent SIGCONT if this program ends, however it ends,
    // while this object lives (and once more when it is destroyed). False when no
    // such guard could be set up.
    virtual bool resumeIfOwnerEnds() = 0;
};

// Changes to other processes' scheduling, and the few signals the boost sends.
// Every call is one attempt; false means the system refused it.
class ProcessControl {
public:
    virtual ~ProcessControl() = default;

    // The nice value of the whole process.
    virtual bool setNice(std::int32_t pid, int value) = 0;
    // Background priority: the whole process runs only when the machine has time to
    // spare, and can be given its normal priority back without a password.
    virtual bool setBackground(std::int32_t pid, bool on) = 0;
    // The process exists (signal 0 reaches it, or is refused only for want of permission).
    virtual bool isAlive(std::int32_t pid) const = 0;
    // SIGTERM.
    virtual bool terminate(std::int32_t pid) = 0;
    // Starts a program that outlives no one in particular and is not waited for; its id.
    virtual std::optional<std::int32_t> startDetached(const QString& program, const QStringList& arguments) = 0;
    // None when the process does not exist.
    virtual std::unique_ptr<PinnedProcess> pin(std::int32_t pid) = 0;

    // The platform's real control, shared by the whole program.
    static ProcessControl& system();
};

} // namespace tavimo
