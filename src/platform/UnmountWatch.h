#pragma once

#include <QString>
#include <functional>

namespace tavimo {

// Announcements that a volume is about to be unmounted.
class UnmountWatch {
public:
    virtual ~UnmountWatch() = default;

    // Calls `willUnmount` on the main thread with the root of each volume the system
    // is about to unmount, for the rest of the run. Where the system announces nothing,
    // it is never called.
    virtual void watch(std::function<void(const QString& volume)> willUnmount) = 0;

    static UnmountWatch& system();
};

} // namespace tavimo
