/*
 * Checks the maths behind the connection map without opening a window. A ConnectionMapView holds
 * home, servers and routes in degrees, and project() places them on a square world of side W with
 * y growing southwards. From there fitRect() gives the area that MapCamera::fitting() shows,
 * redraw() gives lines and pins in drawing order, and the style functions give their colours and
 * sizes. ConnectionMapCoordinator compares the view's fit key and draw key with the ones it last
 * used, so a repeated update asks for nothing new. The last test parses the land outline shipped
 * as a resource.
 */
#include "ui/network/ConnectionMapStyle.h"
#include "ui/network/ConnectionMapView.h"
#include "ui/network/MapCamera.h"
#include "ui/network/WorldLand.h"

#include <QFile>
#include <cmath>

#include <gtest/gtest.h>

using namespace tavimo;
namespace style = connection_map_style;
using View = ConnectionMapView;

namespace {

constexpr double W = View::worldWidth;

View::Server server(const QString& id, double lat, double lon, int level = 0, bool selected = false,
                    const QString& label = QStringLiteral("tag")) {
    return {id, lat, lon, label, level, selected};
}

QStringList ids(const std::vector<View::Line>& lines, const View& view) {
    // Which server each arc goes to, by its end point.
    QStringList out;
    for (const auto& line : lines) {
        if (line.kind != View::Line::Kind::arc) continue;
        for (const auto& s : view.servers) {
            QPointF end = View::project({s.latitude, s.longitude});
            // An arc may end a whole world east or west of its server; remainder() brings a
            // difference of W or −W to 0. Two servers at one place would both be listed.
            if (std::abs(std::remainder(line.points.back().x() - end.x(), W)) < 1 && std::abs(line.points.back().y() - end.y()) < 1)
                out << s.id;
        }
    }
    return out;
}

} // namespace

TEST(ConnectionMapProjection, WorldCornersAndRoundTrip) {
    EXPECT_EQ(View::project({0, -180}), QPointF(0, W / 2));
    EXPECT_EQ(View::project({0, 0}), QPointF(W / 2, W / 2));
    EXPECT_NEAR(View::project({View::edgeLatitude, 180}).y(), 0, 1);
    EXPECT_NEAR(View::project({-90, 0}).y(), W, 1) << "beyond the edge is the edge";
    const GeoCoordinate back = View::unproject(View::project({48.8566, 2.3522}));
    EXPECT_NEAR(back.latitude, 48.8566, 1e-9);
    EXPECT_NEAR(back.longitude, 2.3522, 1e-9);
}

TEST(ConnectionMapArc, FortyNinePointsExactEndsBowingNorth) {
    struct Case {
        const char* name;
        GeoCoordinate from, to;
        double crossSign;  // the bow's side in x for a north–south line, else 0
    } cases[] = {
        {"eastbound", {40, -100}, {40, 10}, 0},
        {"westbound", {40, 10}, {40, -100}, 0},
        {"south-east", {50, 0}, {-30, 60}, 0},
        {"north-west", {-30, 60}, {50, 0}, 0},
        {"due south", {50, 10}, {-20, 10}, 1},  // bows west
        {"due north", {-20, 10}, {50, 10}, -1},  // bows east
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto points = View::arc(c.from, c.to);
        // 49 points make 48 steps, so index 24 is exactly the middle of the curve.
        ASSERT_EQ(points.size(), 49u);
        const QPointF p0 = View::project(c.from), p1 = View::project(c.to);
        EXPECT_EQ(points.front(), p0);
        EXPECT_EQ(points.back(), p1);
        const QPointF mid = points[24];
        const QPointF chordMid = (p0 + p1) / 2;
        if (c.crossSign == 0) {
            // North of the straight line at its middle (smaller y).
            EXPECT_LT(mid.y(), chordMid.y());
        } else {
            // A north–south chord gives no bow to measure in y, so the side is checked in x:
            // crossSign 1 wants the middle west of the chord, −1 east of it.
            EXPECT_NEAR(mid.y(), chordMid.y(), 1);
            // A pure north–south line bows sideways: (−dy, dx) with dx = 0.
            EXPECT_GT(c.crossSign * (chordMid.x() - mid.x()), 0.0);
        }
        // The bow is 0.1 of the length at the middle (half of the control's 0.2).
        const double length = std::hypot(p1.x() - p0.x(), p1.y() - p0.y());
        // At its middle a quadratic curve has gone half way to its control point: a chord of 100
        // has its control 20 off and its middle 10 off. The tolerance scales with the length.
        EXPECT_NEAR(std::hypot(mid.x() - chordMid.x(), mid.y() - chordMid.y()), 0.1 * length, length * 1e-9);
    }
}

TEST(ConnectionMapArc, ShortWayAcrossTheAntimeridian) {
    // 340 degrees apart by number but 20 the short way: the start is at W/36, and the end, at
    // 35W/36, is moved by −W to −W/36. The distance is W/18, under the W/10 allowed below.
    const auto east = View::arc({60, -170}, {60, 170});
    EXPECT_LT(east.back().x(), 0) << "the far end lies a world to the west";
    EXPECT_NEAR(east.back().x(), View::project({60, 170}).x() - W, 1e-6);
    EXPECT_LT(std::abs(east.back().x() - east.front().x()), W / 10);
    const auto west = View::arc({60, 170}, {60, -170});
    EXPECT_GT(west.back().x(), W);
    EXPECT_NEAR(west.back().x(), View::project({60, -170}).x() + W, 1e-6);
    for (const auto* line : {&east, &west}) EXPECT_LT((*line)[24].y(), (*line)[0].y()) << "still bowing north";
    // Half a world apart or less stays where it is.
    const auto near = View::arc({0, -90}, {0, 89});
    // 179 degrees apart, one short of half a world, so the end is not moved.
    EXPECT_EQ(near.back(), View::project({0, 89}));
}

TEST(ConnectionMapFit, StopsBeforeServersHomeAddedSmallRectGrown) {
    View v;
    v.servers = {server("a", 10, 10), server("b", 20, 40)};
    // The top left corner pairs the northernmost latitude, 20, with the westernmost longitude, 10,
    // which belong to different servers.
    EXPECT_EQ(*v.fitRect(), QRectF(View::project({20, 10}), View::project({10, 40})));

    v.home = GeoCoordinate{50, -20};
    EXPECT_EQ(*v.fitRect(), QRectF(View::project({50, -20}), View::project({10, 40})));

    // The empty route adds nothing. The stops move the bottom to −15 and the right side to 110,
    // while home still sets the top left.
    v.routes = {{}, {{1, -10, 100, "x"}, {2, -15, 110, "y"}}};
    EXPECT_EQ(*v.fitRect(), QRectF(View::project({50, -20}), View::project({-15, 110})))
        << "route stops replace the servers";

    // A tiny rectangle (home and one server a few km apart) grows by the same amount on
    // every side to the minimum span in its larger shortfall.
    View tiny;
    tiny.home = GeoCoordinate{52.52, 13.40};
    tiny.servers = {server("s", 52.50, 13.45)};
    const QPointF a = View::project({52.52, 13.40}), b = View::project({52.50, 13.45});
    const QRectF raw(QPointF(a.x(), a.y()), QPointF(b.x(), b.y()));
    const QRectF r = *tiny.fitRect();
    // Half the shortfall goes above and below and the same amount left and right, so the width
    // ends up above the minimum span.
    const double grow = (View::minimumFitSpan - raw.height()) / 2;  // the height is the shorter side
    EXPECT_NEAR(r.height(), View::minimumFitSpan, 1e-6);
    EXPECT_NEAR(r.width(), raw.width() + 2 * grow, 1e-6);
    EXPECT_EQ(r.center(), raw.center());

    // Wide but flat: only the shortfall in height counts, both sides grow by it.
    View flat;
    flat.servers = {server("a", 0, -50), server("b", 0, 50)};
    const QRectF f = *flat.fitRect();
    EXPECT_NEAR(f.height(), View::minimumFitSpan, 1e-6);
    EXPECT_NEAR(f.width(), W * 100 / 360 + View::minimumFitSpan, 1e-6);

    EXPECT_FALSE(View{}.fitRect());
}

TEST(ConnectionMapCoordinator, FitKeyKeptUntilSomethingShowsAndRedrawByKey) {
    ConnectionMapCoordinator c;
    View v;
    v.fitKey = QStringLiteral("app|||0||0");
    // With nothing to show the fit key is not stored, so the same key can still fit later; storing
    // it here would leave the map unfitted once servers arrive.
    auto u = c.update(v);
    EXPECT_FALSE(u.fit) << "nothing to show";
    EXPECT_EQ(c.fittedKey(), QString());
    EXPECT_FALSE(u.redraw) << "an empty key equals the empty start";

    v.servers = {server("1.00,2.00", 1, 2, 2)};
    u = c.update(v);
    EXPECT_TRUE(u.fit) << "same key, fitted once there is a server";
    EXPECT_TRUE(u.redraw);
    EXPECT_EQ(c.fittedKey(), v.fitKey);

    u = c.update(v);
    EXPECT_FALSE(u.fit);
    EXPECT_FALSE(u.redraw);

    // A label or a server's coordinates alone: no redraw.
    v.servers[0].label = QStringLiteral("Berlin");
    v.servers[0].latitude = 1.004;
    // The draw key holds a server's id, level and selection, not its label or position, so these
    // two edits wait for the next redraw.
    EXPECT_FALSE(c.update(v).redraw);
    // Its selection: a redraw.
    v.servers[0].selected = true;
    EXPECT_TRUE(c.update(v).redraw);
    // Home alone lets a new key fit.
    View homeOnly;
    homeOnly.home = GeoCoordinate{1, 2};
    homeOnly.fitKey = QStringLiteral("other");
    EXPECT_TRUE(c.update(homeOnly).fit);
}

TEST(ConnectionMapDrawKey, Format) {
    View v;
    // Coordinates are written with three decimals, so 52.52004 becomes 52.520, and so does
    // 52.52044 further down.
    v.home = GeoCoordinate{52.52004, 13.4};
    v.servers = {server("37.77,-122.42", 37.77, -122.42, 2, true), server("x", 0, 0, 0, false)};
    // The empty route leaves no part in the key. Stops carry their number and place but not their
    // label.
    v.routes = {{{1, 50.1, 8.6824, "Frankfurt"}}, {}, {{3, -33.8688, 151.2093, ""}}};
    EXPECT_EQ(v.drawKey(),
              QStringLiteral("h52.520,13.400;37.77,-122.42|2|1;x|0|0;r1:50.100,8.682;r3:-33.869,151.209"));
    EXPECT_EQ(View{}.drawKey(), QString());
    // Below a thousandth of a degree, home does not move in the key.
    View moved = v;
    moved.home->latitude += 0.0004;
    EXPECT_EQ(moved.drawKey(), v.drawKey());
}

TEST(ConnectionMapRedraw, ArcOrderPinsRoutesAndHomeLast) {
    View v;
    v.home = GeoCoordinate{48, 2};
    v.servers = {server("two", 40, -74, 2), server("selzero", 35, 139, 0, true), server("one", 51, 0, 1),
                 server("zero", -33, 151, 0), server("selone", 1, 103, 1, true)};
    const View::Drawing d = v.redraw();
    // The level counts first, then selection: selzero comes after zero but still before one, so
    // being selected does not lift an arc above the next level.
    EXPECT_EQ(ids(d.lines, v), (QStringList{"zero", "selzero", "one", "selone", "two"}));
    ASSERT_EQ(d.pins.size(), 6u);
    EXPECT_EQ(d.pins[1].title, QStringLiteral("tag"));
    EXPECT_TRUE(d.pins[1].selected);
    EXPECT_FALSE(d.pins[1].hop);
    EXPECT_TRUE(d.pins.back().isHome);
    EXPECT_EQ(d.pins.back().title, QStringLiteral("This Mac"));
    EXPECT_EQ(d.pins.back().level, 2);

    // Without home: pins, no arcs; a route starts at its first stop.
    View away = v;
    away.home.reset();
    away.routes = {{{1, 10, 10, "A"}, {2, 11, 12, "B"}}};
    const View::Drawing a = away.redraw();
    // One line for the route and no arcs, since an arc needs home to start from. The 7 pins are 5
    // servers and 2 stops.
    ASSERT_EQ(a.lines.size(), 1u);
    EXPECT_EQ(a.lines[0].kind, View::Line::Kind::route);
    EXPECT_EQ(a.lines[0].points.front(), View::project({10, 10}));
    EXPECT_EQ(a.pins.size(), 7u);
    EXPECT_FALSE(a.pins.back().isHome);
}

TEST(ConnectionMapRedraw, OneRouteNumberedStopsSeveralRoutesPlainDots) {
    View v;
    v.home = GeoCoordinate{48, 2};
    v.routes = {{{1, 50, 8, "Frankfurt"}, {4, 52, 5, "Amsterdam"}}};
    View::Drawing d = v.redraw();
    ASSERT_EQ(d.lines.size(), 1u);
    EXPECT_EQ(d.lines[0].points.size(), 3u) << "home, then the stops";
    EXPECT_EQ(d.lines[0].points.front(), View::project({48, 2}));
    ASSERT_EQ(d.pins.size(), 3u);
    EXPECT_EQ(d.pins[1].hop, 4);
    EXPECT_EQ(d.pins[1].title, QStringLiteral("Amsterdam"));
    EXPECT_EQ(d.pins[1].level, 2);
    EXPECT_TRUE(d.pins[1].selected);

    v.routes.push_back({{2, 40, -3, "Madrid"}});
    v.routes.push_back({});  // an empty route draws nothing
    d = v.redraw();
    EXPECT_EQ(d.lines.size(), 2u);
    // Three stops from two routes, and home. Hop 0 marks a plain dot, while a server's pin has no
    // hop at all.
    ASSERT_EQ(d.pins.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(d.pins[i].hop, 0);
        EXPECT_EQ(d.pins[i].title, QString());
    }
    EXPECT_TRUE(d.pins[3].isHome);
}

TEST(ConnectionMapStyle, LineTable) {
    using K = View::Line::Kind;
    const MapColor orange = style::systemOrange(false);
    MapColor orangeGlow = orange;
    orangeGlow.alpha = 0.8;
    // Selection replaces the level's colour with orange and makes the line one point wider: 3.5 to
    // 4.5, 2.2 to 3.2, 1.4 to 2.4. A level without its own style, such as 7, is drawn like 0.
    struct Case {
        const char* name;
        View::Line line;
        style::LineStyle expected;
    } cases[] = {
        {"route", {K::route, 0, false, {}}, {orange, 3.5, orangeGlow, true}},
        {"level 2", {K::arc, 2, false, {}}, {{0.45, 0.95, 0.45, 1}, 3.5, MapColor{0.45, 1, 0.45, 0.9}, false}},
        {"level 1", {K::arc, 1, false, {}}, {{0.62, 0.82, 1, 0.95}, 2.2, MapColor{0.62, 0.82, 1, 0.5}, false}},
        {"level 0", {K::arc, 0, false, {}}, {{0.62, 0.82, 1, 0.45}, 1.4, std::nullopt, false}},
        {"level 7", {K::arc, 7, false, {}}, {{0.62, 0.82, 1, 0.45}, 1.4, std::nullopt, false}},
        {"selected 2", {K::arc, 2, true, {}}, {orange, 4.5, orangeGlow, false}},
        {"selected 1", {K::arc, 1, true, {}}, {orange, 3.2, orangeGlow, false}},
        {"selected 0", {K::arc, 0, true, {}}, {orange, 2.4, orangeGlow, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const style::LineStyle s = style::lineStyle(c.line, false);
        EXPECT_EQ(s.color, c.expected.color);
        EXPECT_NEAR(s.width, c.expected.width, 1e-12);
        EXPECT_EQ(s.glow, c.expected.glow);
        EXPECT_EQ(s.roundJoins, c.expected.roundJoins);
        // The glow: wider, fainter passes in the glow colour under the line itself.
        const auto passes = style::strokes(s);
        // Three glow passes and the line, or the line alone. The line comes last so that it covers
        // the glow.
        ASSERT_EQ(passes.size(), s.glow ? 4u : 1u);
        EXPECT_EQ(passes.back(), (style::Stroke{s.color, s.width}));
        for (std::size_t i = 0; i + 1 < passes.size(); ++i) {
            EXPECT_GT(passes[i].width, passes[i + 1].width);
            // s.glow is read only when it has a value: without a glow there is one pass and the
            // loop does not run.
            EXPECT_LT(passes[i].color.alpha, s.glow->alpha);
            EXPECT_EQ(passes[i].color.red, s.glow->red);
        }
    }
    EXPECT_EQ(style::lineStyle({K::route, 0, false, {}}, true).color, style::systemOrange(true));
}

TEST(ConnectionMapStyle, LevelColoursMarkersAndPinOffsets) {
    EXPECT_EQ(style::levelColor(2, false, false), (MapColor{0.4, 0.9, 0.4, 1}));
    EXPECT_EQ(style::levelColor(1, false, false), (MapColor{0.55, 0.78, 1.0, 1}));
    EXPECT_EQ(style::levelColor(0, false, false), (MapColor{0.55, 0.78, 1.0, 0.7}));
    EXPECT_EQ(style::levelColor(2, true, true), style::systemOrange(true));

    // Among pins other than home the hop decides: none for a server badge (16), a number above 0
    // for a labelled stop (20), 0 for a dot (9).
    struct Case {
        View::Pin pin;
        double marker;
    } cases[] = {
        {{{}, "This Mac", true, 2, false, std::nullopt}, 44},
        {{{}, "Berlin", false, 1, false, std::nullopt}, 16},
        {{{}, "Frankfurt", false, 2, true, 3}, 20},
        {{{}, "", false, 2, true, 0}, 9},
    };
    for (const Case& c : cases) EXPECT_EQ(style::markerHeight(c.pin), c.marker) << c.pin.title.toStdString();

    // A server badge 80 wide and 40 high (16 marker, 3 gap, 21 tag): the dot's centre on
    // the anchor, so the badge starts 8 above it.
    EXPECT_EQ(style::pinOrigin({100, 200}, {80, 40}, 16), QPointF(60, 192));
    // Home is all marker: centred on the anchor.
    EXPECT_EQ(style::pinOrigin({100, 200}, {44, 44}, 44), QPointF(78, 178));
}

TEST(MapCamera, FitShowsTheRectInsideThePaddingAndWraps) {
    const QSizeF size(800, 600);
    const QRectF rect(View::project({60, -20}), View::project({20, 40}));
    const MapCamera c = MapCamera::fitting(rect, size);
    const QPointF tl = c.toView(rect.topLeft()), br = c.toView(rect.bottomRight());
    EXPECT_GE(tl.x(), 60 - 1e-6);
    EXPECT_GE(tl.y(), 70 - 1e-6);
    EXPECT_LE(br.x(), 800 - 60 + 1e-6);
    EXPECT_LE(br.y(), 600 - 70 + 1e-6);
    // One of the two directions is filled to its padding.
    EXPECT_TRUE(std::abs(tl.x() - 60) < 1e-6 || std::abs(tl.y() - 70) < 1e-6);

    // A point a world away is drawn at the copy nearest the centre.
    EXPECT_NEAR(c.toView(rect.topLeft() + QPointF(W, 0)).x(), tl.x(), 1e-6);
    // View → map → view.
    const QPointF back = c.toView(c.toMap({123, 456}));
    EXPECT_NEAR(back.x(), 123, 1e-6);
    EXPECT_NEAR(back.y(), 456, 1e-6);
}

TEST(MapCamera, StartRegionZoomAroundPointerAndLimits) {
    const MapCamera start = MapCamera::startRegion({900, 600});
    EXPECT_EQ(start.centre, View::project({35, -40}));
    // 180° of longitude fill the width or 100° of latitude the height, whichever is less.
    const double spanX = W / 2;
    // Latitudes 85 and −15 are 50 either side of the centre at 35. The height has to be measured
    // after projection, because degrees of latitude are not evenly spaced in y.
    const double spanY = View::project({-15, 0}).y() - View::project({85, 0}).y();
    EXPECT_NEAR(start.scale, std::min(900 / spanX, 600 / spanY), 1e-15);

    const QPointF pointer(200, 150);
    // Taken before zooming: this place must still be under the pointer afterwards, which means the
    // centre moves along with the scale.
    const QPointF under = start.toMap(pointer);
    const MapCamera in = start.zoomed(2, pointer);
    EXPECT_NEAR(in.scale, start.scale * 2, 1e-15);
    EXPECT_NEAR(in.toView(under).x(), pointer.x(), 1e-6);
    EXPECT_NEAR(in.toView(under).y(), pointer.y(), 1e-6);

    // Zoomed all the way out the world's height fills the view and north stays at the top.
    const MapCamera out = start.zoomed(1e-6, pointer);
    // The factor 1e-6 is cut off at the scale where the world's height W fills the 600 points of
    // the view.
    EXPECT_NEAR(out.scale, 600 / W, 1e-15);
    EXPECT_NEAR(out.toView({0, 0}).y(), 0, 1e-6);

    // Panned past the edge the camera wraps; north and south stop at the edge.
    const MapCamera east = start.panned({-1e9, 0});
    EXPECT_GE(east.centre.x(), 0);
    EXPECT_LT(east.centre.x(), W);
    // y is clamped instead of wrapped, so even a huge pan leaves the north edge at the top.
    EXPECT_NEAR(start.panned({0, 1e9}).toView({0, 0}).y(), 0, 1e-6);
}

TEST(WorldLand, ShippedOutlineAndDamagedData) {
    QFile file(QStringLiteral(":/Tavimo/land-110m.bin"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    // Points hold longitude in x and latitude in y, in degrees, so y grows northwards here, unlike
    // in projected points.
    const auto rings = WorldLand::parse(data);
    EXPECT_EQ(rings.size(), 126u);
    std::size_t points = 0;
    double minLat = 90, maxLon = -1000;
    for (const auto& r : rings) {
        points += r.size();
        for (const QPointF& p : r) {
            minLat = std::min(minLat, p.y());
            maxLon = std::max(maxLon, p.x());
        }
    }
    EXPECT_GT(points, 5000u);
    EXPECT_NEAR(minLat, -85.05, 0.01) << "Antarctica reaches the projection's edge";
    EXPECT_GT(maxLon, 180) << "a coast across the antimeridian runs on";
    EXPECT_FALSE(WorldLand::path().isEmpty());

    // parse() accepts only the exact length: a byte too few or too many gives no rings at all, not
    // a partial outline.
    EXPECT_TRUE(WorldLand::parse(data.left(data.size() - 1)).empty()) << "cut short";
    EXPECT_TRUE(WorldLand::parse(data + "x").empty()) << "trailing bytes";
    EXPECT_TRUE(WorldLand::parse("TLND").empty());
    EXPECT_TRUE(WorldLand::parse(QByteArray()).empty());
    QByteArray other = data;
    // One changed byte right after the first four is enough to reject otherwise intact data.
    other[4] = 2;
    EXPECT_TRUE(WorldLand::parse(other).empty()) << "another format";
}
