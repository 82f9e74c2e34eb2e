/*
 * Converts a socket's remote address between raw bytes, text and one stored form. fromText()
 * builds its result through fromBytes(), so both ways in give the same value for the same address.
 */
#include "platform/linux/SocketTable.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace tavimo {

bool InetSocket::Peer::unspecified() const {
    for (const std::uint8_t b : bytes)
        if (b != 0) return false;
    return true;
}

bool InetSocket::Peer::loopback() const {
    if (!ipv6) return bytes[0] == 127;
    static constexpr std::array<std::uint8_t, 16> one = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    return bytes == one;
}

QString InetSocket::Peer::text() const {
    char buffer[INET6_ADDRSTRLEN] = {};
    if (!inet_ntop(ipv6 ? AF_INET6 : AF_INET, bytes.data(), buffer, sizeof buffer)) return QString();
    return QString::fromLatin1(buffer);
}

std::optional<InetSocket::Peer> InetSocket::Peer::fromText(const QString& text) {
    const QByteArray latin = text.toLatin1();
    std::uint8_t bytes[16] = {};
    if (inet_pton(AF_INET, latin.constData(), bytes) == 1) return fromBytes(false, bytes);
    if (inet_pton(AF_INET6, latin.constData(), bytes) == 1) return fromBytes(true, bytes);
    return std::nullopt;
}

InetSocket::Peer InetSocket::Peer::fromBytes(bool ipv6, const void* address) {
    Peer peer;
    peer.ipv6 = ipv6;
    std::memcpy(peer.bytes.data(), address, ipv6 ? 16 : 4);
    static constexpr std::uint8_t mappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (ipv6 && std::memcmp(peer.bytes.data(), mappedPrefix, sizeof mappedPrefix) == 0) {
        peer.ipv6 = false;
        std::memmove(peer.bytes.data(), peer.bytes.data() + 12, 4);
        std::memset(peer.bytes.data() + 4, 0, 12);
    }
    return peer;
}

} // namespace tavimo
