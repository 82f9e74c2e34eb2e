/*
 * Brings readings of a TrafficSource into the shapes the monitor works with, and finds the desktop
 * app behind a process. Each read function asks the source for one kind of data and treats a
 * missing reading as an empty one. The owner found for a process gives the id under which the
 * merge adds up its traffic and connections.
 */
#include "network/NetworkMonitor.h"

namespace tavimo {

NetworkMonitor::AppBytes NetworkMonitor::readAppBytes(TrafficSource& source) {
    return source.read({.appBytes = true}).appBytes.value_or(AppBytes());
}

NetworkMonitor::Connections NetworkMonitor::readConnections(TrafficSource& source) {
    return connectionsOf(source.read({.connections = true}).connections.value_or(TrafficSource::Connections()));
}

NetworkMonitor::Connections NetworkMonitor::connectionsOf(const TrafficSource::Connections& sockets) {
    Connections result;
    for (const auto& [pid, list] : sockets) {
        std::vector<NetConnection>& connections = result[pid];
        connections.reserve(list.size());
        // The host is left empty here; merge fills it in when it builds the app list.
        for (const SocketConnection& c : list) connections.push_back({c.remoteIP, c.port, c.proto, c.state, std::nullopt});
    }
    return result;
}

NetworkMonitor::Flows NetworkMonitor::readFlows(TrafficSource& source) {
    return source.read({.flows = true}).flows.value_or(Flows());
}

NetworkMonitor::OwningApp NetworkMonitor::owningApp(PID pid, const QString& processName,
                                                    const ProcessSource& processes, const AppLookup& desktop) {
    // The process and at most five ancestors; pid 1 (init) and missing parents end the walk.
    PID current = pid;
    for (int looked = 0; looked < 6 && current > 1; ++looked) {
        if (const std::optional<DesktopApp> app = desktop.app(current); app && app->regular) {
            const QString id = app->bundleIdentifier.value_or(app->localizedName.value_or(processName));
            return {id, app->localizedName.value_or(processName), current};
        }
        const std::optional<ProcessInfo> info = processes.info(current);
        current = info ? info->parentPID : 0;
    }
    // No desktop app was found on the way up. The prefix sets such ids apart, and processes of the
    // same name share one: two "curl" processes both become "proc:curl".
    return {QStringLiteral("proc:") + processName, processName, pid};
}

} // namespace tavimo
