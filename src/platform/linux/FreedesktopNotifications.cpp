#include "platform/linux/FreedesktopNotifications.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace tavimo {

FreedesktopNotifications::FreedesktopNotifications(QObject* parent)
    : FreedesktopNotifications(QDBusConnection::sessionBus(), parent) {}

FreedesktopNotifications::FreedesktopNotifications(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), bus_(bus) {}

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
    // No session bus at all: a call would never report back.
    if (!bus_.isConnected()) {
        showElsewhere(identifier, title, body);
        return;
    }
    const QDBusMessage call =
        notifyCall(QCoreApplication::applicationName(), ids_.value(identifier), title, body, sound);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, identifier, title, body](QDBusPendingCallWatcher* w) {
                const QDBusPendingReply<uint> reply = *w;
                w->deleteLater();
                if (reply.isError()) showElsewhere(identifier, title, body);
                else ids_.insert(identifier, reply.value());
            });
}

void FreedesktopNotifications::showElsewhere(const QString& identifier, const QString& title, const QString& body) {
    // No notification service took it (none runs, or it refused): the service shows nothing to replace.
    ids_.remove(identifier);
    if (fallback_) fallback_(title, body);
}

namespace {

FreedesktopNotifications& systemNotifications() {
    static FreedesktopNotifications notifications;
    return notifications;
}

} // namespace

LocalNotifications& LocalNotifications::system() { return systemNotifications(); }

void LocalNotifications::setSystemFallback(Fallback fallback) { systemNotifications().setFallback(std::move(fallback)); }

} // namespace tavimo
