#include "ui/network/StrokeLayer.h"

#include <algorithm>
#include <cmath>

namespace tavimo {

namespace {

// x·a + y·(255 − a), per premultiplied channel, rounded as the painter rounds it.
QRgb mix(QRgb x, uint a, QRgb y) {
    const uint b = 255 - a;
    uint t = (x & 0xff00ff) * a + (y & 0xff00ff) * b;
    t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    uint u = ((x >> 8) & 0xff00ff) * a + ((y >> 8) & 0xff00ff) * b;
    u = (u + ((u >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return u | t;
}

} // namespace

StrokeLayer::Scratch& StrokeLayer::scratch() {
    thread_local Scratch s;
    return s;
}

StrokeLayer::StrokeLayer(QImage& image) : image_(image), scratch_(scratch()) {
    const std::size_t pixels = std::size_t(image.width()) * std::size_t(image.height());
    if (scratch_.coverage.size() < pixels) scratch_.coverage.resize(pixels, 0);
}

void StrokeLayer::stroke(const QPolygonF& points, double width, QRgb color) {
    if (points.isEmpty() || width <= 0) return;
    const double radius = width / 2;
    const qsizetype n = points.size();
    if (n == 1) segment(points[0], points[0], radius, color);
    // Runs of points that stay within a sixteenth of a pixel of the chord joining
    // their ends are stroked as that chord: the same pixels, at a fraction of the
    // segments (a map arc is 48 short steps along a gentle curve).
    constexpr double tolerance = 1.0 / 16;
    for (qsizetype from = 0; from + 1 < n;) {
        qsizetype to = from + 1;
        while (to + 1 < n) {
            const QPointF a = points[from], b = points[to + 1];
            const double dx = b.x() - a.x(), dy = b.y() - a.y();
            const double lengthSquared = dx * dx + dy * dy;
            const double length = std::sqrt(lengthSquared);
            bool straight = true;
            for (qsizetype k = from + 1; k <= to && straight; ++k) {
                const double px = points[k].x() - a.x(), py = points[k].y() - a.y();
                const double along = px * dx + py * dy;
                straight = std::abs(px * dy - py * dx) <= tolerance * length && along >= 0 && along <= lengthSquared;
            }
            if (!straight) break;
            ++to;
        }
        segment(points[from], points[to], radius, color);
        from = to;
    }
    for (quint32 i : scratch_.touched) scratch_.coverage[i] = 0;
    scratch_.touched.clear();
}

void StrokeLayer::segment(QPointF a, QPointF b, double radius, QRgb color) {
    // A pixel's coverage is how far its centre lies inside the segment's edge, plus
    // half a pixel, clamped to 0–1: the distance from a straight edge stands in for
    // the covered area, as it does for a box filter.
    const double reach = radius + 0.5;
    const int w = image_.width(), h = image_.height();
    const int top = std::max(0, int(std::floor(std::min(a.y(), b.y()) - reach)));
    const int bottom = std::min(h - 1, int(std::ceil(std::max(a.y(), b.y()) + reach)));
    if (top > bottom) return;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double lengthSquared = dx * dx + dy * dy;
    const double length = std::sqrt(lengthSquared);
    const double inverse = lengthSquared > 0 ? 1 / lengthSquared : 0;
    const double reach2 = reach * reach;
    // Pixels whose centre lies a pixel or more inside the edge are covered whole.
    const double solid2 = reach > 1 ? (reach - 1) * (reach - 1) : -1;
    const double left = std::min(a.x(), b.x()) - reach, right = std::max(a.x(), b.x()) + reach;
    const double yTop = std::min(a.y(), b.y()), yBottom = std::max(a.y(), b.y());
    const bool point = lengthSquared == 0;
    // A segment that runs (almost) straight down: its band is the same width on every row.
    const bool steep = !point && std::abs(dx) < 1e-9 * length;
    const double slope = steep ? dx / dy : 0;
    const double across = steep ? reach * length / std::abs(dy) : 0;
    const double inverseDx = steep || point ? 0 : 1 / dx;
    const double inverseDy = dy != 0 ? 1 / dy : 0;
    const double reachLength = reach * length;
    const float fdx = float(dx), fdy = float(dy), finverse = float(inverse), freach = float(reach);
    const float freach2 = float(reach2), fsolid2 = float(solid2);
    auto* bits = reinterpret_cast<QRgb*>(image_.bits());
    quint8* coverage = scratch_.coverage.data();
    const qsizetype stride = image_.bytesPerLine() / 4;
    for (int y = top; y <= bottom; ++y) {
        const double cy = y + 0.5;
        // The row's pixels that can be reached: within the end discs, or within the
        // band along the segment (0 ≤ (p − a)·d ≤ |d|² and |(p − a)×d| ≤ reach·|d|).
        const double ry = cy - a.y();
        double from = right, to = left;
        for (const QPointF& end : {a, b}) {
            const double ey = cy - end.y();
            if (ey * ey < reach2) {
                const double half = std::sqrt(reach2 - ey * ey);
                from = std::min(from, end.x() - half);
                to = std::max(to, end.x() + half);
            }
        }
        if (steep) {
            if (cy > yTop && cy < yBottom) {
                const double x = a.x() + ry * slope;
                from = std::min(from, x - across);
                to = std::max(to, x + across);
            }
        } else if (!point) {
            // Between the ends' perpendiculars, and within the band.
            double lo = -ry * dy * inverseDx, hi = (lengthSquared - ry * dy) * inverseDx;
            if (lo > hi) std::swap(lo, hi);
            if (dy != 0) {
                double c0 = (ry * dx - reachLength) * inverseDy, c1 = (ry * dx + reachLength) * inverseDy;
                if (c0 > c1) std::swap(c0, c1);
                lo = std::max(lo, c0);
                hi = std::min(hi, c1);
            } else if (ry * ry >= reach2) {
                hi = lo - 1;
            }
            if (lo <= hi) {
                from = std::min(from, a.x() + lo);
                to = std::max(to, a.x() + hi);
            }
        }
        // Pixel x's centre is x + 0.5; truncation is the floor for what is not negative.
        // Ends beyond the picture (or not numbers) are cut to it before they become ints.
        const int x0 = !(from - 0.5 > 0) ? 0 : from >= w ? w : int(from + 0.5);
        const int x1 = !(to - 0.5 >= 0) ? -1 : to - 0.5 >= w - 1 ? w - 1 : int(to - 0.5);
        QRgb* row = bits + qsizetype(y) * stride;
        const std::size_t base = std::size_t(y) * std::size_t(w);
        const float py = float(cy - a.y());
        for (int x = x0; x <= x1; ++x) {
            const float px = float(x + 0.5 - a.x());
            const float t = std::clamp((px * fdx + py * fdy) * finverse, 0.0f, 1.0f);
            const float ex = px - t * fdx, ey = py - t * fdy;
            const float d2 = ex * ex + ey * ey;
            if (d2 >= freach2) continue;
            const uint cover = d2 <= fsolid2 ? 255 : uint((freach - std::sqrt(d2)) * 255 + 0.5f);
            if (cover == 0) continue;
            const std::size_t i = base + std::size_t(x);
            const uint before = coverage[i];
            if (cover <= before) continue;
            if (before == 0) scratch_.touched.push_back(quint32(i));
            coverage[i] = quint8(cover);
            // Raising this line's coverage from `before` to `cover` over what lay under
            // it is the same as laying it again at (cover − before) / (255 − before).
            const uint more = before == 0 ? cover : ((cover - before) * 255 + (255 - before) / 2) / (255 - before);
            row[x] = mix(color, more, row[x]);
        }
    }
}

} // namespace tavimo
