// The disk map's collected marks of one redraw: the 10 folder rows and 6 suggestions
// of 20 nodes each, tested against a collector of 1,000 entries, in a tree 20 levels
// deep. None of the tested nodes is covered, so every test walks its whole chain of
// parents: the worst case of a redraw.
#include "disk/MapNode.h"
#include "disk/Suggestion.h"
#include "ui/disk/DiskMapLists.h"

#include <benchmark/benchmark.h>

using namespace tavimo;

namespace {

struct Redraw {
    MapNode::Ptr root;
    MapNode::Ptr current;
    std::vector<MapNode::Ptr> collected;
    QList<QList<MapNode::Ptr>> suggestions;

    Redraw() {
        root = MapNode::make("Home", QStringLiteral("/d0"), true, 1, 0);
        MapNode::Ptr level = root;
        QString path = QStringLiteral("/d0");
        std::vector<MapNode::Ptr> spine{root};
        for (int depth = 1; depth < 20; ++depth) {
            path += QStringLiteral("/d%1").arg(depth);
            MapNode::Ptr next = MapNode::make(QStringLiteral("d%1").arg(depth), path, true, 1, 0);
            next->parent = level;
            level->children.push_back(next);
            spine.push_back(next);
            level = next;
        }
        current = level;  // 19 levels down; its children are the 20th
        auto leaf = [](const MapNode::Ptr& parent, int i) {
            MapNode::Ptr n = MapNode::make(QStringLiteral("f%1").arg(i), *parent->url + QStringLiteral("/f%1").arg(i),
                                           false, 1000 + i, 1);
            n->parent = parent;
            parent->children.push_back(n);
            return n;
        };
        for (int i = 0; i < 10; ++i) leaf(current, i);
        for (int s = 0; s < 6; ++s) {
            QList<MapNode::Ptr> nodes;
            for (int i = 0; i < 20; ++i) nodes << leaf(current, 100 + s * 20 + i);
            suggestions << nodes;
        }
        // The collector: files spread over the spine's folders, none above the tested ones.
        for (int i = 0; i < 1000; ++i) collected.push_back(leaf(spine[std::size_t(i % 19)], 10'000 + i));
    }
};

void BM_CoveredChecksOfOneRedraw(benchmark::State& state) {
    const Redraw r;
    for (auto _ : state) {
        const CollectedSet set = collectedSet(r.collected);
        int covered = 0;
        for (std::size_t i = 0; i < 10; ++i) covered += isCovered(*r.current->children[i], set);
        for (const auto& nodes : r.suggestions) covered += isSuggestionCollected(nodes, set);
        benchmark::DoNotOptimize(covered);
    }
}
BENCHMARK(BM_CoveredChecksOfOneRedraw)->Unit(benchmark::kMicrosecond);

// The same redraw as the views ask for it: the folder rows with their texts, and each
// suggestion's collected state.
void BM_FolderRowsAndSuggestionMarks(benchmark::State& state) {
    const Redraw r;
    const auto removable = [](const QString&) { return true; };
    for (auto _ : state) {
        const CollectedSet set = collectedSet(r.collected);
        auto rows = folderRows(r.current.get(), set, removable);
        int covered = 0;
        for (const auto& nodes : r.suggestions) covered += isSuggestionCollected(nodes, set);
        benchmark::DoNotOptimize(rows);
        benchmark::DoNotOptimize(covered);
    }
}
BENCHMARK(BM_FolderRowsAndSuggestionMarks)->Unit(benchmark::kMicrosecond);

} // namespace
