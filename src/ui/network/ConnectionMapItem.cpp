#include "ui/network/ConnectionMapItem.h"

#include "ui/network/ConnectionMapStyle.h"
#include "ui/network/WorldLand.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <cmath>

namespace tavimo {

namespace style = connection_map_style;

namespace {

constexpr double W = ConnectionMapView::worldWidth;

QColor qcolor(const MapColor& c) { return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha)); }

// The map's own sea and land in the light and the dark appearance.
struct Palette {
    QColor sea;
    QColor land;
    QColor coast;
};
Palette palette(bool dark) {
    if (dark) return {QColor(0x1b, 0x23, 0x2e), QColor(0x3a, 0x3f, 0x45), QColor(0x4c, 0x53, 0x5b)};
    return {QColor(0xc4, 0xd8, 0xe6), QColor(0xf1, 0xee, 0xe7), QColor(0xc9, 0xc3, 0xb6)};
}

} // namespace

ConnectionMapItem::ConnectionMapItem(QQuickItem* parent)
    : QQuickPaintedItem(parent), animation_(std::make_unique<QVariantAnimation>()) {
    setAntialiasing(true);
    // The sea covers every pixel.
    setOpaquePainting(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    connect(animation_.get(), &QVariantAnimation::finished, this, [this] { setCamera(target_); });
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(450);
    animation_->setEasingCurve(QEasingCurve::InOutCubic);
    connect(animation_.get(), &QVariantAnimation::valueChanged, this, [this](const QVariant& t) {
        setCamera(animationFrom_.between(target_, t.toDouble()));
    });
}

ConnectionMapItem::~ConnectionMapItem() = default;

void ConnectionMapItem::setView(const QVariant& view) {
    if (view.canConvert<ConnectionMapView>()) setView(view.value<ConnectionMapView>());
}

void ConnectionMapItem::setView(const ConnectionMapView& view) {
    view_ = view;
    const ConnectionMapCoordinator::Update u = coordinator_.update(view_);
    if (u.redraw) redraw();
    if (u.fit) fit();
    emit viewChanged();
}

void ConnectionMapItem::setDark(bool dark) {
    if (dark == dark_) return;
    dark_ = dark;
    update();
    emit darkChanged();
}

void ConnectionMapItem::redraw() {
    drawing_ = view_.redraw();
    lines_.clear();
    for (const auto& line : drawing_.lines) lines_.emplace_back(line.points.begin(), line.points.end());
    pins_.clear();
    for (const auto& pin : drawing_.pins) {
        const QPointF p = ConnectionMapView::project(pin.coordinate);
        pins_.append(QVariantMap{{QStringLiteral("x"), p.x()},
                                 {QStringLiteral("y"), p.y()},
                                 {QStringLiteral("title"), pin.title},
                                 {QStringLiteral("isHome"), pin.isHome},
                                 {QStringLiteral("level"), pin.level},
                                 {QStringLiteral("selected"), pin.selected},
                                 {QStringLiteral("hop"), pin.hop.value_or(-1)},
                                 {QStringLiteral("markerHeight"), style::markerHeight(pin)}});
    }
    update();
    emit pinsChanged();
}

void ConnectionMapItem::fit() {
    const std::optional<QRectF> rect = view_.fitRect();
    if (!rect) return;
    if (width() <= 0 || height() <= 0) {
        fitPending_ = true;
        return;
    }
    fitPending_ = false;
    moveTo(MapCamera::fitting(*rect, size()), placed_);
    placed_ = true;
}

void ConnectionMapItem::moveTo(const MapCamera& camera, bool animated) {
    animation_->stop();
    target_ = camera;
    if (!animated) {
        setCamera(camera);
        return;
    }
    animationFrom_ = camera_;
    animation_->start();
}

void ConnectionMapItem::setCamera(const MapCamera& camera) {
    camera_ = camera;
    ++cameraRevision_;
    update();
    emit cameraChanged();
}

void ConnectionMapItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() == oldGeometry.size() || newGeometry.width() <= 0 || newGeometry.height() <= 0) return;
    if (fitPending_) {
        fit();
    } else if (!placed_) {
        moveTo(MapCamera::startRegion(newGeometry.size()), false);
        placed_ = true;
    } else {
        animation_->stop();
        target_ = target_.resized(newGeometry.size());
        setCamera(camera_.resized(newGeometry.size()));
    }
}

QPointF ConnectionMapItem::toView(double x, double y) const { return camera_.toView({x, y}); }

QPointF ConnectionMapItem::pinOrigin(double x, double y, double width, double height, double markerHeight) const {
    return style::pinOrigin(camera_.toView({x, y}), {width, height}, markerHeight);
}

QColor ConnectionMapItem::levelColor(int level, bool selected) const {
    return qcolor(style::levelColor(level, selected, dark_));
}

void ConnectionMapItem::zoomIn() {
    moveTo(target_.zoomed(2, {width() / 2, height() / 2}), true);
}

void ConnectionMapItem::zoomOut() {
    moveTo(target_.zoomed(0.5, {width() / 2, height() / 2}), true);
}

void ConnectionMapItem::mousePressEvent(QMouseEvent* event) {
    animation_->stop();
    target_ = camera_;
    dragFrom_ = event->position();
    event->accept();
}

void ConnectionMapItem::mouseMoveEvent(QMouseEvent* event) {
    target_ = camera_.panned(event->position() - dragFrom_);
    dragFrom_ = event->position();
    setCamera(target_);
}

void ConnectionMapItem::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void ConnectionMapItem::wheelEvent(QWheelEvent* event) {
    animation_->stop();
    // One notch of a wheel (120) zooms by a quarter of a step of two.
    const double steps = event->angleDelta().y() / 480.0;
    target_ = camera_.zoomed(std::pow(2.0, steps), event->position());
    setCamera(target_);
    event->accept();
}

void ConnectionMapItem::paint(QPainter* painter) { paintMap(*painter, camera_, drawing_, lines_, dark_); }

void ConnectionMapItem::paintMap(QPainter& painter, const MapCamera& camera, const ConnectionMapView::Drawing& drawing,
                                 const std::vector<QPolygonF>& lines, bool dark) {
    const Palette colors = palette(dark);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(QPointF(0, 0), camera.size), colors.sea);
    // Land and lines reach a world past either edge (unwrapped coasts, arcs across the
    // antimeridian), so one more copy each side is drawn.
    const int first = camera.firstCopy() - 1;
    const int last = camera.lastCopy() + 1;
    auto atCopy = [&](int k) {
        return QTransform(camera.scale, 0, 0, camera.scale, camera.size.width() / 2 - (camera.centre.x() - k * W) * camera.scale,
                          camera.size.height() / 2 - camera.centre.y() * camera.scale);
    };
    QPen coast(colors.coast, 0.8);
    coast.setCosmetic(true);
    for (int k = first; k <= last; ++k) {
        painter.setTransform(atCopy(k));
        painter.setPen(coast);
        painter.setBrush(colors.land);
        painter.drawPath(WorldLand::path());
    }
    painter.setBrush(Qt::NoBrush);
    for (std::size_t i = 0; i < drawing.lines.size() && i < lines.size(); ++i) {
        const style::LineStyle ls = style::lineStyle(drawing.lines[i], dark);
        for (const style::Stroke& s : style::strokes(ls)) {
            QPen pen(qcolor(s.color), s.width, Qt::SolidLine, Qt::RoundCap, ls.roundJoins ? Qt::RoundJoin : Qt::BevelJoin);
            pen.setCosmetic(true);
            painter.setPen(pen);
            for (int k = first; k <= last; ++k) {
                painter.setTransform(atCopy(k));
                painter.drawPolyline(lines[i]);
            }
        }
    }
    painter.resetTransform();
}

} // namespace tavimo
