#pragma once

#include "disk/MapNode.h"

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <optional>
#include <vector>

class QPainter;
class QPolygonF;

namespace tavimo {

// The sunburst's rules: which wedges a node shows, their shapes and opacities, and
// which wedge lies under a point. At most 400 wedges in three rings whatever the
// tree, so the whole chart is rebuilt and repainted on every change.

struct SunburstSegment {
    MapNode::Ptr node;
    int ring = 0;
    // Degrees clockwise from twelve o'clock; `end` > `start`.
    double start = 0;
    double end = 0;
    // The colour slot; none draws gray.
    std::optional<int> slot;
};

constexpr int kSunburstMaxSegments = 400;
constexpr double kSunburstMinSpan = 0.8;

// Appends the wedges below `node` in depth-first order: a wedge, its subtree's, then
// the next sibling. Dropped wedges keep their angle empty.
void appendSunburstSegments(const MapNode& node, int ring, std::optional<int> slot,
                            std::vector<SunburstSegment>& segments, double start, double span);
// The wedges of a whole chart of `node`.
std::vector<SunburstSegment> sunburstSegments(const MapNode& node);

// Full opacity for the hovered subtree, dimmed elsewhere, the ring's own without hover.
double sunburstOpacity(const SunburstSegment& segment, const MapNode* hovered);
// A ring's own opacity, and the share of it left to wedges outside a hovered subtree.
double sunburstRingOpacity(int ring);
constexpr double kSunburstDimmed = 0.55;

// The chart's circles in a frame of `size`, centred on its middle.
struct SunburstGeometry {
    QPointF centre;
    double holeRadius = 0;
    double ringWidth = 0;

    static SunburstGeometry of(QSizeF size);
    double inner(int ring) const { return holeRadius + ring * ringWidth + 1; }
    double outer(int ring) const { return inner(ring) + ringWidth - 2; }
    // The centre button's disc.
    double discDiameter() const { return 2 * holeRadius - 8; }
};

// The point at `degrees` clockwise from twelve o'clock, `radius` from `centre` (y down).
QPointF sunburstPoint(QPointF centre, double degrees, double radius);
// Steps per arc: one about every 2°, at least 2.
int sunburstWedgeSteps(double start, double end);
// The wedge's outline: the outer arc forward, then the inner arc back (a polygon closes itself).
void addSunburstWedge(QPolygonF& outline, QPointF centre, double start, double end, double inner, double outer);

// Fills every wedge in one antialiased pass, in the palette of the dark or light
// appearance, at the opacity the hovered node gives it.
void paintSunburst(QPainter& painter, const std::vector<SunburstSegment>& segments, const SunburstGeometry& geometry,
                   const MapNode* hovered, bool dark);
// The same with every wedge lit (full opacity): what SunburstPicture keeps.
void paintSunburstLit(QPainter& painter, const std::vector<SunburstSegment>& segments, const SunburstGeometry& geometry,
                      bool dark);

// The wedges of each ring in angular order, for hit tests by radius band and angle.
class SunburstHitIndex {
public:
    SunburstHitIndex() = default;
    explicit SunburstHitIndex(const std::vector<SunburstSegment>& segments);
    // The index of the segment under `point`, or -1 (gaps and the hole hit nothing).
    int hit(const SunburstGeometry& geometry, QPointF point) const;

private:
    struct Span {
        double start, end;
        int index;
    };
    std::vector<Span> rings_[3];
};

// The centre button of a chart of `node`: it names the hovered node when there is one.
struct SunburstCentre {
    QString name;
    QString sizeText;
    bool showArrow = false;
    QString tip;
};
SunburstCentre sunburstCentre(const MapNode& node, const MapNode* hovered);
// A wedge's tooltip: its name and size.
QString sunburstWedgeTip(const MapNode& node);
QString sunburstAccessibleName(const MapNode& node);

} // namespace tavimo
