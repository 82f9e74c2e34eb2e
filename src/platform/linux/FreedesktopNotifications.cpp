#include "platform/linux/FreedesktopNotifications.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace tavimo {

FreedesktopNotifications::FreedesktopNotifications(QObject* parent) : QObject(parent) {}

QDBusMessage FreedesktopNotifications::notifyCall(const QString& appName, uint replaces, const QString& title,
                                                  const QString& body, NoticeSound sound) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // The sound theme's event for a new message is what desktops play for a notice.
    const QVariantMap hints = sound == NoticeSound::standard
                                  ? QVariantMap{{QStringLiteral("sound-name"), QStringLiteral("message-new-instant")}}
                                  : QVariantMap{{QStringLiteral("suppress-sound"), true}};
    // Arguments: app name, replaced id, icon, summary, body, actions, hints, time-out (-1: the desktop's own).
    call << appName << replaces << QString() << title << body << QStringList() << hints << -1;
    return call;
}

void FreedesktopNotifications::post(const QString& identifier, const QString& title, const QString& body,
                                    NoticeSound sound) {
    const QDBusMessage call =
        notifyCall(QCoreApplication::applicationName(), ids_.value(identifier), title, body, sound);
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, identifier](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<uint> reply = *w;
        if (!reply.isError()) ids_.insert(identifier, reply.value());
        w->deleteLater();
    });
}

LocalNotifications& LocalNotifications::system() {
    static FreedesktopNotifications notifications;
    return notifications;
}

} // namespace tavimo
