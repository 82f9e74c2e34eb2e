#pragma once

#include <QObject>
#include <functional>

namespace tavimo::dispatch {

// Work that blocks (tools, files, the network) leaves the main thread and hands its
// result back to it; model objects change only on the main thread.

// Runs `work` on the shared background pool.
void background(std::function<void()> work);
// Runs `work` on the main thread at its next turn, unless `context` is gone by then.
void onMain(QObject* context, std::function<void()> work);
// Runs `work` on the main thread after `seconds`, unless `context` is gone by then.
void after(double seconds, QObject* context, std::function<void()> work);

// The three above as values, for a model object that takes them through its
// constructor: left as they are, they are the functions above; tests hand in queues
// that run the work at once.
struct Queues {
    std::function<void(std::function<void()>)> background = dispatch::background;
    std::function<void(QObject* context, std::function<void()>)> main = dispatch::onMain;
    std::function<void(double seconds, QObject* context, std::function<void()>)> after = dispatch::after;
};

} // namespace tavimo::dispatch
