#include "ui/network/StrokeLayer.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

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

// What one segment's pass over a row needs: where the segment starts and where it
// heads (pixels, as floats), and how far its cover reaches.
struct Capsule {
    double ax;
    float dx, dy, inverse, reach, reach2, solid2;
};

// Raising a pixel's coverage from `before` to `cover` over what lay under it is the
// same as laying the line again at (cover − before) / (255 − before).
uint raise(uint before, uint cover) {
    return ((cover - before) * 255 + (255 - before) / 2) / (255 - before);
}

// Pixels and coverage of a row; where this line raised coverage from nothing, to be
// set back to 0 after it (each entry: eight bytes from there).
struct Row {
    QRgb* pixels;
    quint8* coverage;
    std::vector<quint32>& touched;
    quint32 offset;  // of coverage[0] in the whole table
};

// Pixels x0…x1 of a row, one at a time. `py` is the row's centre less the segment's start.
void plainRow(const Capsule& c, float py, int x0, int x1, const Row& r, QRgb color) {
    for (int x = x0; x <= x1; ++x) {
        const float px = float(x + 0.5 - c.ax);
        const float t = std::clamp((px * c.dx + py * c.dy) * c.inverse, 0.0f, 1.0f);
        const float ex = px - t * c.dx, ey = py - t * c.dy;
        const float d2 = ex * ex + ey * ey;
        if (d2 >= c.reach2) continue;
        const uint cover = d2 <= c.solid2 ? 255 : uint((c.reach - std::sqrt(d2)) * 255 + 0.5f);
        const uint before = r.coverage[x];
        if (cover <= before) continue;
        if (before == 0) r.touched.push_back(r.offset + quint32(x));
        r.coverage[x] = quint8(cover);
        r.pixels[x] = mix(color, raise(before, cover), r.pixels[x]);
    }
}

#if defined(__SSE2__)
// The same four pixels at a time, with the same float operations in the same order,
// so every pixel comes out as plainRow makes it. A group may reach back before x0
// (the row's last group ends at the picture's edge): those pixels get no cover, and
// a pixel worked out twice for one segment is left as the first time made it. Needs
// a row of at least four pixels.
void vectorRow(const Capsule& c, float py, int x0, int x1, int width, const Row& r, QRgb color) {
    const __m128i lanes = _mm_setr_epi32(0, 1, 2, 3);
    const __m128i first = _mm_set1_epi32(x0 - 1), last = _mm_set1_epi32(x1 + 1);
    const __m128d half = _mm_set1_pd(0.5), ax = _mm_set1_pd(c.ax);
    const __m128 dx = _mm_set1_ps(c.dx), dy = _mm_set1_ps(c.dy), inverse = _mm_set1_ps(c.inverse);
    const __m128 vpy = _mm_set1_ps(py), pydy = _mm_set1_ps(py * c.dy);
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1), reach = _mm_set1_ps(c.reach);
    const __m128 reach2 = _mm_set1_ps(c.reach2), solid2 = _mm_set1_ps(c.solid2);
    const __m128 f255 = _mm_set1_ps(255), fhalf = _mm_set1_ps(0.5f);
    const __m128i i255 = _mm_set1_epi32(255);
    const __m128i zero8 = _mm_setzero_si128(), w255 = _mm_set1_epi16(255), w128 = _mm_set1_epi16(0x80);
    const __m128i ink = _mm_unpacklo_epi8(_mm_set1_epi32(int(color)), zero8);
    for (int from = x0; from <= x1; from += 4) {
        const int x = std::min(from, width - 4);
        const __m128i index = _mm_add_epi32(_mm_set1_epi32(x), lanes);
        const __m128i inRow = _mm_and_si128(_mm_cmpgt_epi32(index, first), _mm_cmplt_epi32(index, last));
        // px = float(x + 0.5 − ax), in doubles as plainRow does.
        const __m128d lo = _mm_sub_pd(_mm_add_pd(_mm_cvtepi32_pd(index), half), ax);
        const __m128d hi = _mm_sub_pd(_mm_add_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(index, 0x4e)), half), ax);
        const __m128 px = _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
        __m128 t = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(px, dx), pydy), inverse);
        t = _mm_min_ps(_mm_max_ps(t, zero), one);
        const __m128 ex = _mm_sub_ps(px, _mm_mul_ps(t, dx)), ey = _mm_sub_ps(vpy, _mm_mul_ps(t, dy));
        const __m128 d2 = _mm_add_ps(_mm_mul_ps(ex, ex), _mm_mul_ps(ey, ey));
        const __m128i edge = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_sub_ps(reach, _mm_sqrt_ps(d2)), f255), fhalf));
        const __m128i solid = _mm_castps_si128(_mm_cmple_ps(d2, solid2));
        __m128i cover = _mm_or_si128(_mm_and_si128(solid, i255), _mm_andnot_si128(solid, edge));
        cover = _mm_and_si128(cover, _mm_and_si128(inRow, _mm_castps_si128(_mm_cmplt_ps(d2, reach2))));

        quint8* scratch = r.coverage + x;
        quint32 had;
        std::memcpy(&had, scratch, 4);
        const __m128i before = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(had)), zero8), zero8);
        const __m128i raised = _mm_cmpgt_epi32(cover, before);
        if (_mm_movemask_epi8(raised) == 0) continue;
        __m128i most = _mm_or_si128(_mm_and_si128(raised, cover), _mm_andnot_si128(raised, before));
        most = _mm_packs_epi32(most, most);
        const quint32 has = quint32(_mm_cvtsi128_si32(_mm_packus_epi16(most, most)));
        std::memcpy(scratch, &has, 4);
        r.touched.push_back(r.offset + quint32(x));
        // raise(before, cover), which is the cover itself over nothing: exact in floats,
        // the numerator being below 2¹⁶ and the quotient never within 1/255 of the next
        // whole number unless it is one.
        __m128i more = _mm_and_si128(raised, cover);
        if (had != 0) {
            const __m128i gain = _mm_sub_epi32(cover, before), rest = _mm_sub_epi32(i255, before);
            const __m128i numerator =
                _mm_add_epi32(_mm_sub_epi32(_mm_slli_epi32(gain, 8), gain), _mm_srli_epi32(rest, 1));
            more = _mm_and_si128(raised, _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(numerator), _mm_cvtepi32_ps(rest))));
        }
        // mix() on 16-bit channels; a pixel with no more cover comes out as it was.
        QRgb* pixels = r.pixels + x;
        const __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
        __m128i a = _mm_packs_epi32(more, more);
        a = _mm_unpacklo_epi16(a, a);
        auto blend = [&](__m128i y, __m128i alpha) {
            __m128i v = _mm_add_epi16(_mm_mullo_epi16(ink, alpha), _mm_mullo_epi16(y, _mm_sub_epi16(w255, alpha)));
            v = _mm_add_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), w128);
            return _mm_srli_epi16(v, 8);
        };
        const __m128i low2 = blend(_mm_unpacklo_epi8(under, zero8), _mm_unpacklo_epi32(a, a));
        const __m128i high2 = blend(_mm_unpackhi_epi8(under, zero8), _mm_unpackhi_epi32(a, a));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), _mm_packus_epi16(low2, high2));
    }
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#define TAVIMO_EIGHT_WIDE 1
// vectorRow eight pixels at a time, for processors with AVX2 (asked at run time; the
// build assumes no more than SSE2). Most of a map line's rows are five or six pixels
// wide: one group of eight instead of two of four. No fused multiply-add: the same
// float steps as plainRow. Needs a row of at least eight pixels.
// mix() on sixteen 16-bit channels.
__attribute__((target("avx2"))) inline __m256i wideMix(__m256i x, __m256i a, __m256i y) {
    __m256i v = _mm256_add_epi16(_mm256_mullo_epi16(x, a), _mm256_mullo_epi16(y, _mm256_sub_epi16(_mm256_set1_epi16(255), a)));
    v = _mm256_add_epi16(_mm256_add_epi16(v, _mm256_srli_epi16(v, 8)), _mm256_set1_epi16(0x80));
    return _mm256_srli_epi16(v, 8);
}

__attribute__((target("avx2"))) void wideRow(const Capsule& c, float py, int x0, int x1, int width, const Row& r,
                                             QRgb color) {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i first = _mm256_set1_epi32(x0 - 1), last = _mm256_set1_epi32(x1 + 1);
    const __m256d half = _mm256_set1_pd(0.5), ax = _mm256_set1_pd(c.ax);
    const __m256 dx = _mm256_set1_ps(c.dx), dy = _mm256_set1_ps(c.dy), inverse = _mm256_set1_ps(c.inverse);
    const __m256 vpy = _mm256_set1_ps(py), pydy = _mm256_set1_ps(py * c.dy);
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1), reach = _mm256_set1_ps(c.reach);
    const __m256 reach2 = _mm256_set1_ps(c.reach2), solid2 = _mm256_set1_ps(c.solid2);
    const __m256 f255 = _mm256_set1_ps(255), fhalf = _mm256_set1_ps(0.5f);
    const __m256i i255 = _mm256_set1_epi32(255);
    const __m256i zero8 = _mm256_setzero_si256();
    const __m256i ink = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(color)), zero8);
    for (int from = x0; from <= x1; from += 8) {
        const int x = std::min(from, width - 8);
        const __m256i index = _mm256_add_epi32(_mm256_set1_epi32(x), lanes);
        const __m256i inRow = _mm256_and_si256(_mm256_cmpgt_epi32(index, first), _mm256_cmpgt_epi32(last, index));
        const __m256d lo = _mm256_sub_pd(_mm256_add_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(index)), half), ax);
        const __m256d hi = _mm256_sub_pd(_mm256_add_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(index, 1)), half), ax);
        const __m256 px = _mm256_set_m128(_mm256_cvtpd_ps(hi), _mm256_cvtpd_ps(lo));
        __m256 t = _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(px, dx), pydy), inverse);
        t = _mm256_min_ps(_mm256_max_ps(t, zero), one);
        const __m256 ex = _mm256_sub_ps(px, _mm256_mul_ps(t, dx)), ey = _mm256_sub_ps(vpy, _mm256_mul_ps(t, dy));
        const __m256 d2 = _mm256_add_ps(_mm256_mul_ps(ex, ex), _mm256_mul_ps(ey, ey));
        const __m256i edge =
            _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(reach, _mm256_sqrt_ps(d2)), f255), fhalf));
        const __m256i solid = _mm256_castps_si256(_mm256_cmp_ps(d2, solid2, _CMP_LE_OQ));
        __m256i cover = _mm256_blendv_epi8(edge, i255, solid);
        cover = _mm256_and_si256(cover, _mm256_and_si256(inRow, _mm256_castps_si256(_mm256_cmp_ps(d2, reach2, _CMP_LT_OQ))));

        quint8* scratch = r.coverage + x;
        quint64 had;
        std::memcpy(&had, scratch, 8);
        const __m256i before = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(qint64(had)));
        const __m256i raised = _mm256_cmpgt_epi32(cover, before);
        if (_mm256_movemask_epi8(raised) == 0) continue;
        __m256i most = _mm256_max_epi32(cover, before);
        most = _mm256_packus_epi16(_mm256_packs_epi32(most, most), zero8);
        const quint64 has = quint64(quint32(_mm_cvtsi128_si32(_mm256_castsi256_si128(most))))
                            | quint64(quint32(_mm_cvtsi128_si32(_mm256_extracti128_si256(most, 1)))) << 32;
        std::memcpy(scratch, &has, 8);
        r.touched.push_back(r.offset + quint32(x));
        __m256i more = _mm256_and_si256(raised, cover);
        if (had != 0) {
            const __m256i gain = _mm256_sub_epi32(cover, before), rest = _mm256_sub_epi32(i255, before);
            const __m256i numerator =
                _mm256_add_epi32(_mm256_sub_epi32(_mm256_slli_epi32(gain, 8), gain), _mm256_srli_epi32(rest, 1));
            more = _mm256_and_si256(
                raised, _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(numerator), _mm256_cvtepi32_ps(rest))));
        }
        // Within each half of the register: pixels 0–1 (4–5) and 2–3 (6–7), each with
        // its own cover on its four channels.
        QRgb* pixels = r.pixels + x;
        const __m256i under = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels));
        __m256i a = _mm256_packs_epi32(more, more);
        a = _mm256_unpacklo_epi16(a, a);
        const __m256i low2 = wideMix(ink, _mm256_unpacklo_epi32(a, a), _mm256_unpacklo_epi8(under, zero8));
        const __m256i high2 = wideMix(ink, _mm256_unpackhi_epi32(a, a), _mm256_unpackhi_epi8(under, zero8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels), _mm256_packus_epi16(low2, high2));
    }
}
#endif

} // namespace

StrokeLayer::Scratch& StrokeLayer::scratch() {
    thread_local Scratch s;
    return s;
}

StrokeLayer::StrokeLayer(QImage& image, Path path)
    : bits_(reinterpret_cast<QRgb*>(image.bits())),
      stride_(image.bytesPerLine() / 4),
      width_(image.width()),
      height_(image.height()),
      lastRow_(image.height() - 1) {
#if defined(TAVIMO_EIGHT_WIDE)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    wide_ = path == Path::fastest && avx2 && image.width() >= 8;
#endif
#if defined(__SSE2__)
    vector_ = path != Path::plain && image.width() >= 4;
#else
    Q_UNUSED(path);
#endif
}

namespace {

// Calls `chord(a, b)` for each segment a line is stroked as. Runs of points that stay
// within a sixteenth of a pixel of the chord joining their ends are stroked as that
// chord: the same pixels, at a fraction of the segments (a map arc is 48 short steps
// along a gentle curve).
template <typename Chord> void forEachChord(const QPolygonF& points, Chord&& chord) {
    const qsizetype n = points.size();
    if (n == 1) chord(points[0], points[0]);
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
        chord(points[from], points[to]);
        from = to;
    }
}

} // namespace

// The lines inBands() was given, as chords, so each band strokes them without
// working the chords out again; per line, the rows its chords' ends span.
struct StrokeLayer::Recording {
    struct Line {
        std::size_t first, end;
        double radius, top, bottom;
        QRgb color;
    };
    std::vector<std::pair<QPointF, QPointF>> chords;
    std::vector<Line> lines;
};

void StrokeLayer::stroke(const QPolygonF& points, double width, QRgb color) {
    if (points.isEmpty() || width <= 0) return;
    const double radius = width / 2;
    if (recording_) {
        Recording::Line line{recording_->chords.size(), 0, radius, qInf(), -qInf(), color};
        forEachChord(points, [&](QPointF a, QPointF b) {
            recording_->chords.emplace_back(a, b);
            line.top = std::min({line.top, a.y(), b.y()});
            line.bottom = std::max({line.bottom, a.y(), b.y()});
        });
        line.end = recording_->chords.size();
        recording_->lines.push_back(line);
        return;
    }
    beginLine();
    forEachChord(points, [&](QPointF a, QPointF b) { segment(a, b, radius, color); });
    endLine();
}

void StrokeLayer::beginLine() {
    scratch_ = &scratch();
    const std::size_t pixels = std::size_t(width_) * std::size_t(height_);
    // Seven bytes more, as a place in `touched` clears eight from there.
    if (scratch_->coverage.size() < pixels + 7) scratch_->coverage.resize(pixels + 7, 0);
}

void StrokeLayer::endLine() {
    constexpr quint64 none = 0;
    for (quint32 i : scratch_->touched) std::memcpy(scratch_->coverage.data() + i, &none, 8);
    scratch_->touched.clear();
}

void StrokeLayer::replay(const Recording& recording) {
    for (const Recording::Line& line : recording.lines) {
        // Rows as segment() bounds them, with a row to spare.
        const double reach = line.radius + 0.5;
        if (line.bottom + reach < firstRow_ - 1 || line.top - reach > lastRow_ + 1) continue;
        beginLine();
        for (std::size_t k = line.first; k < line.end; ++k)
            segment(recording.chords[k].first, recording.chords[k].second, line.radius, line.color);
        endLine();
    }
}

void StrokeLayer::inBands(QImage& image, const std::function<void(StrokeLayer&)>& draw, Path path) {
    // Threads of the map's own, so a busy global pool never holds a repaint up; they
    // end (and free their scratch) after the pool's idle time. With the caller, three
    // at most: past that, the lines that cross bands and the threads' contention for
    // the cache cost more processor time than the wait they save.
    static QThreadPool* const pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(2);
        return p;
    }();
    Recording recording;
    {
        StrokeLayer recorder(image, path);
        recorder.recording_ = &recording;
        draw(recorder);
    }
    // A band for each thread, of at least this many rows.
    constexpr int kLeastRows = 16;
    const int threads = std::clamp(QThread::idealThreadCount(), 1, pool->maxThreadCount() + 1);
    const int bands = std::clamp(image.height() / kLeastRows, 1, threads);
    const int rows = (image.height() + bands - 1) / bands;
    // Every layer made here, on the thread that owns the picture.
    std::vector<StrokeLayer> layers(std::size_t(bands), StrokeLayer(image, path));
    std::atomic<int> next{0};
    auto work = [&](StrokeLayer& layer) {
        for (int band = next++; band < bands; band = next++) {
            layer.firstRow_ = band * rows;
            layer.lastRow_ = std::min(layer.height_, (band + 1) * rows) - 1;
            layer.replay(recording);
        }
    };
    QSemaphore done;
    for (std::size_t k = 1; k < layers.size(); ++k)
        pool->start([&work, &done, layer = &layers[k]] {
            work(*layer);
            done.release();
        });
    work(layers.front());
    done.acquire(int(layers.size()) - 1);
}

void StrokeLayer::segment(QPointF a, QPointF b, double radius, QRgb color) {
    // A pixel's coverage is how far its centre lies inside the segment's edge, plus
    // half a pixel, clamped to 0–1: the distance from a straight edge stands in for
    // the covered area, as it does for a box filter.
    const double reach = radius + 0.5;
    const int w = width_;
    const int top = std::max(firstRow_, int(std::floor(std::min(a.y(), b.y()) - reach)));
    const int bottom = std::min(lastRow_, int(std::ceil(std::max(a.y(), b.y()) + reach)));
    if (top > bottom) return;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double lengthSquared = dx * dx + dy * dy;
    const double length = std::sqrt(lengthSquared);
    const Capsule capsule{a.x(),
                          float(dx),
                          float(dy),
                          float(lengthSquared > 0 ? 1 / lengthSquared : 0),
                          float(reach),
                          float(reach * reach),
                          // Pixels whose centre lies a pixel or more inside the edge are covered whole.
                          float(reach > 1 ? (reach - 1) * (reach - 1) : -1)};
    // The pixels of a row worked out: those within reach of the line through the
    // segment and within its box widened by the reach. That is a little more than the
    // round ends cover, never less, and costs no square root per row; what lies
    // beyond the reach gets no cover.
    const double left = std::min(a.x(), b.x()) - reach, right = std::max(a.x(), b.x()) + reach;
    const bool band = std::abs(dy) > 1e-6 * length;  // else level: the box alone
    const double slope = band ? dx / dy : 0, across = band ? reach * length / std::abs(dy) : 0;
    for (int y = top; y <= bottom; ++y) {
        const double cy = y + 0.5;
        double from = left, to = right;
        if (band) {
            const double x = a.x() + (cy - a.y()) * slope;
            from = std::max(from, x - across);
            to = std::min(to, x + across);
        }
        // Pixel x's centre is x + 0.5; truncation is the floor for what is not negative.
        // Ends beyond the picture (or not numbers) are cut to it before they become ints.
        const int x0 = !(from - 0.5 > 0) ? 0 : from >= w ? w : int(from + 0.5);
        const int x1 = !(to - 0.5 >= 0) ? -1 : to - 0.5 >= w - 1 ? w - 1 : int(to - 0.5);
        if (x0 > x1) continue;
        const quint32 offset = quint32(y) * quint32(w);
        const Row row{bits_ + qsizetype(y) * stride_, scratch_->coverage.data() + offset, scratch_->touched, offset};
        const float py = float(cy - a.y());
#if defined(__SSE2__)
#if defined(TAVIMO_EIGHT_WIDE)
        if (wide_) {
            wideRow(capsule, py, x0, x1, w, row, color);
            continue;
        }
#endif
        if (vector_) {
            vectorRow(capsule, py, x0, x1, w, row, color);
            continue;
        }
#endif
        plainRow(capsule, py, x0, x1, row, color);
    }
}

} // namespace tavimo
