#include "platform/FileFacts.h"

#include <benchmark/benchmark.h>

using namespace tavimo;

// One walk of a real tree (TAVIMO_BENCH_TREE, else /usr), as the category scan and
// the disk map measure folders; scripts/bench-allocated.sh sets it beside du.
static void BM_FolderAllocatedSize(benchmark::State& state) {
    const QString tree = qEnvironmentVariableIsSet("TAVIMO_BENCH_TREE") ? qEnvironmentVariable("TAVIMO_BENCH_TREE")
                                                                        : QStringLiteral("/usr");
    std::int64_t bytes = 0;
    for (auto _ : state) benchmark::DoNotOptimize(bytes = folderAllocatedSize(tree));
    state.counters["blocks"] = double(bytes / 512);
}
BENCHMARK(BM_FolderAllocatedSize)->Iterations(1)->Unit(benchmark::kMillisecond);
