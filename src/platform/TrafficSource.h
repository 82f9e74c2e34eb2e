#pragma once

#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace tavimo {

// One process's running byte counts.
struct ProcessTraffic {
    QString name;
    std::uint64_t down = 0;  // bytes received
    std::uint64_t up = 0;    // bytes sent
    bool operator==(const ProcessTraffic&) const = default;
};

// One process's traffic with one remote address.
struct FlowTraffic {
    std::int32_t pid = 0;
    QString ip;
    std::uint64_t down = 0;
    std::uint64_t up = 0;
    bool operator==(const FlowTraffic&) const = default;
};

// One open connection to a peer, as the connection tool spells it.
struct SocketConnection {
    QString remoteIP;  // without brackets
    std::int64_t port = 0;
    QString proto;  // "TCP", "UDP"
    QString state;  // TCP state ("ESTABLISHED" …); empty for other protocols
    bool operator==(const SocketConnection&) const = default;
};

// Which processes move how many bytes, and which connections they hold.
class TrafficSource {
public:
    using AppBytes = std::map<std::int32_t, ProcessTraffic>;
    using Connections = std::map<std::int32_t, std::vector<SocketConnection>>;
    // Keyed by the process id in decimal, a blank and the remote address.
    using Flows = std::map<QString, FlowTraffic>;

    struct Tables {
        bool appBytes = false;
        bool connections = false;
        bool flows = false;
    };
    // The tables asked for are present (empty when nothing could be read); the others absent.
    struct Reading {
        std::optional<AppBytes> appBytes;
        std::optional<Connections> connections;
        std::optional<Flows> flows;
    };

    virtual ~TrafficSource() = default;

    // One reading of the tables asked for. Blocks while the system is asked; call it
    // off the main thread, one caller at a time.
    virtual Reading read(Tables tables) = 0;
    // The processes whose connections only the administrator may see, as the user
    // knows them ("other users' processes"); empty where the app sees every process's.
    virtual QString hiddenProcesses() const = 0;

    static TrafficSource& system();

    static QString flowKey(std::int32_t pid, const QString& ip);
};

// The peers the samplers leave out. A flow's peer may be anything but this machine
// itself ("127." and "::1"); a connection's peer is neither that nor link-local ("fe80").
bool isLoopbackPeer(const QString& address);
bool isConnectionPeer(const QString& address);

} // namespace tavimo
