#include "ui/network/ConnectionMapItem.h"

#include "ui/network/ConnectionMapStyle.h"
#include "ui/network/StrokeLayer.h"
#include "ui/network/WorldLand.h"

#include <QEasingCurve>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <cmath>
#include <functional>

namespace tavimo {

namespace style = connection_map_style;

namespace {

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

// Land and lines reach a world past either edge (unwrapped coasts, arcs across the
// antimeridian): each is drawn at every world copy where it meets the view, and only there.
std::vector<int> copiesOf(const MapCamera& camera, const QRectF& bounds) {
    const double slack = 12 / camera.scale;  // the widest glow, in map points
    const QRectF reach = bounds.adjusted(-slack, -slack, slack, slack);
    const QRectF visible = camera.visibleRect();
    std::vector<int> out;
    for (int k = camera.firstCopy() - 1; k <= camera.lastCopy() + 1; ++k)
        if (reach.translated(k * ConnectionMapView::worldWidth, 0).intersects(visible)) out.push_back(k);
    return out;
}

// Map points of world copy `k` to view points.
QTransform atCopy(const MapCamera& camera, int k) {
    const double centreX = camera.centre.x() - k * ConnectionMapView::worldWidth;
    return QTransform(camera.scale, 0, 0, camera.scale, camera.size.width() / 2 - centreX * camera.scale,
                      camera.size.height() / 2 - camera.centre.y() * camera.scale);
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
        // Where the map was headed, at the new size: a fit under way when the layout
        // settles ends there at once instead of stopping halfway.
        animation_->stop();
        target_ = target_.resized(newGeometry.size());
        setCamera(target_);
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

void ConnectionMapItem::paint(QPainter* painter) {
    // The land is drawn again only when the map moved or changed its look: an update
    // of the lines alone lays them over the kept picture.
    const qreal ratio = painter->device()->devicePixelRatioF();
    if (landCamera_ != camera_ || landDark_ != dark_ || landCache_.devicePixelRatio() != ratio || landCache_.isNull()) {
        landCache_ = QImage((camera_.size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        landCache_.setDevicePixelRatio(ratio);
        QPainter p(&landCache_);
        paintLand(p, camera_, dark_);
        landCamera_ = camera_;
        landDark_ = dark_;
    }
    painter->drawImage(QPointF(0, 0), landCache_);
    paintLines(*painter, camera_, drawing_, lines_, dark_);
}

void ConnectionMapItem::paintMap(QPainter& painter, const MapCamera& camera, const ConnectionMapView::Drawing& drawing,
                                 const std::vector<QPolygonF>& lines, bool dark) {
    paintLand(painter, camera, dark);
    paintLines(painter, camera, drawing, lines, dark);
}

void ConnectionMapItem::paintLand(QPainter& painter, const MapCamera& camera, bool dark) {
    const Palette colors = palette(dark);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(QPointF(0, 0), camera.size), colors.sea);
    QPen coast(colors.coast, 0.8);
    coast.setCosmetic(true);
    painter.setPen(coast);
    painter.setBrush(colors.land);
    for (const WorldLand::Piece& piece : WorldLand::pieces())
        for (int k : copiesOf(camera, piece.bounds)) {
            painter.setTransform(atCopy(camera, k));
            painter.drawPath(piece.path);
        }
    painter.setBrush(Qt::NoBrush);
    painter.resetTransform();
}

void ConnectionMapItem::paintLines(QPainter& painter, const MapCamera& camera, const ConnectionMapView::Drawing& drawing,
                                   const std::vector<QPolygonF>& lines, bool dark) {
    // Translucent strokes laid straight over the map cost a hundred times more in the
    // raster engine than in Source mode, so the lines go into two layers laid over the
    // map: the glows, at a quarter of the resolution and smoothed when scaled up (which
    // softens them as a blur would, at a sixteenth of the cost), and the lines over them
    // at full resolution, each drawn over the ones before it. The glows' passes go
    // widest first over all lines, so no line's outer glow covers another's inner one.
    // Points go through the transform once per copy and are stroked in pixels.
    struct Placed {
        QPolygonF points;
        std::vector<style::Stroke> passes;
    };
    std::vector<Placed> placed;
    QRectF glowArea, lineArea;
    for (std::size_t i = 0; i < drawing.lines.size() && i < lines.size(); ++i) {
        const std::vector<int> copies = copiesOf(camera, lines[i].boundingRect());
        if (copies.empty()) continue;
        const std::vector<style::Stroke> passes = style::strokes(style::lineStyle(drawing.lines[i], dark));
        for (int k : copies) {
            Placed p{atCopy(camera, k).map(lines[i]), passes};
            const QRectF bounds = p.points.boundingRect();
            const double line = passes.back().width, glow = passes.front().width;
            lineArea |= bounds.adjusted(-line, -line, line, line);
            if (passes.size() > 1) glowArea |= bounds.adjusted(-glow, -glow, glow, glow);
            placed.push_back(std::move(p));
        }
    }
    const qreal ratio = painter.device()->devicePixelRatioF();
    // Strokes into a layer of `scale` pixels per point within `area` (points) and lays
    // that part over the map.
    auto layer = [&](qreal scale, const QRectF& area, const std::function<void(StrokeLayer&, const QTransform&)>& draw) {
        const QRectF view(QPointF(0, 0), camera.size);
        if (!area.intersects(view)) return;
        const QRectF within = area.intersected(view);
        const QRect pixels = QRectF(within.topLeft() * scale, within.size() * scale).toAlignedRect();
        QImage image(pixels.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        const QTransform toPixels = QTransform::fromScale(scale, scale) * QTransform::fromTranslate(-pixels.left(), -pixels.top());
        StrokeLayer::inBands(image, [&](StrokeLayer& strokes) { draw(strokes, toPixels); });
        painter.drawImage(QRectF(QPointF(pixels.topLeft()) / scale, QSizeF(pixels.size()) / scale), image);
    };
    auto color = [](const style::Stroke& s) { return qcolor(s.color).rgba64().premultiplied().toArgb32(); };
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal glowScale = ratio / 4;
    layer(glowScale, glowArea, [&](StrokeLayer& strokes, const QTransform& toPixels) {
        for (std::size_t pass = 0, more = 1; more; ++pass) {
            more = 0;
            for (const Placed& p : placed)
                if (pass + 1 < p.passes.size()) {
                    strokes.stroke(toPixels.map(p.points), p.passes[pass].width * glowScale, color(p.passes[pass]));
                    ++more;
                }
        }
    });
    layer(ratio, lineArea, [&](StrokeLayer& strokes, const QTransform& toPixels) {
        for (const Placed& p : placed) strokes.stroke(toPixels.map(p.points), p.passes.back().width * ratio, color(p.passes.back()));
    });
    painter.resetTransform();
}

} // namespace tavimo
