#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tavimo {

// Ready times of the remembered restarts as a filled line, one point per restart,
// higher for a longer wait. No axes or labels: the caption under it explains it.
class RestartChart : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList values READ values WRITE setValues NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
public:
    explicit RestartChart(QQuickItem* parent = nullptr);

    QVariantList values() const { return values_; }
    void setValues(const QVariantList& values);
    QColor color() const { return color_; }
    void setColor(const QColor& color);

    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    QVariantList values_;
    QColor color_;
};

} // namespace tavimo
