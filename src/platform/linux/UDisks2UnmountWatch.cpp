/*
 * Turns UDisks2 job signals into calls of one stored callback, made once per mount point. The
 * subscription to InterfacesAdded reports new objects; an unmount job among them names block
 * objects, and the mount points of each are fetched by an asynchronous property read whose answer
 * leads to the callback. The callback sits in a member, so a later call of watch replaces it for
 * answers still on their way too.
 */
#include "platform/linux/UDisks2UnmountWatch.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QFile>

namespace tavimo {

namespace {

const QString service = QStringLiteral("org.freedesktop.UDisks2");
const QString jobInterface = QStringLiteral("org.freedesktop.UDisks2.Job");

// A container nested in a variant arrives still marshalled, as a QDBusArgument, and has to be
// streamed out; a value that already has the list type is taken directly.
QList<QDBusObjectPath> objectPaths(const QVariant& value) {
    QList<QDBusObjectPath> paths;
    if (value.canConvert<QDBusArgument>()) value.value<QDBusArgument>() >> paths;
    else paths = value.value<QList<QDBusObjectPath>>();
    return paths;
}

// Mount points travel as NUL-terminated byte arrays.
QList<QByteArray> byteArrays(const QVariant& value) {
    QList<QByteArray> arrays;
    if (value.canConvert<QDBusArgument>()) value.value<QDBusArgument>() >> arrays;
    else arrays = value.value<QList<QByteArray>>();
    return arrays;
}

} // namespace

UDisks2UnmountWatch::UDisks2UnmountWatch(const QDBusConnection& bus, QObject* parent) : QObject(parent), bus_(bus) {}

void UDisks2UnmountWatch::watch(std::function<void(const QString& volume)> willUnmount) {
    willUnmount_ = std::move(willUnmount);
    if (!bus_.isConnected()) return;
    bus_.connect(service, QStringLiteral("/org/freedesktop/UDisks2"), QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                 QStringLiteral("InterfacesAdded"), this, SLOT(interfacesAdded(QDBusMessage)));
}

void UDisks2UnmountWatch::interfacesAdded(const QDBusMessage& message) {
    const QList<QVariant> args = message.arguments();
    // The signal's first argument is the path of the new object, the second its interfaces with
    // their properties.
    if (args.size() < 2 || !args[1].canConvert<QDBusArgument>()) return;
    QMap<QString, QVariantMap> interfaces;
    args[1].value<QDBusArgument>() >> interfaces;
    const auto job = interfaces.constFind(jobInterface);
    if (job == interfaces.constEnd()) return;
    if (job->value(QStringLiteral("Operation")).toString() != QLatin1String("filesystem-unmount")) return;
    for (const QDBusObjectPath& block : objectPaths(job->value(QStringLiteral("Objects"))))
        announceMountPoints(block.path());
}

void UDisks2UnmountWatch::announceMountPoints(const QString& blockObject) {
    QDBusMessage get = QDBusMessage::createMethodCall(service, blockObject, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.UDisks2.Filesystem") << QStringLiteral("MountPoints");
    // Asked without blocking: the unmount goes on while the answer travels.
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(get, 2000), this);
    // With this object as context and as the watcher's parent, no answer runs the lambda after its
    // destruction.
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        // A block object without a file system answers with an error, as does a call that times
        // out after 2 seconds: nothing is announced.
        if (reply.isError() || !willUnmount_) return;
        for (QByteArray point : byteArrays(reply.value().variant())) {
            // The closing NUL would otherwise become part of the path: the bytes "/mnt/a\0" are
            // handed on as "/mnt/a".
            if (point.endsWith('\0')) point.chop(1);
            if (!point.isEmpty()) willUnmount_(QFile::decodeName(point));
        }
    });
}

UnmountWatch& UnmountWatch::system() {
    static UDisks2UnmountWatch watch(QDBusConnection::systemBus());
    return watch;
}

} // namespace tavimo
