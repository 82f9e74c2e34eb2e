#pragma once

#include "network/TrafficBucket.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <array>
#include <cstdint>
#include <utility>

namespace tavimo {

// Per-app traffic by minute and hour. Recording is not built yet: the history
// holds no buckets, so there is nothing to save and every figure is 0.
class TrafficHistory : public QObject {
    Q_OBJECT
public:
    using Bucket = TrafficBucket;

    explicit TrafficHistory(QObject* parent = nullptr);

    static TrafficHistory& shared();

    // Writes the buckets to "traffic.json"; with `sync` before returning.
    void save(bool sync);
    // App keys of the hour buckets, without "*" (the whole Mac).
    QStringList appKeys() const;
    // Bytes uploaded in the 24 hours before the hour of `now`, and in each of the six days before those.
    std::pair<std::uint64_t, std::array<std::uint64_t, 6>> uploadStats(const QString& key, const QDateTime& now) const;
};

} // namespace tavimo
