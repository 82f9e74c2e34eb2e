#pragma once

#include <QString>

namespace tavimo {

// Local notifications shown by the desktop at once.
class UserNotifications {
public:
    virtual ~UserNotifications() = default;

    // Shows a notice; a later one with the same identifier takes its place.
    virtual void post(const QString& identifier, const QString& title, const QString& body) = 0;

    static UserNotifications& system();
};

} // namespace tavimo
