#pragma once

#include <QMetaType>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

namespace tavimo {

// A place on Earth in degrees.
struct GeoCoordinate {
    double latitude = 0;
    double longitude = 0;
    bool operator==(const GeoCoordinate&) const = default;
};

// What the world map shows: this machine, the servers an app talks to and the traced
// routes, with the key that makes it zoom to fit. The inspector builds a new one on
// every update; the map decides from its keys whether anything is drawn or fitted again.
//
// Geometry is in map points of a Web-Mercator world `worldWidth` wide and as high,
// x growing east from longitude −180 and y growing south from the projection's north edge.
struct ConnectionMapView {
    struct Server {
        QString id;
        double latitude = 0;
        double longitude = 0;
        QString label;  // the tag under the dot
        int level = 0;  // 2: seen seconds ago, 1: recently, 0: older
        bool selected = false;
        bool operator==(const Server&) const = default;
    };
    // One router of a traced route.
    struct Stop {
        int n = 0;  // hop number
        double latitude = 0;
        double longitude = 0;
        QString label;
        bool operator==(const Stop&) const = default;
    };
    // One line on the map: from home to a server, or along a traced route.
    struct Line {
        enum class Kind { arc, route };
        Kind kind = Kind::arc;
        int level = 0;
        bool selected = false;
        std::vector<QPointF> points;  // map points; x may run past the world's edge
    };
    // One marker on the map.
    struct Pin {
        GeoCoordinate coordinate;
        QString title;
        bool isHome = false;
        int level = 0;
        bool selected = false;
        std::optional<int> hop;  // route stops only; 0 for an unlabelled dot
    };
    // Everything one redraw puts on the map, lines and pins each in drawing order.
    struct Drawing {
        std::vector<Line> lines;
        std::vector<Pin> pins;
    };

    std::optional<GeoCoordinate> home;
    std::vector<Server> servers;
    QString fitKey;
    std::vector<std::vector<Stop>> routes;

    // MapKit's world width, so the spans below read as they do there.
    static constexpr double worldWidth = 268435456.0;
    // The projection's square world ends at this latitude, north and south.
    static constexpr double edgeLatitude = 85.0511287798066;
    // Each arc is a fixed number of points, both ends included.
    static constexpr int arcPoints = 49;
    // A fitted rectangle is at least this many map points wide and high.
    static constexpr double minimumFitSpan = worldWidth / 40;

    static QPointF project(GeoCoordinate place);
    static GeoCoordinate unproject(QPointF point);

    // What is drawn, to three decimals of a degree: home, each server's id, level and
    // selection, each stop's number and place. Labels and server places are left out,
    // so a change of either alone does not redraw.
    QString drawKey() const;
    // The stops of all routes in order.
    std::vector<Stop> allStops() const;
    // The curve from home to a server, bowing north (sideways on a pure north–south
    // line) and taking the shorter way round the globe.
    static std::vector<QPointF> arc(GeoCoordinate from, GeoCoordinate to);
    // The map-point rectangle to show, before the edge padding: the route stops, else
    // the servers, and home; grown evenly to at least `minimumFitSpan` both ways. None
    // with nothing to show.
    std::optional<QRectF> fitRect() const;
    // The lines and pins: arcs by level (unselected before selected within one), routes
    // after them, the server pins, the route stops, and home last.
    Drawing redraw() const;
    // Whether there is home or a server: only then can a fit key be used up.
    bool canFit() const { return home.has_value() || !servers.empty(); }
};

// What the map keeps between updates: the draw key on screen and the last fit key it
// was fitted to. Both start empty, so the first update with anything to show draws and fits.
class ConnectionMapCoordinator {
public:
    struct Update {
        bool redraw = false;
        bool fit = false;
    };
    // Records what `view` asks for and says what to do.
    Update update(const ConnectionMapView& view);
    const QString& drawnKey() const { return drawnKey_; }
    const QString& fittedKey() const { return fittedKey_; }

private:
    QString drawnKey_;
    QString fittedKey_;
};

} // namespace tavimo

Q_DECLARE_METATYPE(tavimo::ConnectionMapView)
