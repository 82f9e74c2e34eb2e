/*
 * Ties the sunburst to the scene: it lays out wedges for the node it is given, paints them through
 * a kept picture and turns pointer events into requests. A new node or revision goes through
 * rebuild, which replaces the wedges and their hit index together and drops the picture; the next
 * paint makes it again. Pointer handling never writes hovered_ itself: it emits hoverRequested,
 * and the drawing changes only once setHovered is called.
 */
#include "ui/disk/SunburstItem.h"

#include "ui/disk/MapNodeRef.h"
#include "ui/disk/SunburstPicture.h"

#include <QPainter>
#include <cmath>

namespace tavimo {

SunburstItem::SunburstItem(QQuickItem* parent)
    : QQuickPaintedItem(parent), picture_(std::make_unique<SunburstPicture>()) {
    setAntialiasing(true);
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
}

// Defined here because unique_ptr needs the complete SunburstPicture type to destroy it, and the
// header only declares it.
SunburstItem::~SunburstItem() = default;

QVariant SunburstItem::node() const { return MapNodeRef::wrap(node_); }

void SunburstItem::setNode(const QVariant& node) {
    MapNode::Ptr n = MapNodeRef::unwrap(node);
    // Compares node identity, so a node whose sizes changed in place is ignored here and needs a
    // new revision to be laid out again.
    if (n == node_) return;
    node_ = std::move(n);
    // Forgetting the wedge empties the tooltip and makes the next pointer move over a wedge ask
    // for the hover again, even on the same node.
    underPointer_.reset();
    rebuild();
    emit nodeChanged();
    emit pointerChanged();
}

void SunburstItem::setRevision(int revision) {
    if (revision == revision_) return;
    revision_ = revision;
    underPointer_.reset();
    rebuild();
    emit revisionChanged();
    emit pointerChanged();
}

QVariant SunburstItem::hovered() const { return MapNodeRef::wrap(hovered_); }

void SunburstItem::setHovered(const QVariant& hovered) {
    MapNode::Ptr h = MapNodeRef::unwrap(hovered);
    if (h == hovered_) return;
    hovered_ = std::move(h);
    // The wedges stay; only their opacities change, which the kept picture gives.
    update();
    emit centreChanged();
    emit hoveredChanged();
}

void SunburstItem::setDark(bool dark) {
    if (dark == dark_) return;
    dark_ = dark;
    picture_->invalidate();
    update();
    emit darkChanged();
}

QString SunburstItem::pointerTip() const { return underPointer_ ? sunburstWedgeTip(*underPointer_) : QString(); }

QString SunburstItem::centreName() const { return node_ ? sunburstCentre(*node_, hovered_.get()).name : QString(); }
QString SunburstItem::centreSize() const { return node_ ? sunburstCentre(*node_, hovered_.get()).sizeText : QString(); }
bool SunburstItem::centreArrow() const { return node_ && sunburstCentre(*node_, hovered_.get()).showArrow; }
QString SunburstItem::centreTip() const { return node_ ? sunburstCentre(*node_, hovered_.get()).tip : QString(); }
QString SunburstItem::accessibleName() const { return node_ ? sunburstAccessibleName(*node_) : QString(); }
// The disc's formula goes negative once the shorter side is below about 21, hence the floor at
// zero.
double SunburstItem::discDiameter() const { return std::max(0.0, SunburstGeometry::of(size()).discDiameter()); }

void SunburstItem::rebuild() {
    segments_ = node_ ? sunburstSegments(*node_) : std::vector<SunburstSegment>{};
    index_ = SunburstHitIndex(segments_);
    picture_->invalidate();
    update();
    // The centre texts, the accessible name and the segment count all notify through this signal.
    emit centreChanged();
}

MapNode::Ptr SunburstItem::hit(QPointF point) const {
    const int i = index_.hit(SunburstGeometry::of(size()), point);
    return i >= 0 ? segments_[std::size_t(i)].node : nullptr;
}

QVariant SunburstItem::nodeAt(QPointF point) const { return MapNodeRef::wrap(hit(point)); }

void SunburstItem::paint(QPainter* painter) {
    // The device's pixels per point: the painter's scale, as the item's texture has it.
    const double scale = std::hypot(painter->deviceTransform().m11(), painter->deviceTransform().m12());
    picture_->prepare(segments_, size(), scale, dark_);
    picture_->draw(*painter, segments_, hovered_.get());
}

void SunburstItem::pointAt(QPointF point) {
    pointerPosition_ = point;
    MapNode::Ptr under = hit(point);
    if (under != underPointer_) {
        // Leaving a wedge clears the hover only when it is still that wedge's, so a
        // move onto the neighbour keeps the neighbour's.
        if (underPointer_ && hovered_ == underPointer_ && !under) emit hoverRequested(QVariant());
        underPointer_ = under;
        if (under) emit hoverRequested(MapNodeRef::wrap(under));
    }
    // Sent even when the wedge is unchanged, since the pointer's position has moved.
    emit pointerChanged();
}

void SunburstItem::hoverMoveEvent(QHoverEvent* event) { pointAt(event->position()); }

void SunburstItem::hoverLeaveEvent(QHoverEvent*) {
    // A hover that no longer matches this pointer's wedge is left alone.
    if (underPointer_ && hovered_ == underPointer_) emit hoverRequested(QVariant());
    underPointer_.reset();
    emit pointerChanged();
}

void SunburstItem::mousePressEvent(QMouseEvent* event) {
    pressed_ = hit(event->position());
    // Accepting is what brings the release here; a press on a gap or the hole passes to the items
    // below.
    if (pressed_) event->accept();
    else event->ignore();
}

void SunburstItem::mouseReleaseEvent(QMouseEvent* event) {
    const MapNode::Ptr released = hit(event->position());
    // Opens only when press and release fall on the same node, so dragging off a wedge cancels the
    // click. Comparing nodes instead of indices stays valid if the wedges are rebuilt in between.
    if (released && released == pressed_) emit opened(MapNodeRef::wrap(released));
    pressed_.reset();
}

void SunburstItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // A move alone changes nothing drawn. A resize needs only a repaint, as wedges are kept in
    // degrees and the picture checks its size when prepared.
    if (newGeometry.size() != oldGeometry.size()) {
        update();
        emit geometryChanged();
    }
}

} // namespace tavimo
