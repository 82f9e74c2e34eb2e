#include "ui/network/WorldLand.h"

#include "ui/network/ConnectionMapView.h"

#include <QFile>
#include <QtEndian>

namespace tavimo {

std::vector<WorldLand::Ring> WorldLand::parse(const QByteArray& data) {
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    const qsizetype size = data.size();
    qsizetype at = 0;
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
            const double lon = i16() / 100.0;
            const double lat = i16() / 100.0;
            ring.emplace_back(lon, lat);
        }
        rings.push_back(std::move(ring));
    }
    return at == size ? rings : std::vector<Ring>{};
}

const QPainterPath& WorldLand::path() {
    static const QPainterPath land = [] {
        QFile file(QStringLiteral(":/Tavimo/land-110m.bin"));
        QPainterPath p;
        if (!file.open(QIODevice::ReadOnly)) return p;
        for (const Ring& ring : parse(file.readAll())) {
            QPolygonF polygon;
            polygon.reserve(qsizetype(ring.size()));
            for (const QPointF& q : ring) polygon << ConnectionMapView::project({q.y(), q.x()});
            p.addPolygon(polygon);
            p.closeSubpath();
        }
        // Lakes are rings inside a coast.
        p.setFillRule(Qt::OddEvenFill);
        return p;
    }();
    return land;
}

} // namespace tavimo
