/*
 * Draws a list of numbers as a line over a translucent fill. The setters store a changed value,
 * announce it and ask for a repaint; paint then converts the values and has chartPoints place them
 * within the item's current size.
 */
#include "ui/RestartChart.h"

#include "ui/AutopilotCardText.h"

#include <QPainter>
#include <QPainterPath>

namespace tavimo {

RestartChart::RestartChart(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void RestartChart::setValues(const QVariantList& values) {
    if (values_ == values) return;
    values_ = values;
    emit changed();
    update();
}

void RestartChart::setColor(const QColor& color) {
    if (color_ == color) return;
    color_ = color;
    emit changed();
    update();
}

void RestartChart::paint(QPainter* painter) {
    QVector<double> values;
    for (const QVariant& v : values_) values << v.toDouble();
    const double w = width(), h = height();
    const QVector<QPointF> points = autopilot_card::chartPoints(values, w, h);
    if (points.isEmpty()) return;
    painter->setRenderHint(QPainter::Antialiasing);

    // The outline starts at the bottom left corner, follows the points and drops to the bottom
    // right, so closing it runs along the bottom edge.
    QPainterPath area(QPointF(0, h));
    for (const QPointF& p : points) area.lineTo(p);
    area.lineTo(w, h);
    area.closeSubpath();
    QColor fill = color_;
    fill.setAlphaF(0.2f);
    painter->fillPath(area, fill);

    QPen pen(color_, 1.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter->setPen(pen);
    painter->drawPolyline(points.constData(), int(points.size()));
}

} // namespace tavimo
