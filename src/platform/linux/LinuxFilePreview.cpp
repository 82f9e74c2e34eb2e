#include "platform/linux/LinuxFilePreview.h"

#include "platform/PathBytes.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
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

void LinuxFilePreview::show(const QString& path) {
    if (sessionHasPreviewer()) {
        QDBusMessage call = QDBusMessage::createMethodCall(kPreviewer, QStringLiteral("/org/gnome/NautilusPreviewer"),
                                                           kPreviewer, QStringLiteral("ShowFile"));
        // No parent window; an item already shown stays shown.
        call << fileUrl(path).toString(QUrl::FullyEncoded) << 0 << false;
        QDBusConnection::sessionBus().call(call, QDBus::NoBlock);
        return;
    }
    opener_.show(path);
}

FilePreview& FilePreview::system() {
    static LinuxFilePreview preview;
    return preview;
}

} // namespace tavimo
