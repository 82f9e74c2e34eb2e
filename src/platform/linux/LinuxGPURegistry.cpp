/*
 * Reports the DRM cards and the engine time used by the clients of processes that hold one open.
 * clients() lists the processes, lets rescan walk the descriptors of a share of them, then reads
 * the fdinfo of the remembered holders. State carries over between calls: live_ keeps each
 * process's CPU time at its last walk, holders_ the DRM descriptors found, and cursor_ the place
 * where the round stopped. No lock guards these members, so calls to clients() must not overlap.
 */
#include "platform/linux/LinuxGPURegistry.h"

#include "platform/linux/DrmDevices.h"
#include "platform/linux/LinuxFiles.h"
#include "platform/linux/LinuxProcessSource.h"
#include "platform/linux/LinuxProcessTable.h"
#include "platform/linux/ProcessDescriptors.h"

#include <QSet>
#include <algorithm>
#include <cstdio>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace tavimo {

LinuxGPURegistry::LinuxGPURegistry(QString sysRoot, QString procRoot, const Clock& clock, QStringList pciIdsFiles,
                                   const LinuxProcessTable* processes, CPUTimeReader cpuTimes)
    : sys_(std::move(sysRoot)), proc_(std::move(procRoot)), clock_(clock),
      pciIdsFiles_(pciIdsFiles.isEmpty() ? drm::defaultPciIdsFiles() : std::move(pciIdsFiles)),
      processes_(processes), cpuTimes_(std::move(cpuTimes)) {
    // This process's id and the CPU clock reader belong to the running machine, so they are set
    // for the real /proc alone; under another root the same pid could mean an unrelated process.
    if (proc_ == QLatin1String("/proc")) {
        self_ = std::int32_t(::getpid());
        if (!cpuTimes_) cpuTimes_ = &LinuxProcessSource::cpuClockNanos;
    }
    procFd_ = ::open(proc_.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

LinuxGPURegistry::~LinuxGPURegistry() {
    if (procFd_ >= 0) ::close(procFd_);
}

std::optional<std::vector<GPUCard>> LinuxGPURegistry::cards() const {
    const auto cards = drm::listCards(sys_, pciIdsFiles_);
    if (!cards) return std::nullopt;
    std::vector<GPUCard> out;
    for (const drm::Card& card : *cards) {
        GPUCard gpu;
        gpu.id = std::uint64_t(card.index);
        gpu.name = card.name;
        // Memory of its own is known only with its size; a use above the size is not believed.
        if (card.vramTotal && (!card.vramUsed || *card.vramUsed <= *card.vramTotal)) {
            gpu.usedBytes = card.vramUsed;
            gpu.totalBytes = card.vramTotal;
        }
        gpu.busyPercent = card.busyPercent;
        out.push_back(std::move(gpu));
    }
    return out;
}

std::vector<int> LinuxGPURegistry::drmDescriptors(int procFd, std::int32_t pid, const LinuxProcessTable* ownFiles) {
    std::vector<int> drm;
    // The link names the device node: /dev/dri/card0, /dev/dri/renderD128.
    process_descriptors::walk(procFd, pid, ownFiles, [&](int fd, std::string_view target) {
        if (target.starts_with("/dev/dri/")) drm.push_back(fd);
    });
    return drm;
}

// Replaces the list with the processes of now, carrying over each one's CPU time at its last walk.
// The merge below and rescan's searches need ascending pids: the folder's listing is sorted here,
// the table's is taken in the order it comes.
void LinuxGPURegistry::listProcesses(std::vector<Process>& out) {
    listed_.clear();
    if (processes_) {
        for (const LinuxProcessTable::Known& p : processes_->userProcesses())
            listed_.push_back({p.pid, p.startTime, kNotWalked, p.cpuClock});
    } else {
        std::vector<std::int32_t> pids;
        linuxfs::readNumberedEntries(procFd_, pids);
        // Start times are not read here and stay 0, so without a table processes are told apart by
        // pid alone.
        for (const std::int32_t pid : pids) listed_.push_back({pid, 0});
        std::sort(listed_.begin(), listed_.end(), [](const Process& a, const Process& b) { return a.pid < b.pid; });
    }
    // What is known of each process since its last walk stays with it (pid and start time).
    auto known = out.cbegin();
    // Both lists rise by pid, so one forward pass matches them. A pid reused with another start
    // time finds no match and keeps kNotWalked, which makes rescan walk it at its turn.
    for (Process& p : listed_) {
        while (known != out.cend() && known->pid < p.pid) ++known;
        if (known != out.cend() && known->pid == p.pid && known->startTime == p.startTime)
            p.cpuAtWalk = known->cpuAtWalk;
    }
    out.swap(listed_);
}

void LinuxGPURegistry::rescan(std::vector<Process>& live, std::uint64_t now) {
    // Holders that ended, or whose id now names another process, are forgotten.
    for (auto it = holders_.begin(); it != holders_.end();) {
        const auto at = std::lower_bound(live.begin(), live.end(), it.key(),
                                         [](const Process& p, std::int32_t pid) { return p.pid < pid; });
        const bool alive = at != live.end() && at->pid == it.key() && at->startTime == it->startTime;
        it = alive ? std::next(it) : holders_.erase(it);
    }
    if (live.empty()) return;

    // This tick's share of the round: every process once per kRescanNanos.
    std::size_t share = live.size();
    if (lastRescan_ != 0) {
        const std::uint64_t elapsed = std::min(now > lastRescan_ ? now - lastRescan_ : 0, kRescanNanos);
        // Rounded up, so that any elapsed time earns at least one process: with 300 processes, 1 s
        // gives 60 and 1 ms still gives 1. Capping elapsed at one round keeps the share within the
        // list's size after a long pause.
        share = std::size_t((elapsed * live.size() + kRescanNanos - 1) / kRescanNanos);
    }
    lastRescan_ = now;
    // The round resumes at the first pid above the cursor, even if that process has ended, and
    // wraps at the end: with pids 10, 50 and 70 and the cursor at 50, it takes 70, then 10.
    auto next = std::upper_bound(live.begin(), live.end(), cursor_,
                                 [](std::int32_t pid, const Process& p) { return pid < p.pid; });
    for (std::size_t i = 0; i < share; ++i) {
        if (next == live.end()) next = live.begin();
        Process& p = *next++;
        cursor_ = p.pid;
        // Read before the walk (the table's reading of this tick, else now): a run
        // after the walk shows as a later, higher time.
        const std::optional<std::uint64_t> cpu = p.cpuClock ? p.cpuClock
                                                 : cpuTimes_ ? cpuTimes_(p.pid)
                                                             : std::nullopt;
        if (cpu && *cpu == p.cpuAtWalk) continue;  // has not run: its descriptors are as they were
        // An unreadable time is stored as kNotWalked, so the next reading differs from it and the
        // process is walked again.
        p.cpuAtWalk = cpu.value_or(kNotWalked);
        std::vector<int> fds = drmDescriptors(procFd_, p.pid, p.pid == self_ ? processes_ : nullptr);
        if (fds.empty()) {
            holders_.remove(p.pid);
            continue;
        }
        Holder& holder = holders_[p.pid];
        // Stored holders have at least one descriptor, so an empty list marks an entry just
        // created by the lookup. The name is read then, or when the pid was reused, and otherwise
        // kept.
        if (holder.fds.empty() || holder.startTime != p.startTime) {
            holder.startTime = p.startTime;
            holder.name = QString::fromUtf8(
                linuxfs::readTrimmed(proc_ + QStringLiteral("/%1/comm").arg(p.pid)).value_or(QByteArray()));
        }
        holder.fds = std::move(fds);
    }
}

std::optional<std::vector<GPUClient>> LinuxGPURegistry::clients() {
    // Names are not needed here, so no id database lookups.
    const std::optional<std::vector<drm::Card>> cards = drm::listCards(sys_, {});
    if (!cards) return std::nullopt;
    std::vector<GPUClient> out;
    if (cards->empty() || procFd_ < 0) return out;  // nothing to hold: no descriptor walk
    QHash<QString, std::uint64_t> cardBySlot;
    for (const drm::Card& card : *cards) cardBySlot.insert(card.pciSlot, std::uint64_t(card.index));

    // The listing must come first, as rescan works on it; both precede the reads below, so a
    // holder found now is reported in this same call.
    listProcesses(live_);
    rescan(live_, clock_.uptimeNanos());

    QSet<QPair<QString, std::uint64_t>> seen;  // one client may sit behind several descriptors
    char path[48];
    char text[4096];
    for (auto it = holders_.cbegin(); it != holders_.cend(); ++it) {
        for (const int fd : it->fds) {
            std::snprintf(path, sizeof path, "%d/fdinfo/%d", it.key(), fd);
            const int file = ::openat(procFd_, path, O_RDONLY | O_CLOEXEC);
            // A descriptor may have closed since the walk that found it; it is passed over here
            // until the holder's next walk replaces the list.
            if (file < 0) continue;
            const ssize_t n = ::read(file, text, sizeof text);
            ::close(file);
            if (n <= 0) continue;
            const std::optional<drm::ClientUsage> usage = drm::parseFdinfo(QByteArray::fromRawData(text, n));
            if (!usage || seen.contains({usage->pciSlot, usage->clientID})) continue;
            seen.insert({usage->pciSlot, usage->clientID});
            out.push_back({cardBySlot.value(usage->pciSlot, 0), it.key(), it->name, usage->engineNanos});
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const GPUClient& a, const GPUClient& b) { return a.cardID < b.cardID; });
    return out;
}

GPURegistry& GPURegistry::system() {
    static LinuxGPURegistry registry(QStringLiteral("/sys"), QStringLiteral("/proc"), Clock::system(), {},
                                     &LinuxProcessTable::system());
    return registry;
}

} // namespace tavimo
