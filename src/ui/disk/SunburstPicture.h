#pragma once

#include "ui/disk/Sunburst.h"

#include <QImage>
#include <QPainterPath>

namespace tavimo {

// The chart's wedges painted once at full opacity into a picture at the device's
// resolution. A frame lays the picture down ring by ring at the opacity the hover
// gives each wedge, so a hover change costs a few image blends instead of painting
// every wedge again; the wedges are painted again only when the wedges, the size,
// the device scale or the appearance change.
class SunburstPicture {
public:
    // Paints `segments` unless the picture already holds them at this size, scale and appearance.
    void prepare(const std::vector<SunburstSegment>& segments, QSizeF size, double scale, bool dark);
    // The wedges changed: the next prepare paints them again.
    void invalidate() { image_ = QImage(); }
    bool isNull() const { return image_.isNull(); }
    // Draws the chart in a frame of the prepared size, as paintSunburst draws it with `hovered`.
    void draw(QPainter& painter, const std::vector<SunburstSegment>& segments, const MapNode* hovered) const;

private:
    void fill(QPainter& painter, QPainterPath& area, int ring, double start, double end, double opacity) const;

    QImage image_;
    // The chart's square in the frame, where the picture goes.
    QRectF square_;
    QSizeF size_;
    double scale_ = 0;
    bool dark_ = false;
    SunburstGeometry geometry_;
    // The three rings' whole bands, made once per size.
    QPainterPath bands_[3];
};

} // namespace tavimo
