#pragma once

#include "platform/ProcessSource.h"

#include <string_view>

#include <sys/types.h>

namespace tavimo {

// Processes from a /proc tree (the real one, or a fixture folder in tests).
// Kernel threads have no readable task facts: they are no app's work and cannot be boosted.
class LinuxProcessSource final : public ProcessSource {
public:
    explicit LinuxProcessSource(QString procRoot = QStringLiteral("/proc"));

    std::vector<std::int32_t> allPIDs() const override;
    std::optional<ProcessInfo> info(std::int32_t pid) const override;
    std::optional<QByteArray> executablePath(std::int32_t pid) const override;
    std::optional<QByteArray> shortName(std::int32_t pid) const override;
    int activeProcessorCount() const override;
    std::int32_t ownPID() const override;
    std::optional<std::uint32_t> ownerUID(std::int32_t pid) const override;
    std::uint32_t ownUID() const override;

    // The fields of /proc/PID/stat that the app uses.
    struct Stat {
        std::string_view comm;  // inside the parsed text
        char state = 0;         // 'R', 'S', 'Z' (ended, not yet reaped)...
        std::int32_t ppid = 0;
        std::uint64_t flags = 0;
        std::uint64_t utimeTicks = 0;
        std::uint64_t stimeTicks = 0;
        std::uint64_t startTicks = 0;
        std::int64_t rssPages = 0;
        // Fields 26 to 28 as written: where the program's code and stack lie, set by
        // each exec; "1 1 0" for a process whose memory this one may not look into.
        std::string_view layout;
    };
    static std::optional<Stat> parseStat(std::string_view text);
    // Kernel threads have no program and no app's work: they are never sampled.
    static bool isKernelThread(const Stat& st);
    static ProcessInfo toInfo(const Stat& st);
    // The CPU time of this machine's process PID, all its threads together, to the
    // nanosecond (one system call, no file); none when it has ended. A process that
    // has not run since the last reading reads the same; one that ran, more.
    static std::optional<std::uint64_t> cpuClockNanos(std::int32_t pid);
    // The program's path from a raw command line (words split by zero bytes) when
    // its first word is a path whose file name begins with the short name COMM.
    static std::optional<QByteArray> programInCommandLine(const QByteArray& cmdline, const QByteArray& comm);
    // The effective user id in the text of /proc/PID/status.
    static std::optional<std::uint32_t> effectiveUIDInStatus(std::string_view status);

private:
    ssize_t readStat(std::int32_t pid, char* buf, std::size_t size) const;
    QByteArray path(std::int32_t pid, const char* leaf) const;

    QString root_;
    QByteArray rootBytes_;
};

} // namespace tavimo
