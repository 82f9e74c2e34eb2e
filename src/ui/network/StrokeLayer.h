#pragma once

#include <QImage>
#include <QPolygonF>
#include <QRgb>
#include <vector>

namespace tavimo {

// Strokes polylines with round caps and joins straight into a premultiplied ARGB32
// picture, as a painter in Source mode would: each line replaces what lies under it in
// proportion to how much of a pixel it covers, and the segments of one line count once
// where they overlap. The map's lines are hundreds of short segments; the painter
// strokes each into an outline and its rasterizer walks every edge of that outline
// once for every band of a few rows it covers, which cost three times as much here.
class StrokeLayer {
public:
    // How the pixels of a row are worked out: eight at a time where the processor has
    // AVX2, four at a time with SSE2 (every x86-64 one), else one by one. All give the
    // same pixels; `four` and `plain` are there so that can be checked.
    enum class Path { fastest, four, plain };

    // `image` must stay alive, and keep its size, while the layer is used.
    explicit StrokeLayer(QImage& image, Path path = Path::fastest);

    // `points` in pixels of the picture, `width` in pixels, `color` premultiplied.
    void stroke(const QPolygonF& points, double width, QRgb color);

private:
    void segment(QPointF a, QPointF b, double radius, QRgb color);

    // Per pixel, the coverage (0–255) the line being stroked has given it so far, so
    // its overlapping segments take the larger coverage instead of blending twice;
    // and where it raised any from 0, set back to 0 after the line. Kept from layer
    // to layer: clearing it for every repaint would cost more than the strokes.
    struct Scratch {
        std::vector<quint8> coverage;
        std::vector<quint32> touched;
    };
    static Scratch& scratch();

    QImage& image_;
    Scratch& scratch_;
    bool wide_ = false;
    bool vector_ = false;
};

} // namespace tavimo
