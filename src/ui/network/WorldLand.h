#pragma once

#include <QByteArray>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <vector>

namespace tavimo {

// The land outline under the world map: Natural Earth's 1:110m land (public domain),
// shipped as a compact resource that scripts/make-land.sh made once.
class WorldLand {
public:
    // Rings of (longitude, latitude) in degrees. A ring that crosses the antimeridian
    // runs on past ±180, and one round a pole is closed along the projection's edge.
    using Ring = std::vector<QPointF>;

    // The rings in `data` (the resource's format); none when it is not that format or
    // ends early, so a damaged file shows sea rather than half a coast.
    static std::vector<Ring> parse(const QByteArray& data);
    // One landmass with the lakes inside it, in map points.
    struct Piece {
        QPainterPath path;
        QRectF bounds;
    };

    // The shipped outline as one fill path in map points, made once.
    static const QPainterPath& path();
    // The same outline as one fill path per landmass, made once. Filling each on its
    // own costs far less than the whole: the rasterizer walks every edge of a path
    // once for each band of rows it fills.
    static const std::vector<Piece>& pieces();
};

} // namespace tavimo
