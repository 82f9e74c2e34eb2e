#include "platform/linux/LinuxProcessTable.h"

#include "platform/StartingLimits.h"
#include "platform/linux/LinuxFiles.h"
#include "platform/linux/LinuxProcessSource.h"
#include "platform/linux/Pidfd.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tavimo {

namespace {

} // namespace

LinuxProcessTable::LinuxProcessTable(QString procRoot, std::optional<int> budget)
    : root_(std::move(procRoot)), realProc_(root_ == QLatin1String("/proc")) {
    const QByteArray root = root_.toLocal8Bit();
    procFd_ = ::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (procFd_ >= 0) loadavgFd_ = ::openat(procFd_, "loadavg", O_RDONLY | O_CLOEXEC);
    // The other half of the descriptors stays for the rest of the app.
    budget_ = budget ? std::max(0, *budget) : raiseOpenFileLimit() / 2;
}

LinuxProcessTable::~LinuxProcessTable() {
    for (Slot& slot : slots_) release(slot);
    if (loadavgFd_ >= 0) ::close(loadavgFd_);
    if (procFd_ >= 0) ::close(procFd_);
}

std::vector<bool> LinuxProcessTable::keptFileMap() const {
    const std::lock_guard lock(keptLock_);
    return keptFds_;
}

void LinuxProcessTable::keep(Slot& slot, int fd) {
    slot.fd = fd;
    ++kept_;
    const std::lock_guard lock(keptLock_);
    if (std::size_t(fd) >= keptFds_.size()) keptFds_.resize(std::size_t(fd) + 1, false);
    keptFds_[std::size_t(fd)] = true;
}

void LinuxProcessTable::release(Slot& slot) {
    if (slot.fd < 0) return;
    {
        const std::lock_guard lock(keptLock_);
        keptFds_[std::size_t(slot.fd)] = false;
    }
    ::close(slot.fd);
    slot.fd = -1;
    --kept_;
}

LinuxProcessTable::Plan LinuxProcessTable::plan(std::int32_t& lastPid) {
    // "0.00 0.01 0.05 1/123 4567": the last field is the last process id handed
    // out. It is read before the listing or the probe, so a process created after
    // it shows as a change at the next pass.
    char buf[128];
    const ssize_t n = loadavgFd_ >= 0 ? ::pread(loadavgFd_, buf, sizeof buf, 0) : -1;
    std::string_view text(buf, n > 0 ? std::size_t(n) : 0);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    const std::string_view last = text.substr(text.rfind(' ') + 1);
    lastPid = 0;
    std::from_chars(last.data(), last.data() + last.size(), lastPid);
    if (!listedOnce_ || lastPid <= 0 || ++passesSinceListing_ >= kRelistEvery) return Plan::list;
    if (lastPid == lastPid_) return Plan::known;
    // Ids are handed out upwards until they wrap: the new processes are among the
    // ids since the last pass, unless they wrapped or are too many to ask one by one.
    if (realProc_ && lastPid > lastPid_ && lastPid - lastPid_ <= kProbeLimit) return Plan::probe;
    return Plan::list;
}

bool LinuxProcessTable::list(std::vector<std::int32_t>& pids) {
    if (!linuxfs::readNumberedEntries(procFd_, pids)) return false;
    // /proc lists processes by rising id; the merge below relies on that.
    if (!std::is_sorted(pids.begin(), pids.end())) std::sort(pids.begin(), pids.end());
    return true;
}

void LinuxProcessTable::dropEndedKernelThreads() {
    polls_.clear();
    for (const Slot& slot : slots_)
        if (slot.kernelThread && slot.fd >= 0) polls_.push_back({slot.fd, POLLIN, 0});
    if (polls_.empty() || ::poll(polls_.data(), nfds_t(polls_.size()), 0) <= 0) return;
    std::size_t i = 0;
    for (Slot& slot : slots_) {
        if (!slot.kernelThread || slot.fd < 0) continue;
        if (polls_[i++].revents != 0) {
            release(slot);
            slot.kernelThread = false;  // ended: read afresh if its id is listed again
            slot.pid = -slot.pid;
        }
    }
}

int LinuxProcessTable::openStat(std::int32_t pid) const {
    if (procFd_ < 0) return -1;
    char path[24];
    std::snprintf(path, sizeof path, "%d/stat", pid);
    return ::openat(procFd_, path, O_RDONLY | O_CLOEXEC);
}

std::uint64_t LinuxProcessTable::clockOf(std::int32_t pid) const {
    // Only this machine's ids name clocks.
    if (!realProc_) return kNoClock;
    return LinuxProcessSource::cpuClockNanos(pid).value_or(kNoClock);
}

LinuxProcessTable::Facts LinuxProcessTable::readFacts(int fd, Slot& slot) {
    char buf[1024];
    const ssize_t got = fd >= 0 ? ::pread(fd, buf, sizeof buf, 0) : -1;
    const std::optional<LinuxProcessSource::Stat> st =
        got > 0 ? LinuxProcessSource::parseStat(std::string_view(buf, std::size_t(got))) : std::nullopt;
    if (!st) return Facts::unreadable;
    slot.kernelThread = LinuxProcessSource::isKernelThread(*st);
    slot.info = LinuxProcessSource::toInfo(*st);
    // A zombie has ended: its children already belong to another parent.
    return st->state == 'Z' || st->state == 'X' ? Facts::ended : Facts::running;
}

bool LinuxProcessTable::readFactsNoting(int fd, Slot& slot) {
    const Facts facts = readFacts(fd, slot);
    if (facts == Facts::ended) ended_.push_back(slot.pid);
    return facts != Facts::unreadable;
}

bool LinuxProcessTable::readNew(std::int32_t pid, Slot& slot) {
    slot = Slot{};
    slot.pid = pid;
    // A pidfd taken before the read refers to the process the read describes, or
    // to one that has already ended, which the next poll then reports.
    const int pidfd = realProc_ && kept_ + 1 < budget_ ? pidfdOpen(pid) : -1;
    // The clock before the facts: a run after it shows as a move at the next pass.
    slot.clock = clockOf(pid);
    const int fd = openStat(pid);
    if (!readFactsNoting(fd, slot)) {
        if (fd >= 0) ::close(fd);
        if (pidfd >= 0) ::close(pidfd);
        return false;
    }
    if (slot.kernelThread) {
        ::close(fd);
        if (pidfd >= 0) keep(slot, pidfd);
        return true;
    }
    if (pidfd >= 0) ::close(pidfd);
    if (kept_ < budget_) {
        keep(slot, fd);
    } else {
        ::close(fd);
    }
    return true;
}

bool LinuxProcessTable::reread(Slot& slot, bool forced) {
    if (slot.kernelThread && slot.fd >= 0) return true;  // still running: nothing to read
    const std::uint64_t clock = clockOf(slot.pid);
    if (!forced && clock != kNoClock && clock == slot.clock) return true;  // has not run
    if (slot.fd < 0) {
        // Not kept (past the budget): read by path; the start time read with it
        // tells whether the id now names another process.
        const std::uint64_t startTime = slot.info.startTime;
        const bool user = !slot.kernelThread;
        const bool ok = readNew(slot.pid, slot);
        if (user && (!ok || slot.info.startTime != startTime)) ended_.push_back(slot.pid);
        return ok;
    }
    if (!readFactsNoting(slot.fd, slot)) {
        // The process ended; its id may already name another one.
        ended_.push_back(slot.pid);
        release(slot);
        return readNew(slot.pid, slot);
    }
    slot.clock = clock;
    return true;
}

void LinuxProcessTable::rereadChildrenOfEnded() {
    // A parent that ends hands its children to another; they need not run for it.
    std::sort(ended_.begin(), ended_.end());
    for (Slot& slot : slots_) {
        if (slot.kernelThread || !std::binary_search(ended_.begin(), ended_.end(), slot.info.parentPID)) continue;
        if (slot.fd >= 0) {
            readFacts(slot.fd, slot);  // when it fails, the next pass finds it ended
        } else {
            Slot fresh = slot;
            const int fd = openStat(slot.pid);
            if (readFacts(fd, fresh) != Facts::unreadable && fresh.info.startTime == slot.info.startTime) slot = fresh;
            if (fd >= 0) ::close(fd);
        }
    }
}

void LinuxProcessTable::read(std::vector<Entry>& out) {
    out.clear();
    users_.clear();
    ended_.clear();
    dropEndedKernelThreads();
    next_.clear();
    std::int32_t lastPid = 0;
    const Plan planned = plan(lastPid);
    if (planned == Plan::list) {
        if (!list(listed_)) {
            for (Slot& slot : slots_) release(slot);
            slots_.clear();
            listedOnce_ = false;
            return;
        }
        listedOnce_ = true;
        passesSinceListing_ = 0;
    } else {
        // The known processes, and those among the new ids: a pidfd opens for a
        // process, not for a thread or an id no longer in use.
        listed_.clear();
        for (const Slot& slot : slots_)
            if (slot.pid > 0) listed_.push_back(slot.pid);
        if (planned == Plan::probe) {
            const std::size_t known = listed_.size();
            for (std::int32_t pid = lastPid_ + 1; pid <= lastPid; ++pid) {
                const int pidfd = pidfdOpen(pid);
                if (pidfd < 0) continue;
                ::close(pidfd);
                if (!std::binary_search(listed_.begin(), listed_.begin() + std::ptrdiff_t(known), pid))
                    listed_.push_back(pid);
            }
            std::inplace_merge(listed_.begin(), listed_.begin() + std::ptrdiff_t(known), listed_.end());
        }
    }
    // Ids are handed out upwards until they wrap: only those since the last pass
    // can name a process other than the one known under them.
    const std::int32_t previousLast = lastPid_;
    const bool wrapped = previousLast <= 0 || lastPid <= 0 || lastPid < previousLast;
    lastPid_ = lastPid;

    // Merge the rising ids with the rising slots.
    auto known = slots_.begin();
    const auto forget = [&](Slot& slot) {
        if (slot.pid > 0 && !slot.kernelThread) ended_.push_back(slot.pid);
        release(slot);
    };
    for (const std::int32_t pid : listed_) {
        while (known != slots_.end() && std::abs(known->pid) < pid) forget(*known++);
        Slot slot;
        bool ok = false;
        if (known != slots_.end() && known->pid == pid) {
            slot = *known++;
            ok = reread(slot, wrapped || (pid > previousLast && pid <= lastPid));
        } else {
            if (known != slots_.end() && -known->pid == pid) ++known;  // an ended kernel thread
            ok = readNew(pid, slot);
        }
        if (ok) next_.push_back(slot);
    }
    while (known != slots_.end()) forget(*known++);
    slots_.swap(next_);
    if (!ended_.empty()) rereadChildrenOfEnded();

    out.reserve(slots_.size());
    users_.reserve(slots_.size());
    for (const Slot& slot : slots_) {
        if (slot.kernelThread) continue;
        out.push_back({slot.pid, slot.info});
        users_.push_back({slot.pid, slot.info.startTime,
                          slot.clock != kNoClock ? std::optional<std::uint64_t>(slot.clock) : std::nullopt});
    }
}

LinuxProcessTable& LinuxProcessTable::system() {
    static LinuxProcessTable table;
    return table;
}

ProcessTable& ProcessTable::system() { return LinuxProcessTable::system(); }

} // namespace tavimo
