#pragma once

#include "platform/ProcessTable.h"

#include <QString>
#include <mutex>
#include <optional>
#include <vector>

struct pollfd;

namespace tavimo {

// The processes of a /proc tree, read so that a pass pays only for what changed.
//
// - The listing of /proc costs about a microsecond per entry, kernel threads
//   included. The last id the kernel handed out (in loadavg) tells whether any
//   process or thread was created since the last pass; when a few ids were, each
//   is asked whether it is a process (a pidfd opens only for one), and only
//   beyond kProbeLimit ids, after the ids wrapped, and every kRelistEvery passes
//   for safety is /proc listed again.
// - A kernel thread is recognised once and not read again; a pidfd kept for it
//   tells in one poll for all of them when it has ended, so its id, if reused,
//   is read as a new process.
// - The stat file of every other process stays open and is re-read with pread.
//   A kept file fails once its process ends, so a reused id is never mistaken
//   for the old process. Beyond the open-file budget, stat files are opened,
//   read and closed on each pass, and the start time tells a reused id.
// - Most processes sleep through a pass, and the stat read (the kernel formats
//   some fifty fields) costs several times the one system call that reads a
//   process's CPU clock. A process whose clock has not moved since its facts were
//   read has not run, so it keeps them: its time, and its parent too, which
//   changes without the child running only when the parent ends. A process seen
//   ending (gone, or a zombie) therefore has its children read afresh. Ids handed
//   out since the last pass, and every id after they wrapped, are read whatever
//   their clock says, since a new process may have taken an ended one's id.
//   (Its resident size, which reclaim can shrink while it sleeps, may lag.)
class LinuxProcessTable final : public ProcessTable {
public:
    // BUDGET caps the files kept open; by default half of the open-file limit,
    // which is first raised to the hard limit.
    explicit LinuxProcessTable(QString procRoot = QStringLiteral("/proc"), std::optional<int> budget = std::nullopt);
    ~LinuxProcessTable() override;
    LinuxProcessTable(const LinuxProcessTable&) = delete;
    LinuxProcessTable& operator=(const LinuxProcessTable&) = delete;

    void read(std::vector<Entry>& out) override;

    // A user process (not a kernel thread) of the last pass, ascending by pid.
    struct Known {
        std::int32_t pid = 0;
        std::uint64_t startTime = 0;
        // Its CPU clock as this pass read it, to the nanosecond; none for a fixture tree.
        std::optional<std::uint64_t> cpuClock = std::nullopt;
    };
    const std::vector<Known>& userProcesses() const { return users_; }

    int keptFiles() const { return kept_; }
    // Whether FD is one of the files this table keeps open (a stat file or a pidfd);
    // on the thread that reads the table.
    bool keeps(int fd) const { return fd >= 0 && std::size_t(fd) < keptFds_.size() && keptFds_[std::size_t(fd)]; }
    // The same for every descriptor number, as a copy; from any thread.
    std::vector<bool> keptFileMap() const;
    int budget() const { return budget_; }

    static constexpr int kRelistEvery = 30;
    static constexpr int kProbeLimit = 256;

    static LinuxProcessTable& system();

private:
    static constexpr std::uint64_t kNoClock = ~std::uint64_t(0);
    struct Slot {
        std::int32_t pid = 0;
        int fd = -1;                // the kept stat file, or a kernel thread's pidfd
        bool kernelThread = false;
        std::uint64_t clock = kNoClock;  // its CPU clock, read just before its facts
        ProcessInfo info;                // from its last stat read
    };
    enum class Plan { list, probe, known };
    Plan plan(std::int32_t& lastPid);
    bool list(std::vector<std::int32_t>& pids);
    void dropEndedKernelThreads();
    // PID's stat file opened for reading; -1 when it cannot be.
    int openStat(std::int32_t pid) const;
    std::uint64_t clockOf(std::int32_t pid) const;
    enum class Facts { unreadable, running, ended };
    // Reads SLOT's facts from the stat file FD.
    Facts readFacts(int fd, Slot& slot);
    // The same, noting an ended process; false when unreadable.
    bool readFactsNoting(int fd, Slot& slot);
    // Reads PID afresh into SLOT; false when it cannot be read.
    bool readNew(std::int32_t pid, Slot& slot);
    // FORCED: read even when its clock has not moved.
    bool reread(Slot& slot, bool forced);
    void rereadChildrenOfEnded();
    void keep(Slot& slot, int fd);
    void release(Slot& slot);

    QString root_;
    // Process ids name this machine's processes only in its own /proc: a fixture
    // tree's kernel threads get no pidfd and are read on every pass.
    bool realProc_ = false;
    int procFd_ = -1;
    int loadavgFd_ = -1;
    int budget_ = 0;
    int kept_ = 0;
    std::vector<bool> keptFds_;  // by descriptor number; changed under keptLock_
    mutable std::mutex keptLock_;
    std::vector<Slot> slots_;
    std::vector<Slot> next_;
    std::vector<std::int32_t> listed_;
    std::vector<pollfd> polls_;
    std::vector<Known> users_;
    std::vector<std::int32_t> ended_;  // processes seen ending in this pass
    std::int32_t lastPid_ = 0;
    int passesSinceListing_ = 0;
    bool listedOnce_ = false;
};

} // namespace tavimo
