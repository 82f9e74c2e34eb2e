/*
 * Reads the land outline from its packed resource and turns it into fill paths for the map.
 * parse() takes bytes to rings of degrees, shippedRings() projects those into map points, and
 * path() and pieces() each build their result from them at first use and keep it until the program
 * ends. A missing or damaged resource gives an empty path and no pieces, and that result is kept
 * as well.
 */
#include "ui/network/WorldLand.h"

#include "ui/network/ConnectionMapView.h"

#include <QFile>
#include <QtEndian>

namespace tavimo {

// The layout is "TLND", a 16-bit number that must be 1, a 16-bit ring count, then for each ring a
// 16-bit point count and four bytes a point, all little-endian.
std::vector<WorldLand::Ring> WorldLand::parse(const QByteArray& data) {
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    const qsizetype size = data.size();
    qsizetype at = 0;
    // The two readers below check no bounds themselves, so a has() must cover the bytes before
    // they are called.
    auto has = [&](qsizetype n) { return size - at >= n; };
    auto u16 = [&] {
        const quint16 v = qFromLittleEndian<quint16>(bytes + at);
        at += 2;
        return v;
    };
    auto i16 = [&] {
        const qint16 v = qFromLittleEndian<qint16>(bytes + at);
        at += 2;
        return v;
    };
    if (!data.startsWith("TLND")) return {};
    at = 4;
    if (!has(4) || u16() != 1) return {};
    const int count = u16();
    std::vector<Ring> rings;
    rings.reserve(std::size_t(count));
    for (int r = 0; r < count; ++r) {
        if (!has(2)) return {};
        const int points = u16();
        if (!has(qsizetype(points) * 4)) return {};
        Ring ring;
        ring.reserve(std::size_t(points));
        for (int p = 0; p < points; ++p) {
            // Hundredths of a degree, longitude first: 1234 is 12.34°. Signed 16 bits reach about
            // ±327°, which leaves room for rings that run on past ±180°.
            const double lon = i16() / 100.0;
            const double lat = i16() / 100.0;
            ring.emplace_back(lon, lat);
        }
        rings.push_back(std::move(ring));
    }
    // Bytes left over after the last ring count as damage too.
    return at == size ? rings : std::vector<Ring>{};
}

namespace {

// The shipped rings in map points; none when the resource is missing or damaged.
std::vector<QPolygonF> shippedRings() {
    QFile file(QStringLiteral(":/Tavimo/land-110m.bin"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    std::vector<QPolygonF> out;
    for (const WorldLand::Ring& ring : WorldLand::parse(file.readAll())) {
        QPolygonF polygon;
        polygon.reserve(qsizetype(ring.size()));
        // A ring's points have longitude as x and latitude as y, while project() is given the
        // latitude first.
        for (const QPointF& q : ring) polygon << ConnectionMapView::project({q.y(), q.x()});
        out.push_back(std::move(polygon));
    }
    return out;
}

QPainterPath fillPath(const std::vector<const QPolygonF*>& rings) {
    QPainterPath p;
    for (const QPolygonF* ring : rings) {
        p.addPolygon(*ring);
        p.closeSubpath();
    }
    // Lakes are rings inside a coast.
    p.setFillRule(Qt::OddEvenFill);
    return p;
}

} // namespace

const QPainterPath& WorldLand::path() {
    static const QPainterPath land = [] {
        const std::vector<QPolygonF> rings = shippedRings();
        std::vector<const QPolygonF*> all;
        for (const QPolygonF& ring : rings) all.push_back(&ring);
        return fillPath(all);
    }();
    return land;
}

const std::vector<WorldLand::Piece>& WorldLand::pieces() {
    static const std::vector<Piece> land = [] {
        // Coasts do not cross, so a ring inside another is a lake (or an island in a
        // lake) of the outermost ring round it, and each outermost ring with everything
        // inside it fills alike on its own and within the whole.
        const std::vector<QPolygonF> rings = shippedRings();
        // Each ring starts as its own outermost. Another takes over if it holds the ring's first
        // point, enough since coasts don't cross, and if its bounds contain those of the best so
        // far. The choice thus only moves outward: an island in a lake ends at the continent,
        // whether the continent or the lake is met first.
        std::vector<int> outermost(rings.size());
        for (std::size_t i = 0; i < rings.size(); ++i) {
            outermost[i] = int(i);
            for (std::size_t j = 0; j < rings.size(); ++j)
                if (j != i && !rings[i].isEmpty() && rings[j].boundingRect().contains(rings[i].first()) &&
                    rings[j].containsPoint(rings[i].first(), Qt::OddEvenFill) &&
                    rings[j].boundingRect().contains(rings[outermost[i]].boundingRect()))
                    outermost[i] = int(j);
        }
        std::vector<Piece> out;
        for (std::size_t i = 0; i < rings.size(); ++i) {
            if (outermost[i] != int(i)) continue;
            std::vector<const QPolygonF*> members;
            for (std::size_t j = 0; j < rings.size(); ++j)
                if (outermost[j] == int(i)) members.push_back(&rings[j]);
            // The outermost ring's bounds do for the whole piece, because the other members lie
            // inside it.
            out.push_back({fillPath(members), rings[i].boundingRect()});
        }
        return out;
    }();
    return land;
}

} // namespace tavimo
