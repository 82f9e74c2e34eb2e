#pragma once

#include "ui/disk/Sunburst.h"

#include <QQuickPaintedItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace tavimo {

class SunburstPicture;

// Paints every wedge of the sunburst in one antialiased pass, keeps that picture and
// lays it down at the hover's opacities on each frame, and hit-tests the pointer by
// radius and angle. The host owns the hovered node: the item asks for a
// change through `hoverRequested` and draws whatever `hovered` it is given.
class SunburstItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // MapNodeRef values; null for none.
    Q_PROPERTY(QVariant node READ node WRITE setNode NOTIFY nodeChanged)
    Q_PROPERTY(QVariant hovered READ hovered WRITE setHovered NOTIFY hoveredChanged)
    // The tree's revision: a node cut down in place is the same node with other sizes,
    // so a new revision is what tells the item to lay its wedges out again.
    Q_PROPERTY(int revision READ revision WRITE setRevision NOTIFY revisionChanged)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)
    // The wedge under the pointer: its tooltip, and where the pointer is.
    Q_PROPERTY(QString pointerTip READ pointerTip NOTIFY pointerChanged)
    Q_PROPERTY(QPointF pointerPosition READ pointerPosition NOTIFY pointerChanged)
    Q_PROPERTY(QString centreName READ centreName NOTIFY centreChanged)
    Q_PROPERTY(QString centreSize READ centreSize NOTIFY centreChanged)
    Q_PROPERTY(bool centreArrow READ centreArrow NOTIFY centreChanged)
    Q_PROPERTY(QString centreTip READ centreTip NOTIFY centreChanged)
    Q_PROPERTY(QString accessibleName READ accessibleName NOTIFY centreChanged)
    Q_PROPERTY(double discDiameter READ discDiameter NOTIFY geometryChanged)
    Q_PROPERTY(int segmentCount READ segmentCount NOTIFY centreChanged)
public:
    explicit SunburstItem(QQuickItem* parent = nullptr);
    ~SunburstItem() override;

    QVariant node() const;
    void setNode(const QVariant& node);
    int revision() const { return revision_; }
    void setRevision(int revision);
    QVariant hovered() const;
    void setHovered(const QVariant& hovered);
    bool dark() const { return dark_; }
    void setDark(bool dark);
    QString pointerTip() const;
    QPointF pointerPosition() const { return pointerPosition_; }
    QString centreName() const;
    QString centreSize() const;
    bool centreArrow() const;
    QString centreTip() const;
    QString accessibleName() const;
    double discDiameter() const;
    int segmentCount() const { return int(segments_.size()); }

    // The chart's shapes in this item's size: what paint() fills, one path per wedge.
    const std::vector<SunburstSegment>& segments() const { return segments_; }
    // The node under a point of this item, or none.
    Q_INVOKABLE QVariant nodeAt(QPointF point) const;

    void paint(QPainter* painter) override;

signals:
    void nodeChanged();
    void hoveredChanged();
    void revisionChanged();
    void darkChanged();
    void pointerChanged();
    void centreChanged();
    void geometryChanged();
    // The pointer entered a wedge (its node) or left the one that set `hovered` (null).
    void hoverRequested(const QVariant& node);
    void opened(const QVariant& node);

protected:
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void rebuild();
    void pointAt(QPointF point);
    MapNode::Ptr hit(QPointF point) const;

    MapNode::Ptr node_;
    MapNode::Ptr hovered_;
    MapNode::Ptr underPointer_;
    MapNode::Ptr pressed_;
    QPointF pointerPosition_;
    bool dark_ = false;
    int revision_ = 0;
    std::vector<SunburstSegment> segments_;
    SunburstHitIndex index_;
    std::unique_ptr<SunburstPicture> picture_;
};

} // namespace tavimo
