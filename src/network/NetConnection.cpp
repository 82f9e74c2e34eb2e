#include "network/NetConnection.h"

#include <QHashFunctions>

namespace tavimo {

QString NetConnection::id() const {
    return proto + u' ' + remoteIP + u':' + QString::number(port);
}

std::size_t qHash(const NetConnection& c, std::size_t seed) noexcept {
    // Absent and present-but-empty hosts differ, as they do for equality.
    return qHashMulti(seed, c.remoteIP, qint64(c.port), c.proto, c.state, c.host.has_value(), c.host.value_or(QString()));
}

} // namespace tavimo
