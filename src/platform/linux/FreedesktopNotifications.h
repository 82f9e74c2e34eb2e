#pragma once

#include "platform/LocalNotifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QObject>

namespace tavimo {

// Notices through the desktop's notification service (org.freedesktop.Notifications
// on the session bus), else through the fallback. Main thread only.
class FreedesktopNotifications final : public QObject, public LocalNotifications {
    Q_OBJECT
public:
    explicit FreedesktopNotifications(QObject* parent = nullptr);
    // Notices through the service on `bus`.
    explicit FreedesktopNotifications(const QDBusConnection& bus, QObject* parent = nullptr);

    // Takes each notice the service did not answer for (no bus, no service, an error reply).
    void setFallback(Fallback fallback) { fallback_ = std::move(fallback); }

    void post(const QString& identifier, const QString& title, const QString& body, NoticeSound sound) override;

    // The Notify call for one notice; `replaces` is the service's id of the notice it replaces, 0 for none.
    static QDBusMessage notifyCall(const QString& appName, uint replaces, const QString& title, const QString& body,
                                   NoticeSound sound);

private:
    void showElsewhere(const QString& identifier, const QString& title, const QString& body);

    QDBusConnection bus_;
    Fallback fallback_;
    // The service's id of the last notice posted under each identifier.
    QHash<QString, uint> ids_;
};

} // namespace tavimo
