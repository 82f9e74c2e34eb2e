#pragma once

#include "network/NetConnection.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace tavimo {

// One app's network use, as the app list shows it. Every merge builds these anew.
struct NetApp {
    // The owning app's identifier (its desktop-file id here, its bundle identifier on
    // macOS), or "proc:" and the process name when no app owns the processes; also
    // the traffic history's key.
    QString id;
    QString name;
    std::int32_t pid = 0;  // of the owning app, or of the process
    double downPerSec = 0;  // bytes per second since the previous sample, over the app's processes
    double upPerSec = 0;
    std::int64_t totalDown = 0;  // bytes since the monitor started
    std::int64_t totalUp = 0;
    std::vector<NetConnection> connections;  // host names filled in, in connection order
    bool isNew = false;  // first seen online less than 600 s ago

    bool operator==(const NetApp&) const = default;
};

} // namespace tavimo
