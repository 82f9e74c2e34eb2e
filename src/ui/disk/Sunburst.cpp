/*
 * Flattens a tree of sized nodes into a flat list of ring wedges, then paints that list and finds
 * the wedge under a point. Angles and rings are fixed when the list is built, while radii come
 * from a SunburstGeometry made for the current frame, so a resize needs no new list. Painting and
 * hit testing must be given the same geometry to agree. A hit is an index into the list that the
 * hit index was built from, so the two have to be replaced together.
 */
#include "ui/disk/Sunburst.h"

#include "platform/ByteCountFormatter.h"
#include "ui/disk/ChartPalette.h"

#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

namespace tavimo {

void appendSunburstSegments(const MapNode& node, int ring, std::optional<int> slot,
                            std::vector<SunburstSegment>& segments, double start, double span) {
    // Stops the recursion after three rings. The size test also keeps the division below away from
    // zero.
    if (ring > 2 || node.size < 1) return;
    double running = start;
    int position = 0;
    for (const MapNode::Ptr& child : node.children) {
        // Each child gets its share of the parent's angle: in a node of size 200 spanning 360°, a
        // child of 50 takes 90°, and a grandchild of 10 inside it takes 18°.
        const double childSpan = double(child->size) * span / double(node.size);
        // A subtree keeps the colour of its ring-0 wedge, counted over all children.
        const std::optional<int> childSlot = ring == 0 ? (child->url ? std::optional(position) : std::nullopt) : slot;
        // In a full circle the minimum span drops children smaller than 1/450 of the node. A
        // dropped child's subtree is skipped with it. Because the walk is depth-first, reaching
        // the cap costs the later siblings their wedges, not the earlier ones' subtrees.
        if (childSpan >= kSunburstMinSpan && segments.size() < std::size_t(kSunburstMaxSegments)) {
            segments.push_back({child, ring, running, running + childSpan, child->url ? childSlot : std::nullopt});
            if (child->isFolder) appendSunburstSegments(*child, ring + 1, childSlot, segments, running, childSpan);
        }
        // Both counters advance for dropped children too, so the wedges after them keep their true
        // angles and their colour slots.
        running += childSpan;
        ++position;
    }
}

std::vector<SunburstSegment> sunburstSegments(const MapNode& node) {
    std::vector<SunburstSegment> segments;
    segments.reserve(std::size_t(kSunburstMaxSegments));
    appendSunburstSegments(node, 0, std::nullopt, segments, 0, 360);
    return segments;
}

double sunburstRingOpacity(int ring) {
    static constexpr double base[] = {0.95, 0.7, 0.5};
    return base[std::clamp(ring, 0, 2)];
}

double sunburstOpacity(const SunburstSegment& segment, const MapNode* hovered) {
    const double own = sunburstRingOpacity(segment.ring);
    if (!hovered) return own;
    if (segment.node.get() == hovered || segment.node->hasAncestor(*hovered)) return 1.0;
    // A ring 1 wedge outside the hovered subtree gets 0.7 * 0.55 = 0.385.
    return own * kSunburstDimmed;
}

// The shorter side sets all radii. A 400 by 300 frame gives a hole of 57 and a ring width of about
// 30.3, so ring 0 runs from 58 to 86.3 and ring 1 starts at 88.3, a gap of 2. The outermost edge
// is at 147, 3 short of the frame. A side below about 6.5 makes the ring width negative, which
// painting and hit testing take as no chart.
SunburstGeometry SunburstGeometry::of(QSizeF size) {
    SunburstGeometry g;
    const double side = std::min(size.width(), size.height());
    g.centre = QPointF(size.width() / 2, size.height() / 2);
    g.holeRadius = 0.19 * side;
    g.ringWidth = (0.5 * side - g.holeRadius - 2) / 3;
    return g;
}

QPointF sunburstPoint(QPointF centre, double degrees, double radius) {
    const double a = degrees * M_PI / 180;
    return {centre.x() + radius * std::sin(a), centre.y() - radius * std::cos(a)};
}

int sunburstWedgeSteps(double start, double end) {
    const double sweep = std::max(0.01, end - start);
    return std::max(2, int(sweep / 2));
}

// Walks both arcs with the same n steps, which gives 2 * (n + 1) points: a 90° wedge has 45 steps
// and 92 points. The lower limit on the sweep matches the one in sunburstWedgeSteps.
void addSunburstWedge(QPolygonF& outline, QPointF centre, double start, double end, double inner, double outer) {
    const double sweep = std::max(0.01, end - start);
    const int n = sunburstWedgeSteps(start, end);
    outline.reserve(outline.size() + 2 * (n + 1));
    for (int i = 0; i <= n; ++i) outline << sunburstPoint(centre, start + i * sweep / n, outer);
    for (int i = n; i >= 0; --i) outline << sunburstPoint(centre, start + i * sweep / n, inner);
}

namespace {

template <class Opacity>
void fillWedges(QPainter& painter, const std::vector<SunburstSegment>& segments, const SunburstGeometry& geometry,
                bool dark, Opacity opacity) {
    if (geometry.ringWidth <= 0) return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QPolygonF outline;
    for (const SunburstSegment& s : segments) {
        outline.clear();
        addSunburstWedge(outline, geometry.centre, s.start, s.end, geometry.inner(s.ring), geometry.outer(s.ring));
        QColor color = mapSlotColor(s.slot).resolve(dark);
        // Multiplies the palette colour's own alpha instead of replacing it, so a translucent
        // colour stays translucent at opacity 1.
        color.setAlphaF(color.alphaF() * opacity(s));
        painter.setBrush(color);
        painter.drawPolygon(outline);
    }
}

} // namespace

void paintSunburst(QPainter& painter, const std::vector<SunburstSegment>& segments, const SunburstGeometry& geometry,
                   const MapNode* hovered, bool dark) {
    fillWedges(painter, segments, geometry, dark, [hovered](const SunburstSegment& s) { return sunburstOpacity(s, hovered); });
}

void paintSunburstLit(QPainter& painter, const std::vector<SunburstSegment>& segments, const SunburstGeometry& geometry,
                      bool dark) {
    fillWedges(painter, segments, geometry, dark, [](const SunburstSegment&) { return 1.0; });
}

SunburstHitIndex::SunburstHitIndex(const std::vector<SunburstSegment>& segments) {
    // Depth-first order lists each ring's wedges by rising angle already.
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const SunburstSegment& s = segments[i];
        if (s.ring >= 0 && s.ring <= 2) rings_[s.ring].push_back({s.start, s.end, int(i)});
    }
}

int SunburstHitIndex::hit(const SunburstGeometry& geometry, QPointF point) const {
    const double dx = point.x() - geometry.centre.x();
    const double dy = point.y() - geometry.centre.y();
    const double r = std::hypot(dx, dy);
    if (geometry.ringWidth <= 0 || r < geometry.inner(0)) return -1;
    // Gives only a candidate ring, since the gaps between rings belong to neither neighbour. With
    // a hole of 57 and a width of 30.3, a radius of 87 falls in ring 0 but lies past its outer
    // edge at 86.3, so the next test rejects it.
    const int ring = int((r - geometry.holeRadius) / geometry.ringWidth);
    if (ring < 0 || ring > 2 || r < geometry.inner(ring) || r > geometry.outer(ring)) return -1;
    // Swapping the arguments and negating y measures clockwise from twelve o'clock, as the
    // segments do. A point straight to the left comes out as -90 and becomes 270.
    double angle = std::atan2(dx, -dy) * 180 / M_PI;
    if (angle < 0) angle += 360;
    const std::vector<Span>& spans = rings_[ring];
    // Finds the first span starting beyond the angle, so the one before it is the only candidate.
    // This needs the spans sorted by start. With spans 0–90 and 100–200, an angle of 95 picks the
    // first and misses, because its end is already passed.
    auto after = std::upper_bound(spans.begin(), spans.end(), angle,
                                  [](double a, const Span& s) { return a < s.start; });
    if (after == spans.begin()) return -1;
    const Span& s = *(after - 1);
    return angle < s.end ? s.index : -1;
}

SunburstCentre sunburstCentre(const MapNode& node, const MapNode* hovered) {
    const MapNode& shown = hovered ? *hovered : node;
    const MapNode::Ptr parent = node.parent.lock();
    SunburstCentre c;
    c.name = shown.name;
    c.sizeText = byteCountText(shown.size);
    c.showArrow = !hovered && parent;
    // The tip follows the charted node, not the hovered one, so it stays put while the name and
    // size change with the hover.
    c.tip = parent ? QStringLiteral("Back up to ") + parent->name : node.name;
    return c;
}

QString sunburstWedgeTip(const MapNode& node) { return node.name + QStringLiteral(" – ") + byteCountText(node.size); }

QString sunburstAccessibleName(const MapNode& node) {
    return QStringLiteral("Disk map of ") + node.name + QStringLiteral(", ") + byteCountText(node.size);
}

} // namespace tavimo
