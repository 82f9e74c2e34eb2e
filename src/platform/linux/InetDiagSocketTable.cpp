/*
 * Asks the kernel over a netlink socket for its TCP and UDP sockets and turns each reply into an
 * InetSocket. `read` opens the socket, sends four dump requests in turn, one for each pair of
 * family and protocol, and closes it again. The requests share the socket, the receive buffer and
 * a running sequence number, so each dump is read to its end before the next one starts. Results
 * of all four are appended to the same list.
 */
#include "platform/linux/InetDiagSocketTable.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace tavimo {

namespace {

// Turns a state number into its mask bit. In the mask below, bit(12) - 1 is 4095; without 1 (state
// 0) and 64 (state 6) it is 4030, states 1 to 5 and 7 to 11.
constexpr std::uint32_t bit(int state) { return 1u << state; }

// Every TCP state a process can hold a socket in: all but TIME_WAIT (6) and the
// half-open requests (12).
constexpr std::uint32_t heldTCPStates = (bit(12) - 1) & ~bit(0) & ~bit(6);

// Borrows the descriptor and the buffer: both must outlive it, and the caller closes the
// descriptor.
class Dump {
public:
    Dump(int fd, std::vector<char>& buffer) : fd_(fd), buffer_(buffer) {}

    // One family and protocol into `out`; false when the kernel refused or failed.
    bool run(int family, int protocol, std::vector<InetSocket>& out) {
        struct {
            nlmsghdr header;
            inet_diag_req_v2 request;
        } message{};
        message.header.nlmsg_len = sizeof message;
        message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
        message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
        // Replies carry this number back, so the loop below can skip what an earlier, failed dump
        // left queued on the same socket.
        message.header.nlmsg_seq = ++sequence_;
        message.request.sdiag_family = std::uint8_t(family);
        message.request.sdiag_protocol = std::uint8_t(protocol);
        const bool tcp = protocol == IPPROTO_TCP;
        message.request.idiag_states = tcp ? heldTCPStates : ~0u;
        // Extension n is requested by bit n - 1: INET_DIAG_INFO is 2, so the mask is 2.
        message.request.idiag_ext = tcp ? std::uint8_t(1 << (INET_DIAG_INFO - 1)) : 0;

        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        if (sendto(fd_, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0)
            return false;

        // One recv can bring several messages and a dump can span several recvs, so only
        // NLMSG_DONE ends it well. Sockets appended before a failure stay in `out`.
        for (;;) {
            const ssize_t got = recv(fd_, buffer_.data(), buffer_.size(), 0);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            int left = int(got);
            for (auto* h = reinterpret_cast<nlmsghdr*>(buffer_.data()); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
                if (h->nlmsg_seq != sequence_) continue;
                if (h->nlmsg_type == NLMSG_DONE) return true;
                if (h->nlmsg_type == NLMSG_ERROR) return false;
                if (h->nlmsg_type == SOCK_DIAG_BY_FAMILY && h->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg)))
                    out.push_back(socketOf(h, tcp));
            }
        }
    }

private:
    static InetSocket socketOf(const nlmsghdr* h, bool tcp) {
        const auto* m = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
        InetSocket s;
        s.protocol = tcp ? InetSocket::Protocol::tcp : InetSocket::Protocol::udp;
        s.peer = InetSocket::Peer::fromBytes(m->idiag_family == AF_INET6, m->id.idiag_dst);
        s.peerPort = ntohs(m->id.idiag_dport);
        s.state = m->idiag_state;
        s.inode = m->idiag_inode;
        s.uid = m->idiag_uid;
        if (!tcp) return s;
        // Cannot go negative, since `run` has checked that the message holds the fixed part.
        int left = int(h->nlmsg_len - NLMSG_LENGTH(sizeof *m));
        for (auto* a = reinterpret_cast<const rtattr*>(m + 1); RTA_OK(a, left); a = RTA_NEXT(a, left)) {
            if (a->rta_type != INET_DIAG_INFO) continue;
            // Older kernels send a shorter tcp_info without the byte counts.
            if (RTA_PAYLOAD(a) < offsetof(tcp_info, tcpi_bytes_received) + sizeof(std::uint64_t)) break;
            const auto* info = static_cast<const char*>(RTA_DATA(a));
            // Copied bytewise because attributes are aligned to 4 bytes only, too little for a
            // 64-bit read.
            std::memcpy(&s.bytesAcked, info + offsetof(tcp_info, tcpi_bytes_acked), sizeof s.bytesAcked);
            std::memcpy(&s.bytesReceived, info + offsetof(tcp_info, tcpi_bytes_received), sizeof s.bytesReceived);
            break;
        }
        return s;
    }

    int fd_;
    std::vector<char>& buffer_;
    std::uint32_t sequence_ = 0;
};

} // namespace

// The kernel hands a dump over in parts of at most 32 KiB.
InetDiagSocketTable::InetDiagSocketTable() : buffer_(32 * 1024) {}

bool InetDiagSocketTable::read(std::vector<InetSocket>& sockets) {
    sockets.clear();
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0) return false;
    Dump dump(fd, buffer_);
    // True once one dump succeeds. `run` stands before `|| any`, as the other order would skip the
    // remaining dumps after the first success.
    bool any = false;
    // A family the kernel lacks (IPv6 turned off) leaves out only its own sockets.
    for (const int family : {AF_INET, AF_INET6})
        for (const int protocol : {IPPROTO_TCP, IPPROTO_UDP}) any = dump.run(family, protocol, sockets) || any;
    close(fd);
    return any;
}

} // namespace tavimo
