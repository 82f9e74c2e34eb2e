#pragma once

#include "ui/network/ConnectionMapView.h"

#include <QPointF>
#include <QSizeF>
#include <optional>
#include <vector>

namespace tavimo {

// A colour as sRGB components and opacity, 0 to 1.
struct MapColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    bool operator==(const MapColor&) const = default;
};

// How the world map strokes its lines and colours its pins.
namespace connection_map_style {

// One pass of a line's stroke; a glow is a few wider, fainter passes under the line.
struct Stroke {
    MapColor color;
    double width = 0;
    bool operator==(const Stroke&) const = default;
};

struct LineStyle {
    MapColor color;
    double width = 0;
    std::optional<MapColor> glow;
    bool roundJoins = false;  // every line has round caps; routes also round joins
    bool operator==(const LineStyle&) const = default;
};

// The platform's orange, in the light or the dark appearance.
MapColor systemOrange(bool dark);
// Routes orange; arcs by level; a selected arc orange and one point wider than its level.
LineStyle lineStyle(const ConnectionMapView::Line& line, bool dark);
// What is stroked for a line, bottom first: the glow's passes (none without a glow),
// then the line itself. Each pass replaces what the one before drew where it covers
// it; the passes stand in for a shadow blurred by 7 points.
std::vector<Stroke> strokes(const LineStyle& style);
// The dot and tag outline of a server pin.
MapColor levelColor(int level, bool selected, bool dark);
// The height of the marker at the top of a pin: the part centred on its coordinate.
double markerHeight(const ConnectionMapView::Pin& pin);
// Where a pin's badge of `size` goes so that its marker's centre sits on `anchor`
// and the name tag hangs below it.
QPointF pinOrigin(QPointF anchor, QSizeF size, double markerHeight);

} // namespace connection_map_style

} // namespace tavimo
