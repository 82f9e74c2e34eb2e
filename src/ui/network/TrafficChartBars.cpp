/*
 * Paints the bars of a traffic chart from the series and hovered slot its presenter holds at that
 * moment. A change signal from the presenter or a new baseline colour only asks for a repaint;
 * paint() then has the layout code work out every rectangle afresh for the item's current size, so
 * no geometry is kept between paints.
 */
#include "ui/network/TrafficChartBars.h"

#include "network/TrafficHistory.h"
#include "ui/network/TrafficChartLayout.h"
#include "ui/network/TrafficChartPresenter.h"

#include <QPainter>

namespace tavimo {

namespace {
QColor rgb(const TrafficHistory::Rgb& c) { return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue)); }
} // namespace

TrafficChartBars::TrafficChartBars(QQuickItem* parent) : QQuickPaintedItem(parent) {}

QObject* TrafficChartBars::chart() const { return chart_.data(); }

void TrafficChartBars::setChart(QObject* chart) {
    auto* presenter = qobject_cast<TrafficChartPresenter*>(chart);
    if (presenter == chart_) return;
    // Without this the former presenter would go on asking for repaints; for a connection that was
    // never made it does nothing.
    disconnect(connection_);
    chart_ = presenter;
    if (presenter) connection_ = connect(presenter, &TrafficChartPresenter::changed, this, [this] { update(); });
    update();
    emit chartChanged();
}

void TrafficChartBars::setBaselineColor(const QColor& color) {
    if (color == baselineColor_) return;
    baselineColor_ = color;
    update();
    emit chartChanged();
}

void TrafficChartBars::paint(QPainter* painter) {
    // Serves as the series while no presenter is set or after it was destroyed, when the QPointer
    // is null; just the baseline is then drawn.
    const std::vector<TrafficBucket> none;
    const traffic_chart::Bars bars = traffic_chart::bars(chart_ ? chart_->series() : none, width(), height(),
                                                         chart_ ? chart_->hovered() : std::nullopt);
    const QColor sent = rgb(TrafficHistory::uploadColor), received = rgb(TrafficHistory::downloadColor);
    for (const traffic_chart::SlotBars& slot : bars.columns) {
        painter->setOpacity(slot.opacity);
        if (!slot.sent.isEmpty()) painter->fillRect(slot.sent, sent);
        if (!slot.received.isEmpty()) painter->fillRect(slot.received, received);
    }
    // Opacity stays set on the painter, so a dimmed last slot would otherwise dim the baseline
    // too.
    painter->setOpacity(1);
    painter->fillRect(bars.baseline, baselineColor_);
}

} // namespace tavimo
