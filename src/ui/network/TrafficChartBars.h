#pragma once

#include <QColor>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace tavimo {

class TrafficChartPresenter;

// The traffic chart's bars in one painted pass: sent above the baseline, received
// below it, every slot but the hovered one dimmed while the pointer is over them.
class TrafficChartBars : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // A TrafficChartPresenter.
    Q_PROPERTY(QObject* chart READ chart WRITE setChart NOTIFY chartChanged)
    Q_PROPERTY(QColor baselineColor READ baselineColor WRITE setBaselineColor NOTIFY chartChanged)
public:
    explicit TrafficChartBars(QQuickItem* parent = nullptr);

    QObject* chart() const;
    void setChart(QObject* chart);
    QColor baselineColor() const { return baselineColor_; }
    void setBaselineColor(const QColor& color);

    void paint(QPainter* painter) override;

signals:
    void chartChanged();

private:
    QPointer<TrafficChartPresenter> chart_;
    QMetaObject::Connection connection_;
    QColor baselineColor_;
};

} // namespace tavimo
