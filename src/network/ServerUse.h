#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <set>

namespace tavimo {

// One remote address that one app has used: the app's server history.
struct ServerUse {
    QString ip;
    QString proto;  // of the connection that brought the address in; kept afterwards
    std::set<std::int64_t> ports;  // every remote port seen for this app and address
    QDateTime firstSeen;
    QDateTime lastSeen;  // the last connection sample that showed it

    bool operator==(const ServerUse&) const = default;
};

} // namespace tavimo
