#pragma once

#include "ui/network/ConnectionMapView.h"
#include "ui/network/MapCamera.h"

#include <QColor>
#include <QImage>
#include <QPolygonF>
#include <QQuickPaintedItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <memory>

class QVariantAnimation;

namespace tavimo {

// The world map: sea, land, the arcs to the servers and the traced routes, painted in
// one pass; the pins are QML items that the host places from `pins` through `toView`.
// It is given a whole `ConnectionMapView` on every update and redraws only when the
// draw key changes, and zooms to fit (animated) only when the fit key does. The user
// drags to pan and zooms with the wheel or `zoomIn`/`zoomOut`.
class ConnectionMapItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // A ConnectionMapView.
    Q_PROPERTY(QVariant view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)
    // The pins of the last redraw, in drawing order: maps with "x" and "y" (map points),
    // "title", "isHome", "level", "selected", "hop" (−1 for none) and "markerHeight".
    Q_PROPERTY(QVariantList pins READ pins NOTIFY pinsChanged)
    // Grows whenever the map moves, so bindings through `toView` follow.
    Q_PROPERTY(int cameraRevision READ cameraRevision NOTIFY cameraChanged)
public:
    explicit ConnectionMapItem(QQuickItem* parent = nullptr);
    ~ConnectionMapItem() override;

    QVariant view() const { return QVariant::fromValue(view_); }
    void setView(const QVariant& view);
    void setView(const ConnectionMapView& view);
    bool dark() const { return dark_; }
    void setDark(bool dark);
    QVariantList pins() const { return pins_; }
    int cameraRevision() const { return cameraRevision_; }

    // Where a map point is in this item now.
    Q_INVOKABLE QPointF toView(double x, double y) const;
    // The top-left corner of a pin's badge of that size whose marker is that high.
    Q_INVOKABLE QPointF pinOrigin(double x, double y, double width, double height, double markerHeight) const;
    Q_INVOKABLE QColor levelColor(int level, bool selected) const;
    Q_INVOKABLE void zoomIn();
    Q_INVOKABLE void zoomOut();

    const MapCamera& camera() const { return camera_; }
    // Where the camera is headed: the end of a running fit, else the camera.
    const MapCamera& target() const { return target_; }
    const ConnectionMapView::Drawing& drawing() const { return drawing_; }
    const ConnectionMapCoordinator& coordinator() const { return coordinator_; }

    void paint(QPainter* painter) override;
    // The picture for this view's state at a size: what paint() draws, the sea and
    // land under the lines.
    static void paintMap(QPainter& painter, const MapCamera& camera, const ConnectionMapView::Drawing& drawing,
                         const std::vector<QPolygonF>& lines, bool dark);
    static void paintLand(QPainter& painter, const MapCamera& camera, bool dark);
    static void paintLines(QPainter& painter, const MapCamera& camera, const ConnectionMapView::Drawing& drawing,
                           const std::vector<QPolygonF>& lines, bool dark);

signals:
    void viewChanged();
    void darkChanged();
    void pinsChanged();
    void cameraChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void redraw();
    void fit();
    void moveTo(const MapCamera& camera, bool animated);
    void setCamera(const MapCamera& camera);

    ConnectionMapView view_;
    ConnectionMapCoordinator coordinator_;
    ConnectionMapView::Drawing drawing_;
    std::vector<QPolygonF> lines_;
    QVariantList pins_;
    MapCamera camera_;
    MapCamera target_;
    bool placed_ = false;  // the camera was set for a real size
    bool fitPending_ = false;  // a fit came before the item had a size
    bool dark_ = false;
    int cameraRevision_ = 0;
    QPointF dragFrom_;
    std::unique_ptr<QVariantAnimation> animation_;
    // The sea and land as last painted, and for what.
    QImage landCache_;
    MapCamera landCamera_;
    bool landDark_ = false;
    MapCamera animationFrom_;
};

} // namespace tavimo
