#pragma once

#include <QByteArray>
#include <QPainterPath>
#include <QPointF>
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
    // The shipped outline as one fill path in map points, made once.
    static const QPainterPath& path();
};

} // namespace tavimo
