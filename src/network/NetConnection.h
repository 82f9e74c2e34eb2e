#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace tavimo {

// One open connection of one process.
struct NetConnection {
    QString remoteIP;  // IPv4 or IPv6, without brackets
    std::int64_t port = 0;
    QString proto;  // as the connection sampler reports it ("TCP", "UDP")
    QString state;  // TCP state text; empty when there is none
    // Reverse-DNS name of `remoteIP`; absent from the sampler, filled in for the app list.
    std::optional<QString> host;

    // "TCP 192.0.2.7:443": protocol, a blank, the address without brackets, ":", the port.
    QString id() const;

    bool operator==(const NetConnection&) const = default;
};

std::size_t qHash(const NetConnection& connection, std::size_t seed = 0) noexcept;

} // namespace tavimo
