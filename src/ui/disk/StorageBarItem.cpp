/*
 * Draws the storage bar on a rounded track, getting every width from storageBarLayout and painting
 * either one fallback fill or a row of coloured slices, never both.
 */
#include "ui/disk/StorageBarItem.h"

#include "disk/StorageSlice.h"
#include "ui/disk/ChartPalette.h"

#include <QPainter>
#include <QPainterPath>

namespace tavimo {

namespace {
constexpr double kRadius = 4;
}

StorageBarItem::StorageBarItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    // The properties are bound straight to members with no setters, so this signal is the one hook
    // that turns a property change into a repaint.
    connect(this, &StorageBarItem::changed, this, [this] { update(); });
}

void StorageBarItem::paint(QPainter* painter) {
    const QRectF bounds(0, 0, width(), height());
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    QPainterPath outline;
    outline.addRoundedRect(bounds, kRadius, kRadius);
    painter->setClipPath(outline);
    painter->fillPath(outline, trackColor_);

    QList<StorageSlice> slices;
    for (const QVariant& v : slices_) slices << v.value<StorageSlice>();
    const StorageBarLayout layout = storageBarLayout(slices, total_, fallbackFraction_, width());
    if (layout.fallbackWidth) {
        QPainterPath fill;
        fill.addRoundedRect(QRectF(0, 0, *layout.fallbackWidth, height()), kRadius, kRadius);
        painter->fillPath(fill, fallbackColor_);
        return;
    }
    double x = 0;
    for (std::size_t i = 0; i < layout.sliceWidths.size(); ++i) {
        const double w = layout.sliceWidths[i];
        painter->fillRect(QRectF(x, 0, w, height()), storageSlotColor(slices[qsizetype(i)].colorSlot).resolve(dark_));
        // Leaves 2 units of track showing between slices: widths 50 and 30 put the second slice at
        // 52 and a third at 84.
        x += w + 2;
    }
}

} // namespace tavimo
