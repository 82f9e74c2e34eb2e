/*
 * Runs the unmount watch against a private bus on which a fake stands in for the UDisks2 service.
 * announceJob sends the signal that a new job appeared, the watch asks each block device the job
 * names for its mount points, and FakeBlockDevices answers. What the watch then passes to its
 * callback is collected and compared. The message types must be registered first, and the watch
 * must be listening before the first signal goes out, since a bus signal is not kept for late
 * subscribers.
 */
#include "platform/linux/UDisks2UnmountWatch.h"
#include "support/PrivateBus.h"
#include "support/WaitUntil.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include <gtest/gtest.h>

using namespace tavimo;

namespace {

using Interfaces = QMap<QString, QVariantMap>;

// The part of UDisks2 the watch talks to: block devices that answer for their mount points.
class FakeBlockDevices final : public QDBusVirtualObject {
public:
    // Keyed by object path; an empty list is a device that is known but not mounted, while a
    // missing key is an unknown object.
    QMap<QString, QList<QByteArray>> mountPoints;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Only the member name is looked at, so a Get for any property is answered with the mount
        // points. Returning false leaves other calls to Qt.
        if (message.member() != QLatin1String("Get")) return false;
        const auto found = mountPoints.constFind(message.path());
        if (found == mountPoints.constEnd()) {
            // The error reply is itself an answer, hence true: the message is dealt with.
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"), message.path()));
            return true;
        }
        // A property Get returns a variant, so the list is wrapped in QDBusVariant rather than
        // sent bare.
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(*found)))));
        return true;
    }
};

void announceJob(QDBusConnection& bus, const QString& operation, const QList<QDBusObjectPath>& objects) {
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/UDisks2"),
                                                     QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                                     QStringLiteral("InterfacesAdded"));
    Interfaces interfaces;
    // The outer map goes from interface name to properties, the shape InterfacesAdded carries
    // after the object path.
    interfaces.insert(QStringLiteral("org.freedesktop.UDisks2.Job"),
                      {{QStringLiteral("Operation"), operation}, {QStringLiteral("Objects"), QVariant::fromValue(objects)}});
    signal << QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/freedesktop/UDisks2/jobs/7")))
           << QVariant::fromValue(interfaces);
    bus.send(signal);
}

} // namespace

TEST(UDisks2UnmountWatch, AnnouncesTheMountPointsOfAnUnmountJob) {
    test::PrivateBus bus;
    if (!bus.up()) GTEST_SKIP() << "no dbus-daemon here";
    // QtDBus can neither send nor read these container types inside a QVariant until they are
    // registered.
    qDBusRegisterMetaType<QList<QByteArray>>();
    qDBusRegisterMetaType<QList<QDBusObjectPath>>();
    qDBusRegisterMetaType<Interfaces>();

    QDBusConnection service = bus.connect(QStringLiteral("udisks"));
    ASSERT_TRUE(service.isConnected());
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.UDisks2")));
    FakeBlockDevices devices;
    // The path has 20 characters; the length of 21 keeps the closing NUL in the array, and the
    // announced name is expected without it.
    devices.mountPoints.insert(QStringLiteral("/org/freedesktop/UDisks2/block_devices/sdb1"),
                               {QByteArray("/media/al/BLUE STICK\0", 21)});
    devices.mountPoints.insert(QStringLiteral("/org/freedesktop/UDisks2/block_devices/sdc1"), {});
    devices.mountPoints.insert(QStringLiteral("/org/freedesktop/UDisks2/block_devices/sdd1"), {QByteArray("/media/al/OTHER")});
    // SubPath lets the one object answer for each device path below this one.
    ASSERT_TRUE(service.registerVirtualObject(QStringLiteral("/org/freedesktop/UDisks2/block_devices"), &devices,
                                              QDBusConnection::SubPath));

    QStringList announced;
    {
        UDisks2UnmountWatch watch(bus.connect(QStringLiteral("watch")));
        watch.watch([&](const QString& volume) { announced << volume; });
        // The match rule travels to the bus first; a round trip makes sure it is in place.
        bus.roundTrip(QStringLiteral("watch"));

        announceJob(service, QStringLiteral("filesystem-mount"),
                    {QDBusObjectPath(QStringLiteral("/org/freedesktop/UDisks2/block_devices/sdd1"))});
        // The device that yields a name comes last, after an unmounted one and an unknown one, so
        // neither an empty list nor an error may stop the rest.
        announceJob(service, QStringLiteral("filesystem-unmount"),
                    {QDBusObjectPath(QStringLiteral("/org/freedesktop/UDisks2/block_devices/sdc1")),
                     QDBusObjectPath(QStringLiteral("/org/freedesktop/UDisks2/block_devices/gone")),
                     QDBusObjectPath(QStringLiteral("/org/freedesktop/UDisks2/block_devices/sdb1"))});
        EXPECT_TRUE(test::waitUntil([&] { return announced.contains(QStringLiteral("/media/al/BLUE STICK")); }));
        // Answers come in the order they were asked for, so a mount job taken for an
        // unmount would have put "/media/al/OTHER" first.
        EXPECT_EQ(announced, QStringList{QStringLiteral("/media/al/BLUE STICK")});
    }
}

TEST(UDisks2UnmountWatch, WithoutABusNothingIsAnnounced) {
    // Nothing listens at this path, so the watch gets a connection that is not connected and must
    // cope with it.
    UDisks2UnmountWatch watch(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("none")));
    bool called = false;
    watch.watch([&](const QString&) { called = true; });
    EXPECT_FALSE(called);
    QDBusConnection::disconnectFromBus(QStringLiteral("none"));
}
