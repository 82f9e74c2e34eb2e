#include "network/NetworkMonitor.h"

namespace tavimo {

NetworkMonitor::AppBytes NetworkMonitor::readAppBytes(TrafficSource& source) {
    return source.read({.appBytes = true}).appBytes.value_or(AppBytes());
}

NetworkMonitor::Connections NetworkMonitor::readConnections(TrafficSource& source) {
    Connections result;
    const auto read = source.read({.connections = true}).connections;
    if (!read) return result;
    for (const auto& [pid, list] : *read) {
        std::vector<NetConnection>& connections = result[pid];
        connections.reserve(list.size());
        for (const SocketConnection& c : list) connections.push_back({c.remoteIP, c.port, c.proto, c.state, std::nullopt});
    }
    return result;
}

NetworkMonitor::Flows NetworkMonitor::readFlows(TrafficSource& source) {
    return source.read({.flows = true}).flows.value_or(Flows());
}

} // namespace tavimo
