#pragma once

#include <cstdint>

namespace tavimo {

// Bytes received and sent: a bucket of the traffic history, and one app's count
// for one server. Known as TrafficHistory::Bucket.
struct TrafficBucket {
    std::int64_t down = 0;
    std::int64_t up = 0;

    bool operator==(const TrafficBucket&) const = default;
};

} // namespace tavimo
