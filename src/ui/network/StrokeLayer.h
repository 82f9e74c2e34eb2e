#pragma once

#include <QImage>
#include <QPolygonF>
#include <QRgb>
#include <functional>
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

    // `image` must stay alive, keep its size and share its pixels with no copy while the
    // layer is used: the layer writes where they lay when it was made. A layer may
    // be used on another thread than the one that made it, by one thread at a time.
    explicit StrokeLayer(QImage& image, Path path = Path::fastest);

    // `points` in pixels of the picture, `width` in pixels, `color` premultiplied.
    void stroke(const QPolygonF& points, double width, QRgb color);

    // Strokes what `draw` strokes into `image` on up to three threads at once, each
    // taking a band of rows and stroking every line, in order, within it: the same
    // pixels as one layer, in about half the time. `draw` runs once, on this thread,
    // before the threads start. Returns when all are done.
    static void inBands(QImage& image, const std::function<void(StrokeLayer&)>& draw, Path path = Path::fastest);

private:
    struct Recording;
    void beginLine();
    void endLine();
    void replay(const Recording& recording);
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

    // The picture's pixels, taken once where the layer is made: asking a picture for
    // them writes to it, which threads sharing it must not do.
    QRgb* bits_;
    qsizetype stride_;
    int width_, height_;
    // The rows this layer strokes, both included.
    int firstRow_ = 0, lastRow_;
    // This thread's scratch, looked up when a line starts.
    Scratch* scratch_ = nullptr;
    // Where stroke() notes its lines instead of stroking them, for inBands().
    Recording* recording_ = nullptr;
    bool wide_ = false;
    bool vector_ = false;
};

} // namespace tavimo
