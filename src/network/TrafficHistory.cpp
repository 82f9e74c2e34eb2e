#include "network/TrafficHistory.h"

namespace tavimo {

TrafficHistory::TrafficHistory(QObject* parent) : QObject(parent) {}

TrafficHistory& TrafficHistory::shared() {
    static TrafficHistory* instance = new TrafficHistory;
    return *instance;
}

void TrafficHistory::save(bool) {}

QStringList TrafficHistory::appKeys() const { return {}; }

std::pair<std::uint64_t, std::array<std::uint64_t, 6>> TrafficHistory::uploadStats(const QString&,
                                                                                   const QDateTime&) const {
    return {0, {}};
}

} // namespace tavimo
