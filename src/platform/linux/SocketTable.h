#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavimo {

// One TCP or UDP socket of the machine, as the kernel's socket table reports it.
struct InetSocket {
    enum class Protocol : std::uint8_t { tcp, udp };
    // The remote end; an IPv4 address carried in IPv6 (::ffff:a.b.c.d) is stored as IPv4.
    struct Peer {
        bool ipv6 = false;
        std::array<std::uint8_t, 16> bytes{};  // IPv4 in the first four
        auto operator<=>(const Peer&) const = default;

        bool unspecified() const;
        // 127.0.0.0/8 or ::1: this machine itself.
        bool loopback() const;
        // "192.0.2.7", "2001:db8::1".
        QString text() const;
        // Parses dotted IPv4 or IPv6 text; none when it is neither.
        static std::optional<Peer> fromText(const QString& text);
        // From the kernel's 4 (IPv4) or 16 (IPv6) bytes in network order.
        static Peer fromBytes(bool ipv6, const void* address);
    };

    Protocol protocol = Protocol::tcp;
    Peer peer;
    std::uint16_t peerPort = 0;
    std::uint8_t state = 0;  // the kernel's TCP state number (1 = established, 10 = listen …)
    std::uint32_t inode = 0;  // 0 once no process holds the socket
    std::uint32_t uid = 0;    // of the socket's creator
    // TCP only: bytes received, and bytes sent that the peer acknowledged.
    std::uint64_t bytesReceived = 0;
    std::uint64_t bytesAcked = 0;
};

// The machine's TCP and UDP sockets over IPv4 and IPv6.
class SocketTable {
public:
    virtual ~SocketTable() = default;
    // One read of the whole table into `sockets` (its room is reused); false when the
    // kernel cannot be asked.
    virtual bool read(std::vector<InetSocket>& sockets) = 0;
};

} // namespace tavimo
