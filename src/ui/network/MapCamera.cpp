/*
 * Does the arithmetic of the map's view: converting between map points and pixels, and making new
 * cameras for zooming, panning, resizing and animation. Cameras are values, so each operation
 * returns a changed copy, and nearly all of them end in `clamped`, which holds the zoom and centre
 * limits. The world repeats sideways, so x differences are taken the shorter way round, while y
 * has hard edges.
 */
#include "ui/network/MapCamera.h"

#include <algorithm>
#include <cmath>

namespace tavimo {

namespace {

constexpr double W = ConnectionMapView::worldWidth;
// The user may zoom in until the view spans a thousandth of the world: the land
// outline has nothing finer to show.
constexpr double deepestSpan = W / 1000;

} // namespace

MapCamera MapCamera::startRegion(QSizeF size) {
    const QPointF nw = ConnectionMapView::project({35 + 50, -40 - 90});
    const QPointF se = ConnectionMapView::project({35 - 50, -40 + 90});
    MapCamera c;
    c.size = size;
    c.centre = ConnectionMapView::project({35, -40});
    // The smaller of the two scales shows the whole region; the other direction shows more than
    // asked.
    c.scale = std::min(size.width() / (se.x() - nw.x()), size.height() / (se.y() - nw.y()));
    return c.clamped();
}

MapCamera MapCamera::fitting(const QRectF& rect, QSizeF size) {
    MapCamera c;
    c.size = size;
    c.centre = rect.center();
    // A view narrower than the padding (100 − 120 = −20) counts as 1 pixel, and a rectangle of a
    // single point as 1 map point wide, so the scale stays positive and finite. `clamped` then
    // limits it.
    const double w = std::max(1.0, size.width() - 2 * 60);
    const double h = std::max(1.0, size.height() - 2 * 70);
    c.scale = std::min(w / std::max(rect.width(), 1.0), h / std::max(rect.height(), 1.0));
    return c.clamped();
}

QPointF MapCamera::toView(QPointF mapPoint) const {
    double dx = mapPoint.x() - centre.x();
    // A point 0.9 W to the east rounds to one whole world and becomes 0.1 W to the west.
    dx -= W * std::round(dx / W);
    return {size.width() / 2 + dx * scale, size.height() / 2 + (mapPoint.y() - centre.y()) * scale};
}

QPointF MapCamera::toMap(QPointF viewPoint) const {
    return {centre.x() + (viewPoint.x() - size.width() / 2) / scale,
            centre.y() + (viewPoint.y() - size.height() / 2) / scale};
}

QRectF MapCamera::visibleRect() const {
    return {toMap({0, 0}), toMap({size.width(), size.height()})};
}

MapCamera MapCamera::zoomed(double factor, QPointF anchor) const {
    const QPointF under = toMap(anchor);
    MapCamera c = *this;
    c.scale = scale * factor;
    // Clamped before the centre is worked out, because the scale may have been cut: using the
    // requested one would let the map slide under the pointer at the zoom limit. The last clamp
    // can still shift the map near the north and south edges.
    c = c.clamped();
    // Put the anchored map point back under the pointer.
    c.centre = under - QPointF(anchor.x() - size.width() / 2, anchor.y() - size.height() / 2) / c.scale;
    return c.clamped();
}

MapCamera MapCamera::panned(QPointF delta) const {
    MapCamera c = *this;
    c.centre -= delta / scale;
    return c.clamped();
}

MapCamera MapCamera::resized(QSizeF newSize) const {
    MapCamera c = *this;
    c.size = newSize;
    return c.clamped();
}

MapCamera MapCamera::between(const MapCamera& to, double t) const {
    // Returns the target itself, so an animation ends exactly on it, without rounding left over.
    if (t >= 1) return to;
    MapCamera c = to;
    double dx = to.centre.x() - centre.x();
    dx -= W * std::round(dx / W);
    c.centre = QPointF(centre.x() + dx * t, centre.y() + (to.centre.y() - centre.y()) * t);
    // Equal steps of `t` multiply the scale equally: from 1 to 4, halfway is 2, not 2.5. Both
    // scales must be above zero.
    c.scale = scale * std::pow(to.scale / scale, t);
    return c.clamped();
}

MapCamera MapCamera::clamped() const {
    MapCamera c = *this;
    if (size.width() <= 0 || size.height() <= 0) return c;
    // The whole world's height fits the view at the widest zoom.
    const double widest = std::min(size.width(), size.height()) / W;
    const double deepest = std::max(size.width(), size.height()) / deepestSpan;
    // Written as a negation so that NaN is caught as well as zero and negative scales.
    if (!(c.scale > 0)) c.scale = widest;
    c.scale = std::clamp(c.scale, widest, deepest);
    // Floor also brings negative x back into the world: −0.25 W becomes 0.75 W.
    c.centre.rx() -= W * std::floor(c.centre.x() / W);
    const double halfHeight = size.height() / 2 / c.scale;
    // When the view is as tall as the world or taller, the clamp's lower bound would pass its
    // upper one, so the centre is put in the middle instead.
    c.centre.ry() = halfHeight * 2 >= W ? W / 2 : std::clamp(c.centre.y(), halfHeight, W - halfHeight);
    return c;
}

// The left edge is not wrapped, so it can lie in a neighbouring copy. An 800 by 400 view at the
// widest zoom spans two worlds: centred on W / 2 it runs from −0.5 W to 1.5 W and needs copies −1,
// 0 and 1.
int MapCamera::firstCopy() const { return int(std::floor(visibleRect().left() / W)); }

int MapCamera::lastCopy() const { return int(std::floor(visibleRect().right() / W)); }

} // namespace tavimo
