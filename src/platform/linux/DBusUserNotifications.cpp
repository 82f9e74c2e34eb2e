/*
 * Shows notices with a blocking Notify call on the session bus and remembers the id the service
 * returned for each identifier, so the next post under that identifier names the notice it
 * replaces.
 */
#include "platform/linux/DBusUserNotifications.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>

namespace tavimo {

void DBusUserNotifications::post(const QString& identifier, const QString& title, const QString& body) {
    // Held across the call, so two posts of one identifier cannot both read the old id; other
    // callers may wait for up to two seconds.
    QMutexLocker lock(&mutex_);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    call << QCoreApplication::applicationName() << shown_.value(identifier, 0u) << QString() << title << body
         << QStringList() << QVariantMap() << qint32(-1);
    // Without a desktop session there is nobody to show it; that is not an error of the caller's.
    const QDBusReply<quint32> reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
    if (reply.isValid()) shown_.insert(identifier, reply.value());
}

UserNotifications& UserNotifications::system() {
    static DBusUserNotifications notifications;
    return notifications;
}

} // namespace tavimo
