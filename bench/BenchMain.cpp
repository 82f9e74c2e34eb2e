#include <benchmark/benchmark.h>

#include <QCoreApplication>

// The timed code runs in the app under a Qt application object: a worker thread's event
// loop or a wait for a reply needs one, and without it Qt warns on every run.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    QCoreApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
