/*
 * Checks the sunburst disk map from node tree to pixels: which wedges a tree yields, how a hover
 * changes their opacity, what the centre says, and how wedges are placed, outlined, hit and
 * painted. Small trees built by the helpers go through sunburstSegments, and the resulting list
 * feeds the opacity, hit and painting checks. Positions in that list matter, since the hit index
 * answers with them. Angles are degrees clockwise from the top, and a wedge's sweep is its node's
 * share of the root's bytes.
 */
#include "ui/disk/Sunburst.h"
#include "ui/disk/SunburstPicture.h"

#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

using namespace tavimo;

namespace {

MapNode::Ptr file(const QString& name, std::int64_t size) {
    return MapNode::make(name, QStringLiteral("/t/") + name, false, size, 1);
}
// The children are summed before the list is moved into the node, so the parent's size covers them
// and the angles add up. Setting the children also links them back to the node: the centre test
// passes just docs and still gets the name Home.
MapNode::Ptr folder(const QString& name, std::vector<MapNode::Ptr> children, std::int64_t extra = 0) {
    std::int64_t size = extra;
    for (const auto& c : children) size += c->size;
    auto n = MapNode::make(name, QStringLiteral("/t/") + name, true, size, 1);
    n->setChildren(std::move(children));
    return n;
}
// Stands for several small items at once: no path, a count of 9, and no colour slot expected in
// the segments.
MapNode::Ptr folded(std::int64_t size) { return MapNode::make(QStringLiteral("9 smaller items"), std::nullopt, false, size, 9); }

QStringList names(const std::vector<SunburstSegment>& segments) {
    QStringList out;
    for (const auto& s : segments) out << s.node->name;
    return out;
}

} // namespace

// Both folders total 0 bytes, one without children and one with a child, because a share of
// nothing cannot be turned into an angle.
TEST(SunburstSegments, NothingBelowOneByteOrWithoutChildren) {
    EXPECT_TRUE(sunburstSegments(*folder(QStringLiteral("empty"), {})).empty());
    auto zero = MapNode::make(QStringLiteral("z"), QStringLiteral("/z"), true, 0, 0);
    zero->setChildren({file(QStringLiteral("a"), 0)});
    EXPECT_TRUE(sunburstSegments(*zero).empty());
}

// A dropped wedge still uses up its angle and its colour slot, so its neighbours neither move nor
// change colour. The limit itself is included: 0.8° is drawn, 0.792° is not.
TEST(SunburstSegments, NarrowWedgesDroppedTheirAngleAndColoursKept) {
    // Of 360,000 bytes, 800 span exactly 0.8° and 792 span 0.792°.
    auto root = folder(QStringLiteral("root"), {file(QStringLiteral("big"), 358'408), file(QStringLiteral("thin"), 792),
                                               file(QStringLiteral("edge"), 800)});
    const auto segments = sunburstSegments(*root);
    ASSERT_EQ(names(segments), (QStringList{"big", "edge"}));
    // At 1,000 bytes a degree, big ends at 358.408° and thin would run on to 359.2°, which is
    // where edge starts.
    EXPECT_NEAR(segments[1].start, 359.2, 1e-9) << "the thin wedge's gap stays empty";
    EXPECT_NEAR(segments[1].end - segments[1].start, 0.8, 1e-9);
    EXPECT_EQ(segments[0].start, 0);
    EXPECT_EQ(segments[0].slot, 0);
    EXPECT_EQ(segments[1].slot, 2) << "counted over all children, dropped ones included";
}

// Of 400 bytes, a covers 0–90° and b 90–270°; b1 and d3 lie outside b at 90–180°, and the folded
// nodes take 180–270° in ring 1 and 270–360° in ring 0. b is child 1 of the root, so b1 and d3
// carry slot 1 too. d4 would need a fourth ring.
TEST(SunburstSegments, ThreeRingsDescendantsKeepTheRingZeroSlotFoldedNodeGray) {
    auto deep = folder(QStringLiteral("d3"), {file(QStringLiteral("d4"), 100)});
    auto root = folder(QStringLiteral("root"),
                       {file(QStringLiteral("a"), 100),
                        folder(QStringLiteral("b"), {folder(QStringLiteral("b1"), {deep}), folded(100)}), folded(100)});
    const auto segments = sunburstSegments(*root);
    EXPECT_EQ(names(segments), (QStringList{"a", "b", "b1", "d3", "9 smaller items", "9 smaller items"}));
    std::vector<int> rings;
    for (const auto& s : segments) rings.push_back(s.ring);
    EXPECT_EQ(rings, (std::vector<int>{0, 0, 1, 2, 1, 0})) << "a ring-2 folder is drawn, nothing below it";
    EXPECT_EQ(segments[2].slot, 1);
    EXPECT_EQ(segments[3].slot, 1);
    EXPECT_EQ(segments[4].slot, std::nullopt) << "the folded node is gray in any ring";
    EXPECT_EQ(segments[5].slot, std::nullopt);
    EXPECT_EQ(segments[2].start, segments[1].start);
}

// The root holds 100 × 30 + 1,000 = 4,000 bytes, so a 10-byte file spans 0.9°, just over the 0.8°
// limit. Narrower files would be dropped and the cap never reached. The large file would span 90°,
// but the cap goes by order, not size.
TEST(SunburstSegments, CapOf400InDepthFirstOrder) {
    // 100 folders of three files take 400 wedges (0.9° each file); the large
    // sibling after them gets none.
    std::vector<MapNode::Ptr> children;
    for (int i = 0; i < 100; ++i) {
        std::vector<MapNode::Ptr> files;
        for (int j = 0; j < 3; ++j) files.push_back(file(QStringLiteral("d%1f%2").arg(i).arg(j), 10));
        children.push_back(folder(QStringLiteral("d%1").arg(i), std::move(files)));
    }
    children.push_back(file(QStringLiteral("large"), 1000));
    const auto segments = sunburstSegments(*folder(QStringLiteral("root"), std::move(children)));
    ASSERT_EQ(segments.size(), 400u);
    EXPECT_EQ(segments[0].node->name, "d0");
    EXPECT_EQ(segments[1].node->name, "d0f0");
    EXPECT_EQ(segments.back().node->name, "d99f2");
    EXPECT_FALSE(names(segments).contains("large"));
}

// Without a hover, opacity falls by ring: 0.95, 0.7, 0.5. With one, the hovered node and its
// descendants go to 1.0 and the other wedges are multiplied by 0.55.
TEST(SunburstOpacity, HoverLightsTheSubtreeAndDimsTheRest) {
    auto b1 = folder(QStringLiteral("b1"), {file(QStringLiteral("x"), 100)});
    auto b = folder(QStringLiteral("b"), {b1});
    auto root = folder(QStringLiteral("root"), {file(QStringLiteral("a"), 100), b});
    const auto s = sunburstSegments(*root);  // a, b, b1, x
    ASSERT_EQ(names(s), (QStringList{"a", "b", "b1", "x"}));
    auto outside = file(QStringLiteral("elsewhere"), 5);
    struct Case {
        const MapNode* hovered;
        double a, b, b1, x;
    };
    // The third case hovers a node outside the tree, so nothing is lit; the last hovers the root,
    // which has no wedge of its own but lights everything below it.
    const Case cases[] = {
        {nullptr, 0.95, 0.95, 0.7, 0.5},
        {b1.get(), 0.95 * 0.55, 0.95 * 0.55, 1.0, 1.0},  // a ring-1 wedge: its parent is dimmed
        {outside.get(), 0.95 * 0.55, 0.95 * 0.55, 0.7 * 0.55, 0.5 * 0.55},
        {root.get(), 1.0, 1.0, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(sunburstOpacity(s[0], c.hovered), c.a);
        EXPECT_DOUBLE_EQ(sunburstOpacity(s[1], c.hovered), c.b);
        EXPECT_DOUBLE_EQ(sunburstOpacity(s[2], c.hovered), c.b1);
        EXPECT_DOUBLE_EQ(sunburstOpacity(s[3], c.hovered), c.x);
    }
}

// A hover replaces the name and hides the arrow, while the tip keeps naming the parent folder. The
// top folder has no parent, so its tip is its own name.
TEST(SunburstCentre, NamesTheHoveredNodeArrowOnlyBelowTheTop) {
    auto a = file(QStringLiteral("a.mov"), 2'000'000);
    auto docs = folder(QStringLiteral("Documents"), {a});
    auto root = folder(QStringLiteral("Home"), {docs});
    const SunburstCentre top = sunburstCentre(*root, nullptr);
    EXPECT_EQ(top.name, "Home");
    EXPECT_EQ(top.sizeText, "2 MB");
    EXPECT_FALSE(top.showArrow);
    EXPECT_EQ(top.tip, "Home");
    const SunburstCentre below = sunburstCentre(*docs, nullptr);
    EXPECT_TRUE(below.showArrow);
    EXPECT_EQ(below.tip, "Back up to Home");
    const SunburstCentre hovering = sunburstCentre(*docs, a.get());
    EXPECT_EQ(hovering.name, "a.mov");
    EXPECT_FALSE(hovering.showArrow);
    EXPECT_EQ(hovering.tip, "Back up to Home");
    EXPECT_EQ(sunburstWedgeTip(*a), "a.mov – 2 MB");
    EXPECT_EQ(sunburstAccessibleName(*root), "Disk map of Home, 2 MB");
}

// In 600 × 250 the half side is 125, so a ring is (125 − 47.5 − 2) / 3 ≈ 25.17 wide and ring 1 is
// drawn from about 73.67 to 96.83. One unit stays free on either side of a band, which leaves a
// gap of 2 between rings.
TEST(SunburstGeometry, ClockwiseFromTwelveRadiiFromTheSmallerSide) {
    const SunburstGeometry g = SunburstGeometry::of(QSizeF(600, 250));
    EXPECT_EQ(g.centre, QPointF(300, 125));
    EXPECT_DOUBLE_EQ(g.holeRadius, 47.5);
    EXPECT_DOUBLE_EQ(g.ringWidth, (125 - 47.5 - 2) / 3);
    EXPECT_DOUBLE_EQ(g.inner(1), 47.5 + g.ringWidth + 1);
    EXPECT_DOUBLE_EQ(g.outer(1), g.inner(1) + g.ringWidth - 2);
    EXPECT_DOUBLE_EQ(g.discDiameter(), 87);
    const QPointF top = sunburstPoint(g.centre, 0, 10), right = sunburstPoint(g.centre, 90, 10);
    EXPECT_NEAR(top.x(), 300, 1e-9);
    EXPECT_NEAR(top.y(), 115, 1e-9);
    EXPECT_NEAR(right.x(), 310, 1e-9);
    EXPECT_NEAR(right.y(), 125, 1e-9);

    // These counts fit one step per full two degrees with a minimum of two: 5.9° gives 2, 7° gives
    // 3.
    EXPECT_EQ(sunburstWedgeSteps(0, 0.8), 2);
    EXPECT_EQ(sunburstWedgeSteps(10, 10), 2) << "a zero sweep still draws";
    EXPECT_EQ(sunburstWedgeSteps(0, 5.9), 2);
    EXPECT_EQ(sunburstWedgeSteps(0, 7), 3);
    EXPECT_EQ(sunburstWedgeSteps(0, 360), 180);
    // A sweep of 90° takes 45 steps, so points 0–45 run along the outer arc and 46–91 come back
    // along the inner one. Both arcs in the same direction would make the outline cross itself.
    QPolygonF outline;
    addSunburstWedge(outline, g.centre, 0, 90, 50, 60);
    ASSERT_EQ(outline.size(), 2 * 46) << "two arcs of n + 1 points each";
    EXPECT_NEAR(outline[0].x(), 300, 1e-9);
    EXPECT_NEAR(outline[0].y(), 125 - 60, 1e-9) << "starts on the outer arc at the start angle";
    EXPECT_NEAR(outline[45].x(), 360, 1e-9) << "the outer arc ends at the end angle";
    EXPECT_NEAR(outline[91].y(), 125 - 50, 1e-9) << "back along the inner arc to the start";
}

// The index is built from the segments alone and gets the geometry with each hit, so it does not
// depend on the size of the view. A hit is a position in the segment list, and −1 means none.
TEST(SunburstHitIndex, BandThenAngleGapsAndHoleHitNothing) {
    auto root = folder(QStringLiteral("root"), {folder(QStringLiteral("a"), {file(QStringLiteral("a1"), 300)}),
                                               file(QStringLiteral("b"), 100)});
    const auto segments = sunburstSegments(*root);  // a 0–270°, a1 ring 1 0–270°, b 270–360°
    const SunburstHitIndex index(segments);
    const SunburstGeometry g = SunburstGeometry::of(QSizeF(600, 250));
    auto at = [&](double degrees, double radius) { return index.hit(g, sunburstPoint(g.centre, degrees, radius)); };
    const double mid0 = (g.inner(0) + g.outer(0)) / 2, mid1 = (g.inner(1) + g.outer(1)) / 2;
    EXPECT_EQ(at(45, mid0), 0);
    EXPECT_EQ(at(300, mid0), 2);
    EXPECT_EQ(at(45, mid1), 1);
    EXPECT_EQ(at(300, mid1), -1) << "b is a file: nothing in ring 1 there";
    EXPECT_EQ(at(45, g.holeRadius - 1), -1) << "the hole";
    EXPECT_EQ(at(45, g.outer(0) + 1), -1) << "the gap between rings";
    EXPECT_EQ(at(45, g.outer(2) + 3), -1) << "outside";
    EXPECT_EQ(at(359.9, mid0), 2);
}

// The kept picture laid down at the hover's opacities looks as the wedges painted
// one by one: only pixels on the edges of a lit subtree may differ, where the two
// blends of one seam pixel round differently.
TEST(SunburstPicture, LooksAsTheWedgesPaintedOneByOne) {
    auto b1 = folder(QStringLiteral("b1"), {file(QStringLiteral("x"), 100), file(QStringLiteral("y"), 60)});
    auto b = folder(QStringLiteral("b"), {b1, file(QStringLiteral("z"), 80)});
    auto root = folder(QStringLiteral("root"), {file(QStringLiteral("a"), 100), b, folded(40)});
    const auto segments = sunburstSegments(*root);
    ASSERT_EQ(names(segments), (QStringList{"a", "b", "b1", "x", "y", "z", "9 smaller items"}));
    auto outside = file(QStringLiteral("elsewhere"), 5);
    const QSizeF size(600, 250);
    auto blank = [] {
        QImage image(1200, 500, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        return image;
    };
    for (const bool dark : {false, true}) {
        SunburstPicture picture;
        // Prepared once per colour scheme and then drawn for all six hovers, so a draw that
        // spoiled the kept picture would show up in the next round.
        picture.prepare(segments, size, 2, dark);
        const MapNode* const hovers[] = {nullptr, b.get(), b1.get(), segments[3].node.get(), outside.get(), root.get()};
        for (const MapNode* hovered : hovers) {
            SCOPED_TRACE((hovered ? hovered->name : QStringLiteral("none")).toStdString());
            QImage direct = blank();
            QImage kept = blank();
            {
                // Both painters end with this block, before the pixels are read.
                QPainter p(&direct);
                paintSunburst(p, segments, SunburstGeometry::of(size), hovered, dark);
                QPainter q(&kept);
                picture.draw(q, segments, hovered);
            }
            int painted = 0, off = 0;
            for (int y = 0; y < direct.height(); ++y)
                for (int x = 0; x < direct.width(); ++x) {
                    const QRgb d = direct.pixel(x, y), k = kept.pixel(x, y);
                    if (qAlpha(d) > 0) ++painted;
                    const int diff = std::max({std::abs(qRed(d) - qRed(k)), std::abs(qGreen(d) - qGreen(k)),
                                               std::abs(qBlue(d) - qBlue(k)), std::abs(qAlpha(d) - qAlpha(k))});
                    // A difference of up to 3 in the worst channel passes as rounding; larger ones
                    // may make up less than half a percent of the painted pixels.
                    if (diff > 3) ++off;
                }
            EXPECT_GT(painted, 80'000);
            EXPECT_LT(off, painted / 200) << off << " of " << painted;
        }
    }
}
