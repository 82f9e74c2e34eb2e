#pragma once

#include <QStringList>

namespace tavimo {

// The mounted volumes that may carry files between the user's machines (sticks,
// external and network disks), in the order they are searched. One fresh read per
// call; blocks briefly, any thread.
class PeerVolumes {
public:
    virtual ~PeerVolumes() = default;

    // Their mount points.
    virtual QStringList mountPoints() const = 0;

    static PeerVolumes& system();
};

} // namespace tavimo
