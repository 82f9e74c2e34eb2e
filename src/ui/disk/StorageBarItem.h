#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace tavimo {

// Paints the storage bar: the track, then the fallback fill or the slices, all cut at
// one rounded outline (a plain item can only clip to its rectangle).
class StorageBarItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList slices MEMBER slices_ NOTIFY changed)
    Q_PROPERTY(qint64 total MEMBER total_ NOTIFY changed)
    Q_PROPERTY(double fallbackFraction MEMBER fallbackFraction_ NOTIFY changed)
    Q_PROPERTY(bool dark MEMBER dark_ NOTIFY changed)
    Q_PROPERTY(QColor trackColor MEMBER trackColor_ NOTIFY changed)
    Q_PROPERTY(QColor fallbackColor MEMBER fallbackColor_ NOTIFY changed)
public:
    explicit StorageBarItem(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    QVariantList slices_;
    qint64 total_ = 0;
    double fallbackFraction_ = 0;
    bool dark_ = false;
    QColor trackColor_;
    QColor fallbackColor_;
};

} // namespace tavimo
