#pragma once

#include "network/NetApp.h"

#include <QDateTime>
#include <QStringList>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace tavimo {

// What the upload alerts read of the network subsystem: the apps its traffic history
// knows, their upload figures, and the apps of the monitor's latest sample.
class UploadHistory {
public:
    // Bytes uploaded in the 24 hours before the hour of a date, and on each of the six days before.
    using Figures = std::pair<std::uint64_t, std::array<std::uint64_t, 6>>;

    virtual ~UploadHistory() = default;

    // App keys of the traffic history, without the whole machine.
    virtual QStringList appKeys() const = 0;
    virtual Figures uploadStats(const QString& key, const QDateTime& now) const = 0;
    // The apps with network use in the monitor's latest sample.
    virtual const std::vector<NetApp>& apps() const = 0;

    // The app's own traffic history and network monitor.
    static UploadHistory& system();
};

} // namespace tavimo
