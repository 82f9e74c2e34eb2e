#pragma once

#include "platform/UserNotifications.h"

#include <QHash>
#include <QMutex>

namespace tavimo {

// The desktop's notification service (org.freedesktop.Notifications) on the session bus.
class DBusUserNotifications final : public UserNotifications {
public:
    void post(const QString& identifier, const QString& title, const QString& body) override;

private:
    QMutex mutex_;
    QHash<QString, quint32> shown_;  // identifier → the service's id, so a repeat replaces it
};

} // namespace tavimo
