#pragma once

#include <QObject>
#include <functional>

namespace tavimo {

// Where an updater's work runs: blocking work in the background, results back on the
// main thread, and its one-shot and repeating timers there too.
struct UpdateQueues {
    std::function<void(std::function<void()>)> background;
    std::function<void(QObject* context, std::function<void()>)> main;
    std::function<void(double seconds, QObject* context, std::function<void()>)> after;
    std::function<void(double seconds, QObject* context, std::function<void()>)> every;
};

// The platform's own: the shared pool, the main thread and timers parented to the context.
UpdateQueues systemUpdateQueues();

} // namespace tavimo
