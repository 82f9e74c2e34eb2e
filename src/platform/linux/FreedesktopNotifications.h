#pragma once

#include "platform/LocalNotifications.h"

#include <QDBusMessage>
#include <QHash>
#include <QObject>

namespace tavimo {

// Notices through the desktop's notification service (org.freedesktop.Notifications
// on the session bus). Main thread only.
class FreedesktopNotifications final : public QObject, public LocalNotifications {
    Q_OBJECT
public:
    explicit FreedesktopNotifications(QObject* parent = nullptr);

    void post(const QString& identifier, const QString& title, const QString& body, NoticeSound sound) override;

    // The Notify call for one notice; `replaces` is the service's id of the notice it replaces, 0 for none.
    static QDBusMessage notifyCall(const QString& appName, uint replaces, const QString& title, const QString& body,
                                   NoticeSound sound);

private:
    // The service's id of the last notice posted under each identifier.
    QHash<QString, uint> ids_;
};

} // namespace tavimo
