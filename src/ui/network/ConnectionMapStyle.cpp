/*
 * Turns a line's kind, level and selection into colours and widths, and works out how tall a pin's
 * marker is and where its badge goes. Nothing here keeps state: each result depends on the
 * arguments alone. A line goes through two steps, first to a style with an optional glow, then to
 * the list of strokes that draws that style.
 */
#include "ui/network/ConnectionMapStyle.h"

namespace tavimo::connection_map_style {

MapColor systemOrange(bool dark) { return dark ? MapColor{1.0, 0.624, 0.039, 1} : MapColor{1.0, 0.584, 0.0, 1}; }

LineStyle lineStyle(const ConnectionMapView::Line& line, bool dark) {
    const MapColor orange = systemOrange(dark);
    MapColor glowOrange = orange;
    glowOrange.alpha = 0.8;
    // Routes leave here, before level and selection are read, so neither changes how a route
    // looks.
    if (line.kind == ConnectionMapView::Line::Kind::route) return {orange, 3.5, glowOrange, true};
    LineStyle style;
    switch (line.level) {
    case 2:
        style = {{0.45, 0.95, 0.45, 1}, 3.5, MapColor{0.45, 1, 0.45, 0.9}, false};
        break;
    case 1:
        style = {{0.62, 0.82, 1, 0.95}, 2.2, MapColor{0.62, 0.82, 1, 0.5}, false};
        break;
    default:
        style = {{0.62, 0.82, 1, 0.45}, 1.4, std::nullopt, false};
        break;
    }
    // Applied over the level's style, so a selected level 0 arc becomes 2.4 wide and gains a glow
    // its level doesn't have.
    if (line.selected) {
        style.color = orange;
        style.width += 1;
        style.glow = glowOrange;
    }
    return style;
}

std::vector<Stroke> strokes(const LineStyle& style) {
    std::vector<Stroke> out;
    if (style.glow) {
        // Widest and faintest first, each drawn over the one before (not blended with
        // it), fading out about 7 points from the line.
        const struct {
            double extra;
            double opacity;
        } passes[] = {{12, 0.15}, {7, 0.35}, {3, 0.6}};
        // The extra width is split between both sides. A route, 3.5 wide with glow alpha 0.8, gets
        // passes 15.5, 10.5 and 6.5 wide at alphas 0.12, 0.28 and 0.48.
        for (const auto& p : passes) {
            MapColor c = *style.glow;
            c.alpha *= p.opacity;
            out.push_back({c, style.width + p.extra});
        }
    }
    out.push_back({style.color, style.width});
    return out;
}

MapColor levelColor(int level, bool selected, bool dark) {
    if (selected) return systemOrange(dark);
    if (level == 2) return {0.4, 0.9, 0.4, 1};
    if (level == 1) return {0.55, 0.78, 1.0, 1};
    return {0.55, 0.78, 1.0, 0.7};
}

double markerHeight(const ConnectionMapView::Pin& pin) {
    if (pin.isHome) return 44;
    if (!pin.hop) return 16;
    return *pin.hop != 0 ? 20 : 9;
}

QPointF pinOrigin(QPointF anchor, QSizeF size, double markerHeight) {
    // The view's centre sits (height − marker) / 2 below the coordinate.
    const QPointF centre = anchor + QPointF(0, (size.height() - markerHeight) / 2);
    // The badge height cancels out, leaving the top at anchor y minus half the marker. With anchor
    // y 100, height 60 and marker 20, the centre is at 120 and the top at 90, so the marker spans
    // 90 to 110.
    return centre - QPointF(size.width() / 2, size.height() / 2);
}

} // namespace tavimo::connection_map_style
