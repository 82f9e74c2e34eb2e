#pragma once

#include "platform/Clock.h"
#include "platform/GPURegistry.h"

#include <QHash>
#include <QStringList>
#include <functional>
#include <vector>

namespace tavimo {

class LinuxProcessTable;

// The DRM cards of /sys/class/drm, and their per-process clients from
// /proc/PID/fdinfo.
//
// Which processes hold a DRM device shows only in their descriptors, and reading
// every descriptor of every process costs tens of microseconds a process. So each
// process (pid and start time) that holds DRM descriptors is remembered with them,
// and a tick re-reads only their fdinfo; the search for new holders walks the
// processes in turn, a share on each tick, so that every process is looked at
// once per kRescanNanos (a process that opens the GPU later is found within it).
// A process cannot open a device without running, so one whose CPU time has not
// moved since its last walk is passed over at its turn; most processes sleep.
class LinuxGPURegistry final : public GPURegistry {
public:
    // The CPU time PID has used, to the nanosecond; none when it cannot be read.
    using CPUTimeReader = std::function<std::optional<std::uint64_t>(std::int32_t pid)>;

    // PROCESSES, when given, is the process table the tick has just read: its user
    // processes are the ones walked (kernel threads hold no descriptors). Without
    // it the registry lists PROC itself. CPU_TIMES reads the processes' CPU time
    // where the table has not read it this tick; by default this machine's when
    // PROC is /proc, else none (every process is walked at its turn).
    explicit LinuxGPURegistry(QString sysRoot = QStringLiteral("/sys"),
                              QString procRoot = QStringLiteral("/proc"),
                              const Clock& clock = Clock::system(),
                              QStringList pciIdsFiles = {},
                              const LinuxProcessTable* processes = nullptr,
                              CPUTimeReader cpuTimes = {});
    ~LinuxGPURegistry() override;
    LinuxGPURegistry(const LinuxGPURegistry&) = delete;
    LinuxGPURegistry& operator=(const LinuxGPURegistry&) = delete;

    std::optional<std::vector<GPUCard>> cards() const override;
    std::optional<std::vector<GPUClient>> clients() override;

    static constexpr std::uint64_t kRescanNanos = 5'000'000'000ull;

    // The descriptors of PID that are DRM card or render nodes; empty when none
    // or when its descriptors cannot be read. OWN_FILES, for this process, is the
    // table whose kept files need no look (this process keeps one per process).
    static std::vector<int> drmDescriptors(int procFd, std::int32_t pid, const LinuxProcessTable* ownFiles = nullptr);

private:
    static constexpr std::uint64_t kNotWalked = ~std::uint64_t(0);
    struct Process {
        std::int32_t pid = 0;
        std::uint64_t startTime = 0;
        std::uint64_t cpuAtWalk = kNotWalked;  // its CPU time when its descriptors were last walked
        std::optional<std::uint64_t> cpuClock = std::nullopt;  // as the process table read it this tick
    };
    struct Holder {
        std::uint64_t startTime = 0;
        QString name;
        std::vector<int> fds;
    };
    void listProcesses(std::vector<Process>& out);
    void rescan(std::vector<Process>& live, std::uint64_t now);

    QString sys_;
    QString proc_;
    const Clock& clock_;
    QStringList pciIdsFiles_;
    const LinuxProcessTable* processes_;
    CPUTimeReader cpuTimes_;
    int procFd_ = -1;
    std::int32_t self_ = 0;  // this process's id in PROC, 0 for a fixture tree
    QHash<std::int32_t, Holder> holders_;
    std::vector<Process> live_;  // ascending by pid
    std::vector<Process> listed_;
    std::int32_t cursor_ = 0;       // the last pid looked at
    std::uint64_t lastRescan_ = 0;  // 0: never, so the first call looks at every process
};

} // namespace tavimo
