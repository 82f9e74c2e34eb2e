// The inspector's world map: the draw key it computes on every update (2000 servers
// and 8 traced routes of 24 stops), and one repaint of the land alone and with 50 and
// 500 glowing arcs into a 1120 × 660 picture at device ratio 1, as the painted item
// renders its image.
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

// N arcs at the three levels (one selected) as the item keeps them, and a camera
// fitted to the whole world: three world copies of the land in a 1120 pt wide view.
struct Scene {
    ConnectionMapView::Drawing drawing;
    std::vector<QPolygonF> lines;
    MapCamera camera;
    QImage image{1120, 660, QImage::Format_ARGB32_Premultiplied};
    explicit Scene(int arcs) : drawing(makeView(arcs, 0, 0).redraw()) {
        for (const auto& line : drawing.lines) lines.emplace_back(line.points.begin(), line.points.end());
        camera = MapCamera::fitting(*makeView(500, 0, 0).fitRect(), QSizeF(image.size()));
    }
};

// Land alone, then land with N arcs: a repaint after the map moved.
void BM_RepaintLandAndArcs(benchmark::State& state) {
    Scene scene(int(state.range(0)));
    for (auto _ : state) {
        QPainter painter(&scene.image);
        ConnectionMapItem::paintMap(painter, scene.camera, scene.drawing, scene.lines, false);
    }
}
// The lines are stroked on several threads: time as the eye sees it, CPU of all of them.
BENCHMARK(BM_RepaintLandAndArcs)->Arg(0)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// What an update that redraws the lines costs while the map stands still: the kept
// land picture laid down, the lines over it.
void BM_RepaintArcsOverKeptLand(benchmark::State& state) {
    Scene scene(int(state.range(0)));
    QImage land(scene.image.size(), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&land);
        ConnectionMapItem::paintLand(p, scene.camera, false);
    }
    for (auto _ : state) {
        QPainter painter(&scene.image);
        painter.drawImage(QPointF(0, 0), land);
        ConnectionMapItem::paintLines(painter, scene.camera, scene.drawing, scene.lines, false);
    }
}
BENCHMARK(BM_RepaintArcsOverKeptLand)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

} // namespace
