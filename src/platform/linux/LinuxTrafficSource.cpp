/*
 * Assigns the kernel's socket table to processes and sums their traffic. Each read() fetches the
 * sockets, finds owners by matching socket inodes with the links among the processes' open files,
 * and compares the result with the previous reading to keep the bytes of sockets that have closed.
 * Walking all processes is costly, so owners_ is kept between readings and rebuilt only when a new
 * socket has no owner. The per-app, connection and flow tables are then built from that shared
 * state, so the bookkeeping has to come first.
 */
#include "platform/linux/LinuxTrafficSource.h"

#include "platform/Clock.h"
#include "platform/ProcessName.h"
#include "platform/ProcessSource.h"
#include "platform/linux/InetDiagSocketTable.h"
#include "platform/linux/LinuxProcessSource.h"
#include "platform/linux/LinuxProcessTable.h"
#include "platform/linux/ProcessDescriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <limits>
#include <set>
#include <string_view>
#include <tuple>

namespace tavimo {

namespace {

// Linux's TCP states as lsof spells them, by the kernel's state number.
QString tcpStateText(std::uint8_t state) {
    // The position is the state number: 1 is ESTABLISHED and 10 is LISTEN. Number 0 and numbers
    // from 12 on have no entry and read UNKNOWN.
    static const char* const names[] = {"",          "ESTABLISHED", "SYN_SENT",   "SYN_RECV", "FIN_WAIT1", "FIN_WAIT2",
                                        "TIME_WAIT", "CLOSE",       "CLOSE_WAIT", "LAST_ACK", "LISTEN",    "CLOSING"};
    if (state == 0 || state >= std::size(names)) return QStringLiteral("UNKNOWN");
    return QString::fromLatin1(names[state]);
}

std::uint64_t saturatingSum(std::uint64_t a, std::uint64_t b) {
    // Tests against the room left instead of adding first, since an unsigned sum would wrap round
    // to a small number.
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// The inode of a "socket:[12345]" link; none for any other open file.
std::optional<std::uint32_t> socketInode(std::string_view link) {
    constexpr std::string_view prefix = "socket:[";
    // The 2 stands for at least one digit and the closing bracket, so "socket:[]" is refused.
    if (link.size() < prefix.size() + 2 || link.substr(0, prefix.size()) != prefix || link.back() != ']')
        return std::nullopt;
    std::uint32_t inode = 0;
    const char* first = link.data() + prefix.size();
    const char* last = link.data() + link.size() - 1;
    const auto [end, ec] = std::from_chars(first, last, inode);
    // Parsing must stop exactly at the bracket: "socket:[12a]" stops early, and a number above 32
    // bits reports an error.
    if (ec != std::errc() || end != last) return std::nullopt;
    return inode;
}

// Each socket among INODES belongs to PID unless a lower pid holds it too.
void addOwner(std::unordered_map<std::uint32_t, std::int32_t>& owners, const std::vector<std::uint32_t>& inodes,
              std::int32_t pid) {
    for (const std::uint32_t inode : inodes) {
        // If pids 40 and 12 both hold a socket, it goes to 12 whichever comes first, so the answer
        // does not depend on the scan order.
        auto [it, added] = owners.try_emplace(inode, pid);
        if (!added && pid < it->second) it->second = pid;
    }
}

} // namespace

void LinuxTrafficSource::Counters::add(std::uint64_t d, std::uint64_t u) {
    down = saturatingSum(down, d);
    up = saturatingSum(up, u);
}

TrafficSource& TrafficSource::system() {
    // The table is built before the source that refers to it, and so is destroyed after it.
    static InetDiagSocketTable table;
    static LinuxTrafficSource source(table, ProcessSource::system(), Clock::system(), QStringLiteral("/proc"),
                                     geteuid(), {}, &LinuxProcessTable::system());
    return source;
}

LinuxTrafficSource::LinuxTrafficSource(SocketTable& table, const ProcessSource& processes, const Clock& clock,
                                       QString procRoot, std::uint32_t ownUid, CPUTimeReader cpuTimes,
                                       const LinuxProcessTable* ownFiles)
    : table_(table), processes_(processes), clock_(clock), procRoot_(std::move(procRoot)), ownUid_(ownUid),
      cpuTimes_(std::move(cpuTimes)), ownFiles_(ownFiles) {
    // Process ids and CPU clocks belong to the running system, so they are used only with the real
    // /proc. With another root and no reader given, each rescan looks at every process again.
    if (procRoot_ == QLatin1String("/proc")) {
        self_ = std::int32_t(::getpid());
        if (!cpuTimes_) cpuTimes_ = &LinuxProcessSource::cpuClockNanos;
    }
    procFd_ = ::open(procRoot_.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

LinuxTrafficSource::~LinuxTrafficSource() {
    if (procFd_ >= 0) ::close(procFd_);
}

void LinuxTrafficSource::socketInodes(int procFd, std::int32_t pid, const LinuxProcessTable* ownFiles,
                                      std::vector<std::uint32_t>& out) {
    // Clearing here lets a caller reuse one vector for many processes without mixing their inodes.
    out.clear();
    process_descriptors::walk(procFd, pid, ownFiles, [&](int, std::string_view target) {
        if (const auto inode = socketInode(target)) out.push_back(*inode);
    });
}

std::unordered_map<std::uint32_t, std::int32_t> LinuxTrafficSource::socketOwners(const QString& procRoot,
                                                                                const std::vector<std::int32_t>& pids) {
    std::unordered_map<std::uint32_t, std::int32_t> owners;
    const int procFd = ::open(procRoot.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::vector<std::uint32_t> inodes;
    for (const std::int32_t pid : pids) {
        socketInodes(procFd, pid, nullptr, inodes);
        addOwner(owners, inodes, pid);
    }
    if (procFd >= 0) ::close(procFd);
    return owners;
}

// Inode 0 means that no open file refers to the socket. Another user's sockets are left out unless
// this process runs as root, as their holders' open files cannot be read.
bool LinuxTrafficSource::canOwn(const InetSocket& socket) const {
    return socket.inode != 0 && (ownUid_ == 0 || socket.uid == ownUid_);
}

void LinuxTrafficSource::rescanIfDue(const std::vector<InetSocket>& sockets) {
    // A socket that a rescan begun after it showed could not place is held by no
    // process this one can see (another namespace's, one passed in flight): looking
    // for it again at every reading would walk the machine for nothing. Only a
    // socket that no rescan has looked for yet makes one due.
    const std::uint64_t now = clock_.uptimeNanos();
    bool due = false;
    std::unordered_map<std::uint32_t, std::uint64_t> unplaced;
    for (const InetSocket& s : sockets) {
        if (!canOwn(s) || owners_.contains(s.inode)) continue;
        const auto known = unplaced_.find(s.inode);
        // Keeps the time a socket was first seen without an owner. With the last scan at 8 s and a
        // socket first seen at 10 s, a scan is due, and stays due while the minimum gap holds it
        // back; after a scan at 12 s, 10 is no longer later and the socket is left alone.
        const std::uint64_t since = known != unplaced_.end() ? known->second : now;
        unplaced.emplace(s.inode, since);
        if (!lastScan_ || since > *lastScan_) due = true;
    }
    // Replacing the map drops sockets that have gone or found an owner, so a reused inode number
    // starts with a fresh time.
    unplaced_ = std::move(unplaced);
    if (!due || (lastScan_ && now - *lastScan_ < std::uint64_t(rescanSeconds * 1e9))) return;
    rescan();
    // Holds the time from before the scan, so sockets that appear in later readings count as not
    // yet looked for.
    lastScan_ = now;
}

void LinuxTrafficSource::rescan() {
    std::unordered_map<std::int32_t, Looked> looked;
    // Rebuilt from nothing, so sockets that have closed or moved to another process lose their old
    // owner.
    owners_.clear();
    for (const std::int32_t pid : processes_.allPIDs()) {
        // Read before the look: a run after it shows as a later, higher time. A time
        // below the one kept is another process under the same id.
        const std::optional<std::uint64_t> cpu = cpuTimes_ ? cpuTimes_(pid) : std::nullopt;
        Looked& now = looked[pid];
        const auto before = looked_.find(pid);
        // An unchanged CPU time means the process has not run since the last look and so cannot
        // have opened or closed a socket; its inode list is reused. Without a readable time it is
        // looked at again.
        if (cpu && before != looked_.end() && before->second.cpu == cpu) {
            now = std::move(before->second);
        } else {
            now.cpu = cpu;
            socketInodes(procFd_, pid, pid == self_ ? ownFiles_ : nullptr, now.inodes);
        }
        addOwner(owners_, now.inodes, pid);
    }
    // Only processes in the present list are carried over, so ended ones drop out.
    looked_ = std::move(looked);
    std::unordered_map<std::int32_t, Holder> holders;
    for (const auto& [inode, pid] : owners_) {
        if (holders.contains(pid)) continue;
        const auto info = processes_.info(pid);
        Holder h{info ? info->startTime : 0, {}};
        const auto known = holders_.find(pid);
        // A kept name is reused only with the same start time, as a process id may have passed to
        // another process.
        h.name = known != holders_.end() && known->second.startTime == h.startTime ? known->second.name
                                                                                    : processName(pid, processes_);
        holders.emplace(pid, std::move(h));
    }
    holders_ = std::move(holders);
}

LinuxTrafficSource::Holder LinuxTrafficSource::holder(std::int32_t pid) const {
    // A process without sockets at the last rescan is not kept here, so it is asked for directly;
    // if it has ended, the start time is 0.
    if (const auto it = holders_.find(pid); it != holders_.end()) return it->second;
    const auto info = processes_.info(pid);
    return {info ? info->startTime : 0, processName(pid, processes_)};
}

void LinuxTrafficSource::countClosed(std::unordered_map<std::uint32_t, Counted> counted) {
    // A socket gone from the table, or now held by another process, keeps its last
    // counts with the process that had it.
    for (const auto& [inode, was] : counted_) {
        const auto now = counted.find(inode);
        // Still open in the same process: its bytes are in the present counts, and adding them
        // here would count them twice.
        if (now != counted.end() && now->second.pid == was.pid) continue;
        auto [it, added] = closed_.try_emplace(was.pid);
        // The holder is noted when the first socket closes, so name and start time stay available
        // after the process has left holders_.
        if (added) it->second.holder = holder(was.pid);
        it->second.bytes.add(was.bytes.down, was.bytes.up);
        it->second.byPeer[was.peer].add(was.bytes.down, was.bytes.up);
    }
    counted_ = std::move(counted);

    // A flow lives while a socket to its peer does; when the last one is gone, a new
    // connection to the same peer starts a new flow from its own bytes.
    std::set<std::pair<std::int32_t, InetSocket::Peer>> live;
    // Peers matter only for processes with closed sockets, as only their byPeer entries are pruned
    // below. The process total in closed.bytes is not touched by this.
    for (const auto& [inode, c] : counted_)
        if (closed_.contains(c.pid)) live.emplace(c.pid, c.peer);
    for (auto& [pid, closed] : closed_)
        std::erase_if(closed.byPeer, [&, pid = pid](const auto& entry) { return !live.contains({pid, entry.first}); });
}

void LinuxTrafficSource::dropEndedProcesses(const std::map<std::int32_t, Counters>& holding) {
    std::erase_if(closed_, [&](const auto& entry) {
        // A process that holds a socket is kept without asking. For the others a missing process
        // or a different start time ends the entry, so a new process under an old id does not
        // inherit its bytes.
        if (holding.contains(entry.first)) return false;
        const auto info = processes_.info(entry.first);
        return !info || info->startTime != entry.second.holder.startTime;
    });
}

TrafficSource::Reading LinuxTrafficSource::read(Tables tables) {
    Reading reading;
    if (!table_.read(sockets_)) {
        // Nothing is known to have closed: the bookkeeping waits for a reading that works.
        if (tables.appBytes) reading.appBytes.emplace();
        if (tables.connections) reading.connections.emplace();
        if (tables.flows) reading.flows.emplace();
        return reading;
    }
    // Has to run before the loop, which finds owners only in owners_.
    rescanIfDue(sockets_);

    std::map<std::int32_t, Counters> holding;  // every process holding a socket; its TCP bytes
    std::unordered_map<std::uint32_t, Counted> counted;
    for (const InetSocket& s : sockets_) {
        if (!canOwn(s)) continue;
        const auto owner = owners_.find(s.inode);
        if (owner == owners_.end()) continue;
        // Creates the entry before the protocol test, so a process with only UDP sockets is listed
        // with zero bytes and counts as alive in dropEndedProcesses().
        Counters& bytes = holding[owner->second];
        if (s.protocol != InetSocket::Protocol::tcp) continue;
        // Bytes sent count once the other side has acknowledged them.
        bytes.add(s.bytesReceived, s.bytesAcked);
        counted.emplace(s.inode, Counted{owner->second, s.peer, {s.bytesReceived, s.bytesAcked}});
    }
    // The closed sockets of this reading are booked first, so that those of processes that have
    // ended are removed again in the next step.
    countClosed(std::move(counted));
    dropEndedProcesses(holding);

    if (tables.appBytes) reading.appBytes = appBytes(holding);
    if (tables.connections) reading.connections = connections(sockets_);
    if (tables.flows) reading.flows = flows();
    return reading;
}

TrafficSource::AppBytes LinuxTrafficSource::appBytes(const std::map<std::int32_t, Counters>& holding) const {
    AppBytes result;
    for (const auto& [pid, bytes] : holding) {
        const auto h = holders_.find(pid);
        result[pid] = {h != holders_.end() ? h->second.name : processName(pid, processes_), bytes.down, bytes.up};
    }
    for (const auto& [pid, closed] : closed_) {
        // A process whose sockets have all closed is not in the result yet and starts at zero. For
        // the others the closed bytes add to the open ones: 300 open and 900 closed give 1200.
        auto [it, added] = result.try_emplace(pid, ProcessTraffic{closed.holder.name, 0, 0});
        it->second.down = saturatingSum(it->second.down, closed.bytes.down);
        it->second.up = saturatingSum(it->second.up, closed.bytes.up);
    }
    return result;
}

TrafficSource::Flows LinuxTrafficSource::flows() const {
    // Open sockets decide which flows exist. Closed bytes are added only where such a flow is
    // found, so they cannot bring an ended one back.
    std::map<std::pair<std::int32_t, InetSocket::Peer>, Counters> byPeer;
    for (const auto& [inode, c] : counted_)
        if (!c.peer.unspecified() && !c.peer.loopback()) byPeer[{c.pid, c.peer}].add(c.bytes.down, c.bytes.up);
    for (const auto& [pid, closed] : closed_)
        for (const auto& [peer, bytes] : closed.byPeer)
            if (const auto it = byPeer.find({pid, peer}); it != byPeer.end()) it->second.add(bytes.down, bytes.up);

    Flows result;
    for (const auto& [key, bytes] : byPeer) {
        const QString ip = key.second.text();
        if (ip.isEmpty()) continue;
        result[flowKey(key.first, ip)] = {key.first, ip, bytes.down, bytes.up};
    }
    return result;
}

TrafficSource::Connections LinuxTrafficSource::connections(const std::vector<InetSocket>& sockets) const {
    Connections result;
    std::set<std::tuple<std::int32_t, InetSocket::Protocol, InetSocket::Peer, std::uint16_t, std::uint8_t>> seen;
    for (const InetSocket& s : sockets) {
        // No peer (listening, unconnected) or this machine itself.
        if (!canOwn(s) || s.peer.unspecified() || s.peerPort == 0 || s.peer.loopback()) continue;
        const auto owner = owners_.find(s.inode);
        if (owner == owners_.end()) continue;
        const bool tcp = s.protocol == InetSocket::Protocol::tcp;
        // UDP has no state to tell connections apart by.
        if (!seen.emplace(owner->second, s.protocol, s.peer, s.peerPort, tcp ? s.state : 0).second) continue;
        const QString ip = s.peer.text();
        if (ip.isEmpty() || !isConnectionPeer(ip)) continue;
        result[owner->second].push_back(
            {ip, s.peerPort, tcp ? QStringLiteral("TCP") : QStringLiteral("UDP"), tcp ? tcpStateText(s.state) : QString()});
    }
    return result;
}

} // namespace tavimo
