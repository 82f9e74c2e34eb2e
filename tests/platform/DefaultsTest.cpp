/*
 * Checks the settings store by writing values with one Defaults object, syncing, and reading them
 * back through a second object on the same path, so that the answers come from the ini file and
 * not from memory. A missing key or a value of another type yields the caller's fallback or an
 * empty optional. The last test is separate and checks the conversion between date-times and
 * seconds counted from the start of 2001.
 */
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace tavimo;

TEST(Defaults, BooleansFallBackWhenMissingOrNotBoolean) {
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("d.ini"));
    {
        Defaults d(path);
        d.setBool(QStringLiteral("on"), true);
        d.setBool(QStringLiteral("off"), false);
        d.setString(QStringLiteral("text"), QStringLiteral("yes"));
        d.setNumber(QStringLiteral("num"), 1);
        d.sync();
    }
    Defaults d(path);  // read back from the file, as at the next launch
    EXPECT_TRUE(d.boolValue(QStringLiteral("on"), false));
    EXPECT_FALSE(d.boolValue(QStringLiteral("off"), true));
    EXPECT_TRUE(d.boolValue(QStringLiteral("missing"), true));
    EXPECT_FALSE(d.boolValue(QStringLiteral("missing"), false));
    // Asked with both fallbacks, the text "yes" gives back each of them, so it is not taken for a
    // boolean. One call alone could match by chance.
    EXPECT_TRUE(d.boolValue(QStringLiteral("text"), true));
    EXPECT_FALSE(d.boolValue(QStringLiteral("text"), false));
    EXPECT_FALSE(d.boolValue(QStringLiteral("num"), false));
}

TEST(Defaults, TypedValuesSurviveAFileRoundTrip) {
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("d.ini"));
    // Commas, quotes, an equals sign and a semicolon can carry meaning in an ini file, so these
    // bytes come back unchanged only if they are escaped on the way out.
    const QByteArray json = R"({"a":[1,2],"b":"x=y;z"})";
    {
        Defaults d(path);
        d.setString(QStringLiteral("name"), QStringLiteral("llama3:8b"));
        d.setNumber(QStringLiteral("x"), 12.5);
        // Nine billion does not fit in 32 bits, so a narrowing on either path would show.
        d.setInteger(QStringLiteral("big"), 9'000'000'000LL);
        d.setData(QStringLiteral("store"), json);
        d.setStringList(QStringLiteral("one"), {QStringLiteral("only")});
        d.setStringList(QStringLiteral("two"), {QStringLiteral("a"), QStringLiteral("b")});
        d.sync();
    }
    Defaults d(path);
    EXPECT_EQ(d.string(QStringLiteral("name")), QStringLiteral("llama3:8b"));
    EXPECT_EQ(d.number(QStringLiteral("x")), 12.5);
    EXPECT_EQ(d.integer(QStringLiteral("big")), 9'000'000'000LL);
    EXPECT_EQ(d.data(QStringLiteral("store")), json);
    EXPECT_EQ(d.stringList(QStringLiteral("one")), QStringList{QStringLiteral("only")});
    EXPECT_EQ(d.stringList(QStringLiteral("two")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(d.number(QStringLiteral("name")), std::nullopt);
    EXPECT_EQ(d.data(QStringLiteral("name")), std::nullopt);
    EXPECT_EQ(d.string(QStringLiteral("missing")), std::nullopt);
    EXPECT_TRUE(d.stringList(QStringLiteral("missing")).isEmpty());
}

TEST(Defaults, UnreadableFileReadsAsEmpty) {
    test::TempDir dir;
    // The length is passed because the first byte is zero and would otherwise end the string at
    // once. The 16 bytes are 15 characters and the literal's own closing zero.
    const QString path = dir.write(QStringLiteral("bad.ini"), QByteArray("\x00\x01garbage[[[\n=\n", 16));
    Defaults d(path);
    EXPECT_TRUE(d.boolValue(QStringLiteral("geekMode"), true));
    EXPECT_EQ(d.string(QStringLiteral("geekMode")), std::nullopt);
}

TEST(Clock, ReferenceSecondsCountFrom2001) {
    // One day and 30 seconds after the start of 2001 in UTC: 86400 + 30 = 86430.
    const QDateTime t(QDate(2001, 1, 2), QTime(0, 0, 30), QTimeZone::utc());
    EXPECT_DOUBLE_EQ(toReferenceSeconds(t), 86430.0);
    EXPECT_EQ(fromReferenceSeconds(86430.0).toUTC(), t);
}
