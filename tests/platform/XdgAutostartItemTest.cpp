#include "platform/linux/XdgAutostartItem.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace tavimo;

TEST(XdgAutostartItem, RegistersAndRemovesItsEntry) {
    test::TempDir dir;
    XdgAutostartItem item(dir.file(QStringLiteral("config/autostart")), QStringLiteral("/opt/Tavimo+/bin/Tavimo"));
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    EXPECT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItem::Status::enabled);
    QFile entry(item.entryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(entry.readAll().contains("\nExec=\"/opt/Tavimo+/bin/Tavimo\"\n"));
    EXPECT_EQ(item.unregisterItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    EXPECT_EQ(item.unregisterItem(), std::nullopt);  // already gone
}

TEST(XdgAutostartItem, AnEntryTheUserTurnedOffCountsAsOff) {
    test::TempDir dir;
    XdgAutostartItem item(dir.path(), QStringLiteral("/usr/bin/tavimo"));
    dir.write(QStringLiteral("tavimo.desktop"), "[Desktop Entry]\nExec=tavimo\nHidden=true\n");
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
}

TEST(XdgAutostartItem, ExecQuotesReservedCharacters) {
    EXPECT_EQ(XdgAutostartItem::execValue(QStringLiteral("/home/a b/Tavimo")), QStringLiteral("\"/home/a b/Tavimo\""));
    EXPECT_EQ(XdgAutostartItem::execValue(QStringLiteral("/x/$(rm)`q`\"\\100%")),
              QStringLiteral("\"/x/\\$(rm)\\`q\\`\\\"\\\\100%%\""));
}

TEST(XdgAutostartItem, AFolderThatCannotBeMadeIsTheReason) {
    test::TempDir dir;
    dir.write(QStringLiteral("file"), "x");
    XdgAutostartItem item(dir.file(QStringLiteral("file/autostart")), QStringLiteral("/usr/bin/tavimo"));
    const std::optional<QString> error = item.registerItem();
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->isEmpty());
}
