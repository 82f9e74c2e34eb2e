#pragma once

#include "network/TrafficBucket.h"

#include "ui/network/InspectorFollower.h"

#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

namespace tavimo {

class NetworkInspectorModel;

// The traffic chart of one key of the traffic history ("*" for the whole machine) over
// the inspector's chart range: the series, its totals and the footer line, made again
// after every recorded sample and whenever the key, the range or the hovered slot change.
// The inspector gives it its history, clock and chart range.
class TrafficChartPresenter : public InspectorFollower {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY changed)
    // The slot under the pointer, -1 for none.
    Q_PROPERTY(int hovered READ hoveredIndex WRITE setHovered NOTIFY changed)
    Q_PROPERTY(QString sentText READ sentText NOTIFY changed)
    Q_PROPERTY(QString receivedText READ receivedText NOTIFY changed)
    Q_PROPERTY(QString footerText READ footerText NOTIFY changed)
public:
    explicit TrafficChartPresenter(QObject* parent = nullptr);

    const QString& key() const { return key_; }
    void setKey(const QString& key);
    std::optional<int> hovered() const { return hovered_; }
    int hoveredIndex() const { return hovered_.value_or(-1); }
    void setHovered(int index);

    const std::vector<TrafficBucket>& series() const { return series_; }
    const QString& sentText() const { return sentText_; }
    const QString& receivedText() const { return receivedText_; }
    const QString& footerText() const { return footerText_; }

    // The slot under the pointer at `x` of a layer `width` wide; -1 without slots.
    Q_INVOKABLE int hoverIndex(double x, double width) const;

signals:
    void changed();

private:
    void refresh() override;

    QString key_ = QStringLiteral("*");
    std::optional<int> hovered_;
    std::vector<TrafficBucket> series_;
    QString sentText_, receivedText_, footerText_;
};

} // namespace tavimo
