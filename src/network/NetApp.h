#pragma once

#include <QString>

namespace tavimo {

// One app with network use in the monitor's latest sample.
struct NetApp {
    QString id;    // bundle identifier, or "proc:" and the process name; the traffic history's key
    QString name;  // display name
};

} // namespace tavimo
