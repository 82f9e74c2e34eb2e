#include "platform/DesktopPicture.h"

#include <gtest/gtest.h>

using namespace tavimo;

TEST(DesktopPicture, ReadsTheDesktopsSettings) {
    struct Case {
        const char* output;
        std::optional<QString> path;
    };
    const Case uris[] = {
        {"'file:///usr/share/backgrounds/a%20b.jpg'\n", QStringLiteral("/usr/share/backgrounds/a b.jpg")},
        {"'/home/me/p.png'", QStringLiteral("/home/me/p.png")},
        {"''", std::nullopt},
        {"'https://example.org/p.jpg'", std::nullopt},
        {"No such key \"picture-uri\"", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : uris) EXPECT_EQ(pathFromSettingsUri(QString::fromUtf8(c.output)), c.path) << c.output;

    const auto blue = colourFromSettings(QStringLiteral("'#023c88'\n"));
    ASSERT_TRUE(blue);
    EXPECT_DOUBLE_EQ((*blue)[0], 2 / 255.0);
    EXPECT_DOUBLE_EQ((*blue)[1], 60 / 255.0);
    EXPECT_DOUBLE_EQ((*blue)[2], 136 / 255.0);
    EXPECT_EQ(colourFromSettings(QStringLiteral("'#fff'")), (std::array<double, 3>{1, 1, 1}));
    EXPECT_FALSE(colourFromSettings(QStringLiteral("'#12345'")));
    EXPECT_FALSE(colourFromSettings(QStringLiteral("'blue'")));
}

TEST(DesktopPicture, ReadsKdeAndXfceConfigs) {
    const QString plasma = QStringLiteral(
        "[Containments][1]\nImage=file:///not/this.png\n"
        "[Containments][1][Wallpaper][org.kde.image][General]\nImage=file:///home/me/wall.jpg\n");
    EXPECT_EQ(pathFromPlasmaConfig(plasma), QStringLiteral("/home/me/wall.jpg"));
    EXPECT_FALSE(pathFromPlasmaConfig(QStringLiteral("[General]\nImage=file:///x.png\n")));
    const QString xfce = QStringLiteral(
        "<property name=\"workspace0\" type=\"empty\">\n"
        "<property name=\"last-image\" type=\"string\" value=\"/usr/share/bg/a&amp;b.png\"/>\n");
    EXPECT_EQ(pathFromXfceChannel(xfce), QStringLiteral("/usr/share/bg/a&b.png"));
    EXPECT_FALSE(pathFromXfceChannel(QStringLiteral("<channel/>")));
}
