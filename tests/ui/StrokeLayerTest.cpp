#include "ui/network/StrokeLayer.h"

#include <QImage>
#include <random>

#include <gtest/gtest.h>

using namespace tavimo;

namespace {

QImage blank(int w = 24, int h = 12) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

int alphaAt(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)); }

} // namespace

// A line 2 pixels wide along y = 5 covers rows 4 and 5 whole and nothing above or
// below; a wider line's round end reaches its radius past the end point and fades
// towards the corners, where a square end would cover them.
TEST(StrokeLayer, CoversTheLineWithRoundEnds) {
    QImage image = blank();
    StrokeLayer(image).stroke(QPolygonF{QPointF(4, 5), QPointF(18, 5)}, 2, 0xff000000);
    const struct {
        int x, y;
        int alpha;
    } cases[] = {{10, 4, 255}, {10, 5, 255}, {10, 3, 0}, {10, 6, 0}, {4, 5, 255}, {17, 4, 255}, {2, 5, 0}, {19, 5, 0}};
    for (const auto& c : cases) EXPECT_EQ(alphaAt(image, c.x, c.y), c.alpha) << c.x << "," << c.y;

    QImage wide = blank();
    StrokeLayer(wide).stroke(QPolygonF{QPointF(4, 5), QPointF(18, 5)}, 4, 0xff000000);
    EXPECT_EQ(alphaAt(wide, 17, 3), 255);
    EXPECT_GT(alphaAt(wide, 19, 4), 200);
    EXPECT_LT(alphaAt(wide, 19, 3), 128);
    EXPECT_GT(alphaAt(wide, 19, 3), 0);
    EXPECT_EQ(alphaAt(wide, 20, 2), 0);
}

// One line's segments count once where they overlap, so a translucent line that turns
// back on itself is as light as a straight one; a later line replaces an earlier one.
TEST(StrokeLayer, OneLineBlendsOnceALaterLineReplaces) {
    const QRgb half = qPremultiply(qRgba(255, 0, 0, 128));
    QImage straight = blank(), folded = blank();
    StrokeLayer(straight).stroke(QPolygonF{QPointF(2, 6), QPointF(20, 6)}, 3, half);
    StrokeLayer(folded).stroke(QPolygonF{QPointF(2, 6), QPointF(20, 6), QPointF(8, 6), QPointF(14, 6)}, 3, half);
    for (int x : {5, 10, 16}) EXPECT_EQ(folded.pixel(x, 6), straight.pixel(x, 6)) << x;

    QImage crossed = blank();
    StrokeLayer layer(crossed);
    layer.stroke(QPolygonF{QPointF(2, 6), QPointF(20, 6)}, 3, qRgba(255, 0, 0, 255));
    layer.stroke(QPolygonF{QPointF(11, 0), QPointF(11, 12)}, 3, half);
    EXPECT_EQ(crossed.pixel(11, 6), half) << "the later line, not a blend of both";
    EXPECT_EQ(crossed.pixel(4, 6), qRgba(255, 0, 0, 255));
}

// Lines running off the picture draw the part inside it and nothing else.
TEST(StrokeLayer, ClipsToThePicture) {
    QImage image = blank();
    StrokeLayer layer(image);
    layer.stroke(QPolygonF{QPointF(-50, 6), QPointF(100, 6)}, 2, 0xff000000);
    layer.stroke(QPolygonF{QPointF(-30, -30), QPointF(-10, -20)}, 4, 0xff000000);
    EXPECT_EQ(alphaAt(image, 0, 5), 255);
    EXPECT_EQ(alphaAt(image, 23, 6), 255);
    EXPECT_EQ(alphaAt(image, 0, 0), 0);
}

// The eight- and four-at-a-time paths draw exactly the pixels of the one-by-one path:
// lines of every slant, width and opacity, over each other, off the edges, on pictures
// whose width is not a multiple of four or eight (and narrower than either).
TEST(StrokeLayer, AllPathsDrawTheSamePixels) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(-20, 120), width(0.3, 9);
    std::uniform_int_distribution<int> channel(0, 255), count(1, 6);
    struct Line {
        QPolygonF points;
        double width;
        QRgb color;
    };
    // The last size has stripes of rows enough for every thread the bands may use.
    for (const QSize size : {QSize(101, 67), QSize(3, 40), QSize(6, 30), QSize(64, 9), QSize(90, 200)}) {
        const double tall = size.height() / 67.0;
        std::vector<Line> lines;
        for (int line = 0; line < 300; ++line) {
            QPolygonF points;
            for (int n = count(random); n > 0; --n) points << QPointF(coordinate(random), coordinate(random) * 0.6 * tall);
            const QRgb color = qPremultiply(qRgba(channel(random), channel(random), channel(random), channel(random)));
            lines.push_back({points, width(random), color});
        }
        QImage fast = blank(size.width(), size.height());
        fast.fill(qRgba(30, 60, 90, 255));
        QImage four = fast.copy(), plain = fast.copy(), banded = fast.copy(), bandedPlain = fast.copy();
        StrokeLayer fastLayer(fast, StrokeLayer::Path::fastest), fourLayer(four, StrokeLayer::Path::four),
            plainLayer(plain, StrokeLayer::Path::plain);
        for (const Line& l : lines) {
            fastLayer.stroke(l.points, l.width, l.color);
            fourLayer.stroke(l.points, l.width, l.color);
            plainLayer.stroke(l.points, l.width, l.color);
        }
        for (auto [image, path] : {std::pair{&banded, StrokeLayer::Path::fastest}, std::pair{&bandedPlain, StrokeLayer::Path::plain}})
            StrokeLayer::inBands(*image, [&](StrokeLayer& layer) {
                for (const Line& l : lines) layer.stroke(l.points, l.width, l.color);
            }, path);
        EXPECT_EQ(fast, plain) << size.width() << "×" << size.height();
        EXPECT_EQ(four, plain) << size.width() << "×" << size.height();
        EXPECT_EQ(banded, plain) << size.width() << "×" << size.height();
        EXPECT_EQ(bandedPlain, plain) << size.width() << "×" << size.height();
    }
}
