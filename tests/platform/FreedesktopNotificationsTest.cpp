/*
 * Checks how notices reach the desktop's notification service over D-Bus and when they go to a
 * fallback instead. The first tests inspect the Notify message without sending it. The later ones
 * post through a real connection: a private bus with a fake service that records calls and hands
 * out ids, then an address where no bus listens. Posting is asynchronous, so each step waits for
 * its effect before the next one changes the state of the service.
 */
#include "platform/linux/FreedesktopNotifications.h"
#include "support/PrivateBus.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <QDBusArgument>
#include <QDBusVirtualObject>
#include <gtest/gtest.h>

using namespace tavimo;

TEST(FreedesktopNotifications, NotifyCallShowsAtOnceWithoutSound) {
    const QDBusMessage call = FreedesktopNotifications::notifyCall(QStringLiteral("Tavimo+"), 7, QStringLiteral("Title"),
                                                                   QStringLiteral("Body."), NoticeSound::none);
    EXPECT_EQ(call.service(), "org.freedesktop.Notifications");
    EXPECT_EQ(call.path(), "/org/freedesktop/Notifications");
    EXPECT_EQ(call.member(), "Notify");
    const QList<QVariant> args = call.arguments();
    // The positions follow the Notify signature: application name, replaced id, icon, title, body,
    // actions, hints, timeout.
    ASSERT_EQ(args.size(), 8);
    EXPECT_EQ(args[0].toString(), "Tavimo+");
    // D-Bus matches calls by exact argument types, so a signed int here would give the message
    // another signature even with the same value.
    EXPECT_EQ(args[1].metaType(), QMetaType::fromType<uint>()) << "the replaced id is an unsigned 32-bit number";
    EXPECT_EQ(args[1].toUInt(), 7u);
    EXPECT_EQ(args[3].toString(), "Title");
    EXPECT_EQ(args[4].toString(), "Body.");
    EXPECT_EQ(args[6].toMap().value("suppress-sound"), QVariant(true));
    // A timeout of -1 leaves it to the notification server when the notice expires.
    EXPECT_EQ(args[7].toInt(), -1);
    EXPECT_EQ(args[7].metaType(), QMetaType::fromType<int>());
}

TEST(FreedesktopNotifications, NotifyCallWithTheUsualSoundAsksForTheThemesMessageSound) {
    const QDBusMessage call = FreedesktopNotifications::notifyCall(QStringLiteral("Tavimo+"), 0, QStringLiteral("Title"),
                                                                   QStringLiteral("Body."), NoticeSound::standard);
    // value(6) gives an invalid variant when the list is too short, hence an empty map; the
    // sound-name check below would then fail.
    const QVariantMap hints = call.arguments().value(6).toMap();
    EXPECT_FALSE(hints.contains("suppress-sound"));
    EXPECT_EQ(hints.value("sound-name").toString(), "message-new-instant");
}

namespace {

// The desktop's notification service: keeps each Notify call and answers with a fresh id.
class FakeNotifyService final : public QDBusVirtualObject {
public:
    QList<QList<QVariant>> calls;
    uint lastId = 40;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Returning false tells Qt that the message was not handled here.
        if (message.member() != QLatin1String("Notify")) return false;
        calls << message.arguments();
        // The counter is raised before it is sent, so the first reply carries 41. The variant must
        // hold a uint, the type Notify returns.
        connection.send(message.createReply(QVariant::fromValue(++lastId)));
        return true;
    }
};

struct Shown {
    QString title;
    QString body;
    bool operator==(const Shown&) const = default;
};

} // namespace

TEST(FreedesktopNotifications, ANoticeTheServiceDoesNotTakeGoesToTheFallback) {
    test::PrivateBus bus;
    if (!bus.up()) GTEST_SKIP() << "dbus-daemon could not be started";
    // Service and client use separate connections, so the calls really travel over the bus.
    QDBusConnection serviceSide = bus.connect(QStringLiteral("notify-service"));
    ASSERT_TRUE(serviceSide.isConnected());
    FakeNotifyService service;
    ASSERT_TRUE(serviceSide.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &service));
    ASSERT_TRUE(serviceSide.registerService(QStringLiteral("org.freedesktop.Notifications")));

    FreedesktopNotifications notices(bus.connect(QStringLiteral("notify-client")));
    QList<Shown> fallback;
    notices.setFallback([&](const QString& title, const QString& body) { fallback << Shown{title, body}; });

    // The service shows it.
    notices.post(QStringLiteral("net-a"), QStringLiteral("App A is online"), QStringLiteral("First."), NoticeSound::none);
    ASSERT_TRUE(test::waitUntil([&] { return service.calls.size() == 1; }));
    EXPECT_EQ(service.calls[0].value(3).toString(), "App A is online");

    // The service gone: the notice goes to the fallback. Replies come back in order, so
    // the first notice's answer was handled before this one's failure.
    ASSERT_TRUE(serviceSide.unregisterService(QStringLiteral("org.freedesktop.Notifications")));
    // Nobody owns the service name now, so the call fails and its title and body must come out of
    // the fallback.
    notices.post(QStringLiteral("net-b"), QStringLiteral("App B is online"), QStringLiteral("Second."), NoticeSound::none);
    ASSERT_TRUE(test::waitUntil([&] { return !fallback.isEmpty(); }));
    EXPECT_EQ(fallback, (QList<Shown>{{"App B is online", "Second."}})) << "the first notice was shown by the service";
    EXPECT_EQ(service.calls.size(), 1);

    // Back again: a notice under the first one's identifier replaces what the service showed.
    ASSERT_TRUE(serviceSide.registerService(QStringLiteral("org.freedesktop.Notifications")));
    notices.post(QStringLiteral("net-a"), QStringLiteral("App A is online"), QStringLiteral("Again."), NoticeSound::none);
    ASSERT_TRUE(test::waitUntil([&] { return service.calls.size() == 2; }));
    // The first net-a notice was answered with 41, and that id comes back as the one to replace.
    // net-b never reached the service and used up no id.
    EXPECT_EQ(service.calls[1].value(1).toUInt(), 41u);
    EXPECT_EQ(fallback.size(), 1);
}

TEST(FreedesktopNotifications, WithoutABusTheNoticeGoesToTheFallback) {
    test::TempDir dir;
    // Nothing listens at this socket path, which yields a connection object that is not connected.
    const QDBusConnection none = QDBusConnection::connectToBus(QStringLiteral("unix:path=") + dir.file("no-bus"),
                                                               QStringLiteral("notify-no-bus"));
    ASSERT_FALSE(none.isConnected());
    FreedesktopNotifications notices(none);
    QList<Shown> fallback;
    notices.setFallback([&](const QString& title, const QString& body) { fallback << Shown{title, body}; });
    notices.post(QStringLiteral("y"), QStringLiteral("Title"), QStringLiteral("Body."), NoticeSound::standard);
    ASSERT_TRUE(test::waitUntil([&] { return !fallback.isEmpty(); }));
    EXPECT_EQ(fallback, (QList<Shown>{{"Title", "Body."}}));
    // Qt keeps named connections in a registry of its own until they are dropped by name.
    QDBusConnection::disconnectFromBus(QStringLiteral("notify-no-bus"));
}
