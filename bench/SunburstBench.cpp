// The disk map's sunburst: one frame after a hover change (the kept picture laid
// down into a 600 × 250 pt texture at device ratio 2, as the painted item renders),
// one frame after a data change (wedges, hit index and picture made again), and one
// pointer hit test. Over a
// made-up tree of about 10^5 nodes, over one that fills the 400-wedge cap, and over
// the tree of a real scan of /usr.
#include "disk/DiskMapScanner.h"
#include "platform/Defaults.h"
#include "support/FakeVolumeSource.h"
#include "support/RootedFolderReader.h"
#include "ui/disk/Sunburst.h"
#include "ui/disk/SunburstPicture.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <random>

using namespace tavimo;

namespace {

int gNodes = 0;

// 40 children and a folded node per folder, each child 0.88 of the one before, so
// the larger ones pass 0.8° in all three rings; the third level holds files and ten
// small folders of five files each.
MapNode::Ptr makeFolder(int depth, std::int64_t scale, std::mt19937& rng) {
    std::vector<MapNode::Ptr> children;
    std::int64_t total = 0;
    for (int i = 0; i < 40; ++i) {
        const std::int64_t size = std::int64_t(double(scale) * std::pow(0.88, i)) + std::int64_t(rng() % 1000);
        MapNode::Ptr child;
        if (depth < 2 || (depth == 2 && i < 10)) {
            child = depth < 2 ? makeFolder(depth + 1, size / 8, rng) : nullptr;
            if (!child) {
                std::vector<MapNode::Ptr> files;
                std::int64_t sum = 0;
                for (int j = 0; j < 5; ++j) {
                    files.push_back(MapNode::make(QStringLiteral("f%1").arg(j), QStringLiteral("/f"), false, size / 5, 1));
                    sum += size / 5;
                    ++gNodes;
                }
                child = MapNode::make(QStringLiteral("d%1").arg(i), QStringLiteral("/d"), true, sum, 5);
                child->setChildren(std::move(files));
                ++gNodes;
            }
        } else {
            child = MapNode::make(QStringLiteral("f%1").arg(i), QStringLiteral("/f"), false, size, 1);
            ++gNodes;
        }
        total += child->size;
        children.push_back(std::move(child));
    }
    children.push_back(MapNode::make(QStringLiteral("12 smaller items"), std::nullopt, false, scale / 50, 12));
    total += scale / 50;
    gNodes += 2;
    MapNode::Ptr folder = MapNode::make(QStringLiteral("folder"), QStringLiteral("/d"), true, total, 1);
    folder->setChildren(std::move(children));
    return folder;
}

const MapNode::Ptr& syntheticTree() {
    static const MapNode::Ptr root = [] {
        std::mt19937 rng(42);
        return makeFolder(0, 1'000'000'000, rng);
    }();
    return root;
}

// The most the chart ever draws: 40 folders of nine equal files, 400 wedges.
const MapNode::Ptr& cappedTree() {
    static const MapNode::Ptr root = [] {
        std::vector<MapNode::Ptr> folders;
        for (int i = 0; i < 40; ++i) {
            std::vector<MapNode::Ptr> files;
            for (int j = 0; j < 9; ++j)
                files.push_back(MapNode::make(QStringLiteral("f%1").arg(j), QStringLiteral("/f"), false, 1'000'000, 1));
            MapNode::Ptr folder = MapNode::make(QStringLiteral("d%1").arg(i), QStringLiteral("/d"), true, 9'000'000, 9);
            folder->setChildren(std::move(files));
            folders.push_back(std::move(folder));
        }
        MapNode::Ptr top = MapNode::make(QStringLiteral("top"), QStringLiteral("/"), true, 360'000'000, 360);
        top->setChildren(std::move(folders));
        return top;
    }();
    return root;
}

// The disk map's own scan of /usr, run once.
const MapNode::Ptr& scannedTree() {
    static const MapNode::Ptr root = [] {
        QTemporaryDir scratch;
        Defaults defaults(scratch.filePath(QStringLiteral("defaults.ini")));
        const test::RootedFolderReader reader(QStringLiteral("/usr"));
        // Nothing mounted inside the tree.
        const test::FakeVolumeSource volumes;
        DiskMapScanner::Services services;
        services.volumes = &volumes;
        services.folders = &reader;
        services.defaults = &defaults;
        services.queues.background = [](std::function<void()> work) { work(); };
        services.queues.main = [](QObject*, std::function<void()> work) { work(); };
        services.advise = [](auto&&...) { return DiskMapScanner::Advice{}; };
        DiskMapScanner scanner(services);
        scanner.startScan();
        return scanner.root();
    }();
    return root;
}

std::int64_t countNodes(const MapNode& node) {
    std::int64_t n = 1;
    for (const auto& c : node.children) n += countNodes(*c);
    return n;
}

double percentile99(const std::vector<double>& v) {
    std::vector<double> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, std::size_t(0.99 * double(sorted.size())))];
}

void report(benchmark::State& state, const MapNode::Ptr& root, const std::vector<SunburstSegment>& segments) {
    std::int64_t vertices = 0;
    for (const SunburstSegment& s : segments) vertices += 2 * (sunburstWedgeSteps(s.start, s.end) + 1);
    state.counters["nodes"] = double(countNodes(*root));
    state.counters["wedges"] = double(segments.size());
    state.counters["vertices"] = double(vertices);
}

// A frame after a hover change: the kept picture laid down at the hover's opacities
// into the item's cleared 1200 × 500 px texture. The wedges and the picture stay.
void hoverFrame(benchmark::State& state, const MapNode::Ptr& root) {
    const QSizeF size(600, 250);
    QImage texture(1200, 500, QImage::Format_ARGB32_Premultiplied);
    texture.setDevicePixelRatio(2);
    const std::vector<SunburstSegment> segments = sunburstSegments(*root);
    SunburstPicture picture;
    picture.prepare(segments, size, 2, false);
    bool flip = false;
    for (auto _ : state) {
        // The hover moves between the first two ring-0 wedges.
        const MapNode* hovered = root->children[flip ? 1 : 0].get();
        flip = !flip;
        texture.fill(Qt::transparent);
        QPainter painter(&texture);
        picture.draw(painter, segments, hovered);
    }
    report(state, root, segments);
}

// A frame after the data changed (a new node shown, a resize, an appearance flip):
// the wedge list and hit index rebuilt, every wedge painted into the kept picture,
// and the picture laid down.
void dataFrame(benchmark::State& state, const MapNode::Ptr& root) {
    const QSizeF size(600, 250);
    QImage texture(1200, 500, QImage::Format_ARGB32_Premultiplied);
    texture.setDevicePixelRatio(2);
    std::vector<SunburstSegment> segments;
    SunburstPicture picture;
    for (auto _ : state) {
        segments = sunburstSegments(*root);
        const SunburstHitIndex index(segments);
        benchmark::DoNotOptimize(index);
        picture.invalidate();
        picture.prepare(segments, size, 2, false);
        texture.fill(Qt::transparent);
        QPainter painter(&texture);
        picture.draw(painter, segments, nullptr);
    }
    report(state, root, segments);
}

void BM_SunburstHoverFrameSynthetic(benchmark::State& state) { hoverFrame(state, syntheticTree()); }
void BM_SunburstHoverFrameCapped(benchmark::State& state) { hoverFrame(state, cappedTree()); }
void BM_SunburstHoverFrameScannedUsr(benchmark::State& state) {
    if (!scannedTree()) {
        state.SkipWithError("/usr could not be scanned");
        return;
    }
    hoverFrame(state, scannedTree());
}
void BM_SunburstDataFrameSynthetic(benchmark::State& state) { dataFrame(state, syntheticTree()); }
void BM_SunburstDataFrameCapped(benchmark::State& state) { dataFrame(state, cappedTree()); }

void BM_SunburstHitTest(benchmark::State& state) {
    const std::vector<SunburstSegment> segments = sunburstSegments(*syntheticTree());
    const SunburstHitIndex index(segments);
    const SunburstGeometry g = SunburstGeometry::of(QSizeF(600, 250));
    std::mt19937 rng(7);
    std::vector<QPointF> points;
    for (int i = 0; i < 1024; ++i)
        points.push_back(sunburstPoint(g.centre, double(rng() % 36000) / 100, g.holeRadius + double(rng() % 7800) / 100));
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(index.hit(g, points[i++ & 1023]));
}

} // namespace

BENCHMARK(BM_SunburstHoverFrameSynthetic)
    ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(300)
    ->ComputeStatistics("p99", percentile99)->ReportAggregatesOnly(true);
BENCHMARK(BM_SunburstHoverFrameCapped)
    ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(300)
    ->ComputeStatistics("p99", percentile99)->ReportAggregatesOnly(true);
BENCHMARK(BM_SunburstHoverFrameScannedUsr)
    ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(300)
    ->ComputeStatistics("p99", percentile99)->ReportAggregatesOnly(true);
BENCHMARK(BM_SunburstDataFrameSynthetic)
    ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(300)
    ->ComputeStatistics("p99", percentile99)->ReportAggregatesOnly(true);
BENCHMARK(BM_SunburstDataFrameCapped)
    ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(300)
    ->ComputeStatistics("p99", percentile99)->ReportAggregatesOnly(true);
BENCHMARK(BM_SunburstHitTest)->Unit(benchmark::kNanosecond);
