/*
 * Checks that a property list written as XML comes back with the same values through the parser,
 * and that an unsupported value makes the write fail.
 */
#include "platform/PropertyListWriter.h"
#include "platform/macos/PropertyList.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace tavimo;

TEST(PropertyListWriter, WritesWhatTheReaderReadsBack) {
    // The text holds &, < and >, which have to survive being written as XML, and a dash outside
    // ASCII.
    const QVariantMap value{
        {QStringLiteral("text"), QStringLiteral("Tom & Jerry <\u2013>")},
        {QStringLiteral("on"), true},
        {QStringLiteral("off"), false},
        {QStringLiteral("count"), 1},
        {QStringLiteral("list"), QVariantList{QStringLiteral("a"), qint64(-7), 1.5}},
        {QStringLiteral("nested"), QVariantMap{{QStringLiteral("k"), QStringLiteral("v")}}},
    };
    const std::optional<QByteArray> xml = xmlPropertyList(value);
    ASSERT_TRUE(xml);
    EXPECT_TRUE(xml->contains("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\""));
    const std::optional<QVariant> read = parsePropertyList(*xml);
    ASSERT_TRUE(read);
    const QVariantMap back = read->toMap();
    EXPECT_EQ(back.value("text"), value.value("text"));
    EXPECT_EQ(back.value("on"), true);
    EXPECT_EQ(back.value("off"), false);
    // Read through toLongLong, so the check does not depend on which integer type the parser
    // returns.
    EXPECT_EQ(back.value("count").toLongLong(), 1);
    EXPECT_EQ(back.value("list").toList().at(1).toLongLong(), -7);
    EXPECT_EQ(back.value("list").toList().at(2).toDouble(), 1.5);
    EXPECT_EQ(back.value("nested").toMap().value("k"), QStringLiteral("v"));
    // A value the format has no form for is refused, not written half.
    EXPECT_FALSE(xmlPropertyList(QVariantMap{{QStringLiteral("when"), QDateTime::currentDateTime()}}));
}
