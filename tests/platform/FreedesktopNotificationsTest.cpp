#include "platform/linux/FreedesktopNotifications.h"

#include <QDBusArgument>
#include <gtest/gtest.h>

using namespace tavimo;

TEST(FreedesktopNotifications, NotifyCallShowsAtOnceWithoutSound) {
    const QDBusMessage call = FreedesktopNotifications::notifyCall(QStringLiteral("Tavimo+"), 7, QStringLiteral("Title"),
                                                                   QStringLiteral("Body."), NoticeSound::none);
    EXPECT_EQ(call.service(), "org.freedesktop.Notifications");
    EXPECT_EQ(call.path(), "/org/freedesktop/Notifications");
    EXPECT_EQ(call.member(), "Notify");
    const QList<QVariant> args = call.arguments();
    ASSERT_EQ(args.size(), 8);
    EXPECT_EQ(args[0].toString(), "Tavimo+");
    EXPECT_EQ(args[1].metaType(), QMetaType::fromType<uint>()) << "the replaced id is an unsigned 32-bit number";
    EXPECT_EQ(args[1].toUInt(), 7u);
    EXPECT_EQ(args[3].toString(), "Title");
    EXPECT_EQ(args[4].toString(), "Body.");
    EXPECT_EQ(args[6].toMap().value("suppress-sound"), QVariant(true));
    EXPECT_EQ(args[7].toInt(), -1);
    EXPECT_EQ(args[7].metaType(), QMetaType::fromType<int>());
}

TEST(FreedesktopNotifications, NotifyCallWithTheUsualSoundAsksForTheThemesMessageSound) {
    const QDBusMessage call = FreedesktopNotifications::notifyCall(QStringLiteral("Tavimo+"), 0, QStringLiteral("Title"),
                                                                   QStringLiteral("Body."), NoticeSound::standard);
    const QVariantMap hints = call.arguments().value(6).toMap();
    EXPECT_FALSE(hints.contains("suppress-sound"));
    EXPECT_EQ(hints.value("sound-name").toString(), "message-new-instant");
}
