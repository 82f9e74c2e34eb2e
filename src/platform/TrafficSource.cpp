/*
 * Builds flow-table keys and sorts peer addresses by their text alone, without parsing them.
 */
#include "platform/TrafficSource.h"

namespace tavimo {

// Process 42 with peer ::1 gives "42 ::1".
QString TrafficSource::flowKey(std::int32_t pid, const QString& ip) {
    return QString::number(pid) + u' ' + ip;
}

bool isLoopbackPeer(const QString& address) {
    return address.startsWith(QLatin1String("127.")) || address == QLatin1String("::1");
}

bool isConnectionPeer(const QString& address) {
    return !isLoopbackPeer(address) && !address.startsWith(QLatin1String("fe80"));
}

} // namespace tavimo
