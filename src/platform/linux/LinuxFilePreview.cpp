#include "platform/linux/LinuxFilePreview.h"

#include "platform/PathBytes.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QUrl>

namespace tavimo {

namespace {

const QString kPreviewer = QStringLiteral("org.gnome.NautilusPreviewer");

bool sessionHasPreviewer() {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (!bus) return false;
    if (bus->isServiceRegistered(kPreviewer)) return true;
    const QStringList activatable = bus->activatableServiceNames().value();
    return activatable.contains(kPreviewer);
}

} // namespace

LinuxFilePreview::LinuxFilePreview()
    // The file's URL rather than its path: a tool's arguments are passed as UTF-8
    // text, which a name that is not UTF-8 would not survive.
    : opener_([](const QString& path) {
          return ToolLine{QStringLiteral("xdg-open"), {fileUrl(path).toString(QUrl::FullyEncoded)}};
      }) {}

void LinuxFilePreview::show(const QString& path, std::function<void()> failed) {
    if (sessionHasPreviewer()) {
        QDBusMessage call = QDBusMessage::createMethodCall(kPreviewer, QStringLiteral("/org/gnome/NautilusPreviewer"),
                                                           kPreviewer, QStringLiteral("ShowFile"));
        // No parent window; an item already shown stays shown.
        call << fileUrl(path).toString(QUrl::FullyEncoded) << 0 << false;
        // Asked without waiting; a previewer that refuses hands the item to its own app.
        auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [this, path, failed](QDBusPendingCallWatcher* w) {
            if (w->isError()) opener_.show(path, failed);
            w->deleteLater();
        });
        return;
    }
    opener_.show(path, std::move(failed));
}

FilePreview& FilePreview::system() {
    static LinuxFilePreview preview;
    return preview;
}

} // namespace tavimo
