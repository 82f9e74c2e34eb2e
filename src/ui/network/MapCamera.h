#pragma once

#include "ui/network/ConnectionMapView.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace tavimo {

// What part of the world map a view of `size` pixels shows: the map point at its centre
// and the pixels per map point. The world repeats east and west (copies at x ± W);
// north and south it ends at the projection's edge.
struct MapCamera {
    QPointF centre{ConnectionMapView::worldWidth / 2, ConnectionMapView::worldWidth / 2};
    double scale = 1.0 / 262144;  // pixels per map point
    QSizeF size;

    // The region a fresh map shows: centred on (35, −40), 100° of latitude by 180° of longitude.
    static MapCamera startRegion(QSizeF size);
    // `rect` (map points) shown whole inside the view less the edge padding: 70 above
    // and below, 60 left and right.
    static MapCamera fitting(const QRectF& rect, QSizeF size);

    // The view point of a map point, taken at the world copy nearest the view's centre.
    QPointF toView(QPointF mapPoint) const;
    // The map point under a view point (x unwrapped, as near the centre as the view).
    QPointF toMap(QPointF viewPoint) const;
    // The map rectangle the view shows.
    QRectF visibleRect() const;
    // Zoomed by `factor` keeping the map point under `anchor` (view point) where it is.
    MapCamera zoomed(double factor, QPointF anchor) const;
    // Moved so that the map follows a pointer dragged by `delta` pixels.
    MapCamera panned(QPointF delta) const;
    // The same camera for another view size.
    MapCamera resized(QSizeF newSize) const;
    // Between this camera and `to` at `t` (0 to 1): the centre moves straight (the
    // shorter way round), the scale evenly in steps of zoom.
    MapCamera between(const MapCamera& to, double t) const;
    // Within the zoom limits, its x within the world, and the world's edges kept out of
    // view north and south where the view is smaller than the world.
    MapCamera clamped() const;
    // The world copies (…, −1, 0, 1, …) that reach into the view.
    int firstCopy() const;
    int lastCopy() const;

    bool operator==(const MapCamera&) const = default;
};

} // namespace tavimo
