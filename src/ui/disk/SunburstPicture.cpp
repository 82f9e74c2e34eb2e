#include "ui/disk/SunburstPicture.h"

#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

namespace tavimo {

namespace {

// Where a ring's band starts and ends: halfway across the gaps around it, so a clip
// edge never falls on a wedge's own edge. The innermost band takes in the hole.
double bandInner(const SunburstGeometry& g, int ring) { return ring == 0 ? 0 : g.holeRadius + ring * g.ringWidth; }
double bandOuter(const SunburstGeometry& g, int ring) { return g.holeRadius + (ring + 1) * g.ringWidth; }

void addSector(QPainterPath& area, const SunburstGeometry& g, int ring, double start, double end) {
    QPolygonF outline;
    addSunburstWedge(outline, g.centre, start, end, bandInner(g, ring), bandOuter(g, ring));
    area.addPolygon(outline);
    area.closeSubpath();
}

} // namespace

void SunburstPicture::prepare(const std::vector<SunburstSegment>& segments, QSizeF size, double scale, bool dark) {
    if (!image_.isNull() && size == size_ && scale == scale_ && dark == dark_) return;
    size_ = size;
    scale_ = scale;
    dark_ = dark;
    geometry_ = SunburstGeometry::of(size);
    image_ = QImage();
    if (geometry_.ringWidth <= 0 || scale <= 0) return;
    // The chart's square, widened to whole device pixels so the picture lands on them one to one.
    const double half = 0.5 * std::min(size.width(), size.height());
    const QRect pixels = QRectF((geometry_.centre.x() - half) * scale, (geometry_.centre.y() - half) * scale,
                                2 * half * scale, 2 * half * scale)
                             .toAlignedRect();
    square_ = QRectF(pixels.x() / scale, pixels.y() / scale, pixels.width() / scale, pixels.height() / scale);
    image_ = QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    image_.setDevicePixelRatio(scale);
    image_.fill(Qt::transparent);
    QPainter painter(&image_);
    painter.translate(-square_.topLeft());
    paintSunburstLit(painter, segments, geometry_, dark);
    for (int ring = 0; ring < 3; ++ring) {
        bands_[ring] = QPainterPath();
        addSector(bands_[ring], geometry_, ring, 0, 360);
    }
}

void SunburstPicture::fill(QPainter& painter, QPainterPath& area, int ring, double start, double end,
                           double opacity) const {
    if (end - start >= 360) {
        painter.setClipPath(bands_[ring]);
    } else {
        if (end <= start) return;
        area.clear();
        addSector(area, geometry_, ring, start, end);
        painter.setClipPath(area);
    }
    painter.setOpacity(opacity);
    painter.drawImage(square_.topLeft(), image_);
}

void SunburstPicture::draw(QPainter& painter, const std::vector<SunburstSegment>& segments,
                           const MapNode* hovered) const {
    if (image_.isNull()) return;
    // The hovered wedge lights its own subtree, which is the part of its ring and the
    // rings outside it within its angles; a hovered node above the chart lights all of
    // it; any other hovered node lights nothing.
    const SunburstSegment* lit = nullptr;
    bool allLit = false;
    if (hovered) {
        for (const SunburstSegment& s : segments)
            if (s.node.get() == hovered) {
                lit = &s;
                break;
            }
        allLit = !lit && !segments.empty() && segments.front().node->hasAncestor(*hovered);
    }
    QPainterPath area;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (int ring = 0; ring < 3; ++ring) {
        const double own = sunburstRingOpacity(ring);
        if (!hovered) {
            fill(painter, area, ring, 0, 360, own);
        } else if (allLit) {
            fill(painter, area, ring, 0, 360, 1.0);
        } else if (!lit || ring < lit->ring) {
            fill(painter, area, ring, 0, 360, own * kSunburstDimmed);
        } else {
            fill(painter, area, ring, lit->start, lit->end, 1.0);
            fill(painter, area, ring, lit->end, lit->start + 360, own * kSunburstDimmed);
        }
    }
    painter.restore();
}

} // namespace tavimo
