#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavimo {

struct ProcessInfo {
    std::uint64_t cpuTimeNanos = 0;   // user plus system time
    std::int32_t parentPID = 0;       // 0 when unknown
    // When the process started, in an opaque unit that only compares for equality:
    // a pid whose start time changed names another process.
    std::uint64_t startTime = 0;
    std::uint64_t residentBytes = 0;
    // Which program the process runs, in an opaque unit that only compares for
    // equality: an exec keeps the pid and the start time but changes this.
    std::uint64_t programMark = 0;
};

// What the kernel tells about processes. Every call is one read; nothing is cached.
class ProcessSource {
public:
    virtual ~ProcessSource() = default;

    // Process ids greater than 0, in the kernel's order; empty when the listing fails.
    virtual std::vector<std::int32_t> allPIDs() const = 0;
    // One read of a process's task facts; none when they cannot be read, which also
    // covers processes that are not programs (kernel threads).
    virtual std::optional<ProcessInfo> info(std::int32_t pid) const = 0;
    // Raw bytes of the executable's path; none when unreadable.
    virtual std::optional<QByteArray> executablePath(std::int32_t pid) const = 0;
    // Raw bytes of the kernel's short name; none when unreadable.
    virtual std::optional<QByteArray> shortName(std::int32_t pid) const = 0;
    // The number of processors the kernel runs.
    virtual int activeProcessorCount() const = 0;
    // This process's own id.
    virtual std::int32_t ownPID() const = 0;
    // The user a process runs as (its effective user id); none when unreadable.
    virtual std::optional<std::uint32_t> ownerUID(std::int32_t pid) const = 0;
    // The user this process runs as (its effective user id).
    virtual std::uint32_t ownUID() const = 0;
    // PID runs as this process's user, or this process runs as root and may act on every
    // process; false when its owner cannot be read.
    bool runsAsOwnUser(std::int32_t pid) const {
        const std::uint32_t user = ownUID();
        return user == 0 || ownerUID(pid) == user;
    }

    // The platform's real source, shared by the whole program.
    static ProcessSource& system();
};

} // namespace tavimo
