#include "models/ModelLibrary.h"
#include "models/Ollama.h"

#include <benchmark/benchmark.h>

using namespace tavimo;

// One "api/ps" answer with three loaded models: the work every 3 s poll does on the main thread.
static void BM_OllamaParseLoaded(benchmark::State& state) {
    QByteArray body = R"({"models":[)";
    for (int i = 0; i < 3; ++i) {
        if (i) body += ',';
        body += R"({"name":"llama3.1:8b-)" + QByteArray::number(i) + R"(","model":"llama3.1:8b","size":6654289920,)"
                R"("size_vram":6654289920,"digest":"46e0c10c039e","details":{"parent_model":"","format":"gguf",)"
                R"("family":"llama","families":["llama"],"parameter_size":"8.0B","quantization_level":"Q4_K_M"},)"
                R"("expires_at":"2026-12-16T08:14:31.837531807-07:00"})";
    }
    body += "]}";
    for (auto _ : state) benchmark::DoNotOptimize(Ollama::parseLoaded(body));
}
BENCHMARK(BM_OllamaParseLoaded)->Unit(benchmark::kMicrosecond);

// Parameter count and quantization of one model file name, as the library scan does per file.
static void BM_ModelFileName(benchmark::State& state) {
    const QString name = QStringLiteral("Meta-Llama-3.1-8B-Instruct-Q4_K_M");
    for (auto _ : state) {
        benchmark::DoNotOptimize(ModelLibrary::paramsFromName(name));
        benchmark::DoNotOptimize(ModelLibrary::quantFromName(name));
    }
}
BENCHMARK(BM_ModelFileName)->Unit(benchmark::kMicrosecond);
