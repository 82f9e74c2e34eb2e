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

} // namespace tavimo::dispatch
