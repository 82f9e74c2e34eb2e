#include "support/TempDir.h"
#include "ui/BundleImages.h"
#include "ui/PanelComponents.h"
#include "ui/ReadableColour.h"
#include "ui/WallpaperTheme.h"

#include <QColor>
#include <QImage>
#include <cmath>

#include <gtest/gtest.h>

using namespace tavimo;

TEST(RingGauge, CentreTextAndArc) {
    struct Case {
        std::optional<double> fraction;
        std::optional<QString> center;
        QString text;
        std::optional<double> trim;
    };
    const Case cases[] = {
        {0.0, std::nullopt, QStringLiteral("0"), 0.005},           // a short arc at the top
        {0.425, std::nullopt, QStringLiteral("43"), 0.425},        // 42.5 rounds away from zero
        {1.37, std::nullopt, QStringLiteral("137"), 1.0},          // unclamped text over a full ring
        {1.5, std::nullopt, QStringLiteral("150"), 1.0},
        {-0.2, std::nullopt, QStringLiteral("-20"), 0.005},
        {std::nullopt, std::nullopt, QStringLiteral("–"), std::nullopt},  // track only
        {std::nullopt, QStringLiteral("62°"), QStringLiteral("62°"), std::nullopt},
        {0.5, QStringLiteral("8 GB"), QStringLiteral("8 GB"), 0.5},
        {std::nan(""), std::nullopt, QStringLiteral("–"), std::nullopt},  // a reading that is not a number
        {HUGE_VAL, std::nullopt, QStringLiteral("–"), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ringCenterText(c.fraction, c.center), c.text) << c.text.toStdString();
        EXPECT_EQ(ringArcTrim(c.fraction), c.trim) << c.text.toStdString();
    }
}

TEST(AppIcon, SymbolFallbacks) {
    const AppIconFallback process = appIconFallback(1234);
    EXPECT_EQ(process.symbol, QStringLiteral("terminal.fill"));
    EXPECT_TRUE(process.accent);
    const AppIconFallback none = appIconFallback(std::nullopt);
    EXPECT_EQ(none.symbol, QStringLiteral("brain"));
    EXPECT_FALSE(none.accent);
}

TEST(PanelButtons, LitTooltipsAndEmojiTip) {
    EXPECT_TRUE(artButtonLit(false, false));
    EXPECT_TRUE(artButtonLit(true, true));
    EXPECT_FALSE(artButtonLit(false, true));
    EXPECT_EQ(artButtonTip(QStringLiteral("Boost"), std::nullopt), QStringLiteral("Boost"));
    EXPECT_EQ(artButtonTip(QStringLiteral("Boost"), QStringLiteral("Speeds up")), QStringLiteral("Speeds up"));
    EXPECT_EQ(emojiButtonTip(QStringLiteral("Simple")), QStringLiteral("Simple: Autopilot does the rest"));
}

TEST(PanelSizing, FittedPanelHeight) {
    struct Case {
        double ideal, margin;
        std::optional<double> available;
        double height;
    };
    const Case cases[] = {
        {360, 520, 900, 360}, {360, 520, 800, 280}, {360, 520, 600, 140},  // the Boost tab
        {470, 300, 1000, 470}, {470, 300, 700, 400},                        // the VRAM tab
        {460, 420, std::nullopt, 460}, {400, 420, std::nullopt, 400},       // no screen at all
        {360, 520, 0, 140},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fittedPanelHeight(c.ideal, c.margin, c.available), c.height)
            << c.ideal << " " << c.margin << " " << c.available.value_or(-1);
}

TEST(AboutView, VersionLine) {
    EXPECT_EQ(versionLine(QStringLiteral("2.4"), QStringLiteral("61")), QStringLiteral("Version 2.4 (61)"));
    EXPECT_EQ(versionLine(QStringLiteral("2.4"), std::nullopt), QStringLiteral("Version 2.4"));
    EXPECT_EQ(versionLine(std::nullopt, QStringLiteral("61")), QStringLiteral("Development build"));
    EXPECT_EQ(versionLine(std::nullopt, std::nullopt), QStringLiteral("Development build"));
}

namespace {

// A bundle folder with a 4 x 2 picture "gauge-cpu" and a file "broken" that is no PNG.
bool writeBundle(const test::TempDir& dir) {
    QImage picture(4, 2, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    dir.write(QStringLiteral("broken.png"), "not a png");
    return picture.save(dir.file(QStringLiteral("gauge-cpu.png")));
}

} // namespace

TEST(BundleImages, LoadsAPresentPictureOnceAndLooksForAMissingOneEveryTime) {
    test::TempDir dir;
    ASSERT_TRUE(writeBundle(dir));
    BundleImages images(dir.path());

    ASSERT_TRUE(images.image(QStringLiteral("gauge-cpu")).has_value());
    EXPECT_EQ(images.image(QStringLiteral("gauge-cpu"))->size(), QSize(4, 2));
    EXPECT_EQ(images.fileLoads(), 1);

    EXPECT_FALSE(images.image(QStringLiteral("broken")).has_value());
    EXPECT_FALSE(images.image(QStringLiteral("broken")).has_value());
    EXPECT_EQ(images.fileLoads(), 3);  // an unreadable file is read again

    EXPECT_FALSE(images.image(QStringLiteral("gauge-gpu")).has_value());
    EXPECT_FALSE(images.image(QStringLiteral("")).has_value());

    // The uncached loader reads the file on every call.
    ASSERT_TRUE(images.loadPNG(QStringLiteral("gauge-cpu")).has_value());
    ASSERT_TRUE(images.loadPNG(QStringLiteral("gauge-cpu")).has_value());
    EXPECT_EQ(images.fileLoads(), 5);
    EXPECT_FALSE(images.loadPNG(QStringLiteral("broken")).has_value());
}

TEST(BundleImages, TellsAPictureIsThereWithoutDecodingIt) {
    test::TempDir dir;
    ASSERT_TRUE(writeBundle(dir));
    BundleImages images(dir.path());
    struct Case {
        const char* name;
        bool there;
    };
    for (const Case c : {Case{"gauge-cpu", true}, Case{"broken", false}, Case{"gauge-gpu", false}, Case{"", false}})
        EXPECT_EQ(images.contains(QString::fromUtf8(c.name)), c.there) << c.name;
    EXPECT_EQ(images.fileLoads(), 0) << "nothing decoded";
    ASSERT_TRUE(images.image(QStringLiteral("gauge-cpu")).has_value());
    EXPECT_TRUE(images.contains(QStringLiteral("gauge-cpu")));
    EXPECT_EQ(images.fileLoads(), 1);
}

// A template keeps only the picture's shape: every pixel in the one colour, as opaque as
// the picture was there (and as the colour is).
TEST(BundleImages, TemplateTakesTheColourAndKeepsTheShape) {
    QImage picture(3, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgba(255, 0, 0, 255));
    picture.setPixel(1, 0, qRgba(0, 0, 255, 128));
    picture.setPixel(2, 0, qRgba(0, 255, 0, 0));
    const QImage tinted = templateTinted(picture, QColor(242, 242, 242));
    ASSERT_EQ(tinted.size(), picture.size());
    const int alphas[] = {255, 128, 0};
    for (int x = 0; x < 3; ++x) {
        const QRgb pixel = tinted.pixel(x, 0);
        EXPECT_EQ(qAlpha(pixel), alphas[x]) << x;
        if (alphas[x] > 0) {
            EXPECT_EQ(QColor(pixel).rgb() & 0xffffffu, QColor(242, 242, 242).rgb() & 0xffffffu) << x;
        }
    }
    EXPECT_EQ(qAlpha(templateTinted(picture, QColor(0, 0, 0, 128)).pixel(0, 0)), 128);
    EXPECT_TRUE(templateTinted(QImage(), Qt::black).isNull());
}

namespace {

QColor groundOf(const WallpaperTheme::Sample& picture, bool dark) {
    const WallpaperTheme::Derived d = WallpaperTheme::derive(picture, dark);
    return QColor::fromRgbF(float(d.colour[0]), float(d.colour[1]), float(d.colour[2]));
}

} // namespace

// A label keeps its colour where it reads at 3:1; otherwise it moves towards the text
// colour and stops just past 3:1, on the grounds the desktop pictures give the panel.
TEST(ReadableColour, MovesTowardsTheTextOnlyAsFarAsNeeded) {
    const QColor network = QColor::fromRgbF(0.38f, 0.8f, 0.55f), vram = QColor::fromRgbF(0.94f, 0.27f, 0.27f);
    const QColor disk = QColor::fromRgbF(0.38f, 0.58f, 0.96f), geek = QColor::fromRgbF(0.67f, 0.5f, 0.97f);
    const QColor lightText(0xf2, 0xf2, 0xf2), darkText(0x1d, 0x1d, 0x1f);
    const WallpaperTheme::Sample darkBlue{20 / 255.0, 40 / 255.0, 110 / 255.0}, sand{235 / 255.0, 215 / 255.0, 170 / 255.0};
    struct Case {
        const char* what;
        QColor colour;
        QColor ground;
        QColor text;
        bool kept;
    };
    const Case cases[] = {
        {"network on the light scheme's ground of a dark picture", network, groundOf(darkBlue, false), darkText, false},
        {"network on the light scheme's ground of a light picture", network, groundOf(sand, false), darkText, false},
        {"Geek on the light scheme's ground", geek, groundOf(sand, false), darkText, false},
        {"disk on the light scheme's ground", disk, groundOf(darkBlue, false), darkText, false},
        {"VRAM on the dark scheme's ground of a light picture", vram, groundOf(sand, true), lightText, false},
        {"disk on the dark scheme's ground", disk, groundOf(darkBlue, true), lightText, true},
        {"network on the dark scheme's ground", network, groundOf(sand, true), lightText, true},
        {"the secondary text colour, translucent, on a light ground", QColor(0x1d, 0x1d, 0x1f, 140), QColor(0xf5, 0xf5, 0xf5),
         darkText, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QColor drawn = readableOn(c.colour, c.ground, c.text);
        if (c.kept) {
            EXPECT_EQ(drawn, c.colour);
            continue;
        }
        // Measured on the ground as the screen draws it, in 8 bits a channel.
        const QColor ground(c.ground.rgb());
        EXPECT_LT(contrastRatio(c.colour, ground), 3);
        EXPECT_GE(contrastRatio(drawn, ground), 3);
        EXPECT_LT(contrastRatio(drawn, ground), 3.15) << "moved no further than needed";
        // Still nearer its own colour's hue than the text's grey: the label keeps its colour.
        EXPECT_GT(drawn.hsvSaturationF(), 0.2);
    }
    // A text colour that does not read either: the text colour, the best there is.
    EXPECT_EQ(readableOn(QColor(128, 128, 128), QColor(120, 120, 120), QColor(110, 110, 110)), QColor(110, 110, 110));
}

// Dimmed text keeps its dimming where it reads, else is dimmed less, and no less than it
// needs: it stays see-through in the text's own colour.
TEST(ReadableColour, DimmedTextIsDimmedLessOnlyWhereItMustBe) {
    const QColor darkText(0x1d, 0x1d, 0x1f), lightText(0xf2, 0xf2, 0xf2);
    struct Case {
        const char* what;
        QColor text;
        double alpha;
        QColor ground;
        double kept;  // the opacity it keeps; 0 where it must change
    };
    const Case cases[] = {
        {"secondary on the light scheme's panel", darkText, 0.55, QColor(0xec, 0xec, 0xec), 0.55},
        {"secondary on the dark scheme's card", lightText, 0.55, QColor(0x34, 0x34, 0x36), 0.55},
        {"secondary on a card over a pale blue desktop colour", darkText, 0.55, QColor(0xab, 0xbc, 0xd2), 0},
        {"tertiary on the light scheme's panel", darkText, 0.3, QColor(0xec, 0xec, 0xec), 0},
        {"tertiary on a dark desktop colour", lightText, 0.3, QColor(0x4f, 0x4a, 0x3c), 0},
    };
    const auto shown = [](const QColor& c, const QColor& ground) {
        const double a = c.alphaF();
        return QColor::fromRgbF(float(c.redF() * a + ground.redF() * (1 - a)), float(c.greenF() * a + ground.greenF() * (1 - a)),
                                float(c.blueF() * a + ground.blueF() * (1 - a)));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QColor dimmed = readableDimmed(c.text, c.alpha, c.ground, 3.4);
        EXPECT_EQ(dimmed.rgb(), c.text.rgb()) << "the text's own colour";
        if (c.kept > 0) {
            EXPECT_NEAR(dimmed.alphaF(), c.kept, 0.005);
            continue;
        }
        EXPECT_GT(dimmed.alphaF(), c.alpha);
        EXPECT_LT(dimmed.alphaF(), 1) << "still dimmed";
        EXPECT_GE(contrastRatio(shown(dimmed, c.ground), c.ground), 3.4);
        const QColor lessDimmed(c.text.red(), c.text.green(), c.text.blue(), int(std::lround((dimmed.alphaF() - 0.01) * 255)));
        EXPECT_LT(contrastRatio(shown(lessDimmed, c.ground), c.ground), 3.4) << "dimmed less than it needs";
    }
    // Where even the text colour does not reach the ratio: the text colour, opaque.
    EXPECT_EQ(readableDimmed(QColor(128, 128, 128), 0.5, QColor(120, 120, 120), 3), QColor(128, 128, 128));
}

// The ratio holds as the screen draws it: the views compose a label's ground from washes
// (a card's tint over the panel), which gives channels finer than the 8 bits drawn, and
// a colour aimed at exactly 3:1 must still reach it once both are drawn in 8 bits.
TEST(ReadableColour, KeepsTheRatioInTheEightBitsDrawn) {
    const auto drawn = [](const QColor& c) { return QColor(c.red(), c.green(), c.blue()); };
    // A wash of `colour` at `opacity` over `under`, composed in floating point as the views do.
    const auto washed = [](const QColor& under, const QColor& colour, double opacity) {
        const auto mix = [opacity](float top, float bottom) { return float(top * opacity + bottom * (1 - opacity)); };
        return QColor::fromRgbF(mix(colour.redF(), under.redF()), mix(colour.greenF(), under.greenF()),
                                mix(colour.blueF(), under.blueF()));
    };
    const QColor colours[] = {QColor::fromRgbF(0.76f, 0.37f, 0.0f), QColor::fromRgbF(1.0f, 0.62f, 0.16f),
                              QColor::fromRgbF(0.94f, 0.27f, 0.27f), QColor::fromRgbF(0.38f, 0.58f, 0.96f),
                              QColor::fromRgbF(0.38f, 0.8f, 0.55f), QColor::fromRgbF(0.67f, 0.5f, 0.97f)};
    const QColor texts[] = {QColor(0x1d, 0x1d, 0x1f), QColor(0xf2, 0xf2, 0xf2)};
    QStringList low;
    int measured = 0;
    for (const QColor& colour : colours)
        for (const QColor& text : texts)
            for (int grey = 0; grey < 256; grey += 3)
                for (const double opacity : {0.1, 0.22}) {
                    const QColor ground = washed(QColor(grey, grey, std::min(255, grey + 12)), colour, opacity);
                    if (contrastRatio(drawn(text), drawn(ground)) < 3.2) continue;  // nothing reads there
                    ++measured;
                    const double ratio = contrastRatio(drawn(readableOn(colour, ground, text, 3)), drawn(ground));
                    if (ratio < 3)
                        low << QStringLiteral("%1 on %2: %3:1").arg(colour.name(), drawn(ground).name()).arg(ratio, 0, 'f', 4);
                }
    EXPECT_GT(measured, 500);
    EXPECT_TRUE(low.isEmpty()) << low.size() << " under 3:1, such as " << low.mid(0, 5).join(QStringLiteral("; ")).toStdString();
}
