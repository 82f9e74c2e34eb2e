#pragma once

#include "platform/TrafficSource.h"
#include "platform/linux/SocketTable.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tavimo {

class Clock;
class LinuxProcessTable;
class ProcessSource;

// Traffic from the kernel's socket table, tied to processes through the socket inodes
// among their open files. A process's bytes are those of the TCP sockets it holds plus
// the last counts of its sockets that closed since they were first seen, so the figure
// never falls while the process lives; a socket held by several processes counts once,
// for the lowest pid. Not counted: UDP (the kernel keeps no byte counts for it), the
// part of a socket's traffic after its last reading, and the sockets of other users'
// processes (their open files cannot be read without root).
//
// A rescan reads the open files only of the processes that ran since their last
// look (a process cannot open or close a file without running); for the others
// the sockets found then still hold. Most processes of a machine sleep. This
// process always runs: its walk passes over the files its process table keeps.
class LinuxTrafficSource final : public TrafficSource {
public:
    // The CPU time PID has used, to the nanosecond; none when it cannot be read.
    using CPUTimeReader = std::function<std::optional<std::uint64_t>(std::int32_t pid)>;

    // Only sockets created by `ownUid` can belong to processes whose files we may read;
    // root (0) reads everyone's. CPU_TIMES reads the processes' CPU time; by default
    // this machine's when PROC_ROOT is /proc, else none (every process is read).
    // OWN_FILES, with /proc, is this process's table of kept files.
    LinuxTrafficSource(SocketTable& table, const ProcessSource& processes, const Clock& clock, QString procRoot,
                       std::uint32_t ownUid, CPUTimeReader cpuTimes = {}, const LinuxProcessTable* ownFiles = nullptr);
    ~LinuxTrafficSource() override;
    LinuxTrafficSource(const LinuxTrafficSource&) = delete;
    LinuxTrafficSource& operator=(const LinuxTrafficSource&) = delete;

    Reading read(Tables tables) override;
    QString hiddenProcesses() const override {
        return ownUid_ == 0 ? QString() : QStringLiteral("other users' processes");
    }

    // Seconds at least between two rescans of the processes' open files; a socket
    // whose owner is unknown waits for the next one, and one that a rescan did not
    // place asks for none of its own again.
    static constexpr double rescanSeconds = 3;

    // Socket inode → the lowest of the given processes that holds it, from PROC/PID/fd.
    static std::unordered_map<std::uint32_t, std::int32_t> socketOwners(const QString& procRoot,
                                                                        const std::vector<std::int32_t>& pids);
    // The socket inodes among PID's open files (PROC_FD is the open /proc folder);
    // empty when none or unreadable. OWN_FILES as for process_descriptors::walk.
    static void socketInodes(int procFd, std::int32_t pid, const LinuxProcessTable* ownFiles,
                             std::vector<std::uint32_t>& out);

private:
    struct Counters {
        std::uint64_t down = 0;
        std::uint64_t up = 0;
        void add(std::uint64_t d, std::uint64_t u);
    };
    struct Holder {
        std::uint64_t startTime = 0;
        QString name;
    };
    // A TCP socket as last counted.
    struct Counted {
        std::int32_t pid = 0;
        InetSocket::Peer peer;
        Counters bytes;
    };
    // A process's sockets as found at its last look, and its CPU time then.
    struct Looked {
        std::optional<std::uint64_t> cpu;
        std::vector<std::uint32_t> inodes;
    };
    // The sockets a living process has closed.
    struct Closed {
        Holder holder;
        Counters bytes;
        // Kept only while the process still talks to that peer, so the flow never falls.
        std::map<InetSocket::Peer, Counters> byPeer;
    };

    bool canOwn(const InetSocket& socket) const;
    void rescanIfDue(const std::vector<InetSocket>& sockets);
    void rescan();
    Holder holder(std::int32_t pid) const;
    void countClosed(std::unordered_map<std::uint32_t, Counted> counted);
    void dropEndedProcesses(const std::map<std::int32_t, Counters>& holding);

    AppBytes appBytes(const std::map<std::int32_t, Counters>& holding) const;
    Flows flows() const;
    Connections connections(const std::vector<InetSocket>& sockets) const;

    SocketTable& table_;
    const ProcessSource& processes_;
    const Clock& clock_;
    QString procRoot_;
    std::uint32_t ownUid_;
    CPUTimeReader cpuTimes_;
    const LinuxProcessTable* ownFiles_;
    int procFd_ = -1;
    std::int32_t self_ = 0;  // this process's id in PROC, 0 for a fixture tree

    std::vector<InetSocket> sockets_;  // the last reading, its room kept for the next
    std::unordered_map<std::uint32_t, std::int32_t> owners_;
    std::unordered_map<std::int32_t, Looked> looked_;
    std::unordered_map<std::int32_t, Holder> holders_;
    std::optional<std::uint64_t> lastScan_;  // when the last rescan began
    // Sockets without a known owner, by inode: when each was first seen so.
    std::unordered_map<std::uint32_t, std::uint64_t> unplaced_;
    std::unordered_map<std::uint32_t, Counted> counted_;
    std::map<std::int32_t, Closed> closed_;
};

} // namespace tavimo
