/*
 * Asks the desktop's file manager over the session bus to show the given paths, and opens the
 * first path's folder instead when the bus is not connected or the call comes back with an error.
 * The reply is handled after reveal() has returned.
 */
#include "platform/linux/FreedesktopFileReveal.h"

#include "platform/DefaultApp.h"
#include "platform/PathBytes.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QUrl>

namespace tavimo {

namespace {

void openFolderOf(const QString& path, std::function<void()> failed) {
    openWithDefaultApp(fileUrl(QFileInfo(path).path()), std::move(failed));
}

} // namespace

void FreedesktopFileReveal::reveal(const QStringList& paths, std::function<void()> failed) {
    if (paths.isEmpty()) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolderOf(paths.front(), std::move(failed));
        return;
    }
    QStringList uris;
    uris.reserve(paths.size());
    for (const QString& p : paths) uris << fileUrl(p).toString(QUrl::FullyEncoded);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // The second argument is the startup id, left empty.
    call << uris << QString();
    // Asked without waiting, so a slow or missing file manager never holds the view.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    // Copied into the lambda, because paths may be gone when the reply arrives.
    const QString first = paths.front();
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [first, failed](QDBusPendingCallWatcher* w) {
        if (w->isError()) openFolderOf(first, failed);
        // The watcher has no parent and so must delete itself, but only later, since its own
        // signal is still running.
        w->deleteLater();
    });
}

FileReveal& FileReveal::system() {
    static FreedesktopFileReveal reveal;
    return reveal;
}

} // namespace tavimo
