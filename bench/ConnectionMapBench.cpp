// The inspector's world map: the draw key it computes on every update (2000 servers
// and 8 traced routes of 24 stops), and one repaint of the land and 500 glowing arcs
// into a 1120 × 660 picture at device ratio 1, as the painted item renders its image.
#include "ui/network/ConnectionMapItem.h"
#include "ui/network/ConnectionMapView.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <random>

using namespace tavimo;

namespace {

ConnectionMapView makeView(int servers, int routes, int stops) {
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> lat(-60, 70), lon(-180, 180);
    ConnectionMapView v;
    v.home = GeoCoordinate{52.52, 13.40};
    for (int i = 0; i < servers; ++i) {
        const double a = lat(rng), b = lon(rng);
        v.servers.push_back({QString::asprintf("%.2f,%.2f", a, b), a, b, QStringLiteral("Somewhere"), i % 3, i == 7});
    }
    for (int r = 0; r < routes; ++r) {
        std::vector<ConnectionMapView::Stop> route;
        for (int s = 0; s < stops; ++s) route.push_back({s + 1, lat(rng), lon(rng), QStringLiteral("Router")});
        v.routes.push_back(std::move(route));
    }
    return v;
}

void BM_DrawKey(benchmark::State& state) {
    const ConnectionMapView v = makeView(2000, 8, 24);
    for (auto _ : state) benchmark::DoNotOptimize(v.drawKey());
}
BENCHMARK(BM_DrawKey)->Unit(benchmark::kMicrosecond);

void BM_RepaintLandAnd500Arcs(benchmark::State& state) {
    const ConnectionMapView v = makeView(500, 0, 0);
    const ConnectionMapView::Drawing drawing = v.redraw();
    std::vector<QPolygonF> lines;
    for (const auto& line : drawing.lines) lines.emplace_back(line.points.begin(), line.points.end());
    const QSizeF size(1120, 660);
    const MapCamera camera = MapCamera::fitting(*v.fitRect(), size);
    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        ConnectionMapItem::paintMap(painter, camera, drawing, lines, false);
    }
    state.counters["arcs"] = double(lines.size());
}
BENCHMARK(BM_RepaintLandAnd500Arcs)->Unit(benchmark::kMillisecond);

} // namespace
